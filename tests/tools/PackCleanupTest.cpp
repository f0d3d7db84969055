// glimmer-pack on input that must be refused at once (named pipes) and on a signal in the middle
// of a command: nothing it wrote on the way may stay behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/SlowPicture.h"
#include "tools/PackTool.h"

namespace glimmer::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class PackCleanup : public testing::Test {
protected:
    void SetUp() override {
        // The tests look for glimmer-pack's private folders under Tmp, so it must exist before
        // TMPDIR points at it.
        fs::create_directories(Tmp);
        setenv("TMPDIR", Tmp.c_str(), 1);
        // Qt's own folder would otherwise go under $TMPDIR.
        fs::create_directories(Runtime);
        // Qt expects its runtime folder to be mode 0700; replace sets exactly the owner's read,
        // write and search bits and clears the rest.
        fs::permissions(Runtime, fs::perms::owner_all, fs::perm_options::replace);
        // qgetenv gives an empty array for an unset variable; the old value is kept so TearDown
        // can put it back.
        OldRuntime = qgetenv("XDG_RUNTIME_DIR");
        setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
    }
    void TearDown() override {
        // TMPDIR is only removed, never set back to a value it had before SetUp.
        unsetenv("TMPDIR");
        // A variable that was set but empty counts as unset here and is removed.
        if (OldRuntime.isEmpty()) {
            unsetenv("XDG_RUNTIME_DIR");
        } else {
            setenv("XDG_RUNTIME_DIR", OldRuntime.constData(), 1);
        }
    }

    // Any file of that name in the tool's folder is replaced; the temporary stream closes at the
    // end of the statement, so the JSON is on disk when the path is returned.
    fs::path WriteManifest(const std::string& name, const std::string& json) const {
        const fs::path path = Tool.Folder() / name;
        std::ofstream(path) << json;
        return path;
    }

    PackTool Tool;
    // Tool is declared before Tmp and Runtime, so it is built first and Folder() is ready when
    // these two initialisers run.
    fs::path Tmp = Tool.Folder() / "tmp";
    fs::path Runtime = Tool.Folder() / "runtime-dir";
    QByteArray OldRuntime;
};

// A named pipe without a writer would block open() for ever.
TEST_F(PackCleanup, NamedPipesAreRefusedWithOneLine) {
    const std::string pipe = Tool.File("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The manifests sit in the same folder as the pipe and name it as an item and as a mask, so
    // the pipe is reached through the manifest as well as directly.
    const fs::path pipeItem = WriteManifest("pipe-item.json", R"({"items": [{"file": "pipe"}]})");
    const fs::path pipeMask =
        WriteManifest("pipe-mask.json", R"({"items": [], "masks": [{"file": "pipe"}]})");
    const std::vector<std::vector<std::string>> commands = {
        {"list", pipe},
        {"list", pipe, "--json"},
        {"extract", pipe, Tool.File("out")},
        {"render", pipe, "0", "--size", "64x48", "-o", Tool.File("out.png")},
        {"build", pipe, "-o", Tool.File("saver"), "--runtime", Tool.File("runtime")},
        {"build", pipeItem.string(), "-o", Tool.File("saver"), "--runtime", Tool.File("runtime")},
        {"build", pipeMask.string(), "-o", Tool.File("saver"), "--runtime", Tool.File("runtime")},
    };
    for (const auto& args : commands) {
        std::vector<std::string> command{GLIMMER_PACK_PATH};
        command.insert(command.end(), args.begin(), args.end());
        // A command stuck in open() shows up here as a run that has not exited within the 10
        // second bound.
        const ProcessResult run = test::Run(command, 10s);
        const std::string shown = args[0] + " " + args[1];
        // ASSERT rather than EXPECT: one command still blocked ends the whole loop.
        ASSERT_TRUE(run.Exited) << shown << ": still blocked, or signal " << run.Signal;
        EXPECT_EQ(run.ExitCode, 1) << shown;
        EXPECT_TRUE(IsOneLine(run.Stderr)) << shown << ": " << run.Stderr;
        EXPECT_NE(run.Stderr.find("a named pipe, not a regular file"), std::string::npos)
            << shown << ": " << run.Stderr;
    }
    // Three of the commands would write saver; none of them may leave it behind.
    EXPECT_FALSE(fs::exists(Tool.File("saver")));
}

// render extracts the item into its private folder and decodes it there; a signal meanwhile
// ends it at once, by the signal, with the folder gone.
TEST_F(PackCleanup, ASignalDuringRenderLeavesNoFile) {
    WriteFile(Tool.File("slow.png"), SlowToDecodePng());
    const fs::path manifest = WriteManifest("slow.json", R"({"items": [{"file": "slow.png"}]})");
    const ProcessResult built = Tool.Build(manifest, "saver");
    ASSERT_EQ(built.ExitCode, 0) << built.Stderr;

    Process render({GLIMMER_PACK_PATH, "render", Tool.File("saver"), "0", "--size", "640x480", "-o",
                    Tool.File("item.png")});
    ASSERT_TRUE(WaitForPrivateFile(Tmp, "SSIMG", 20s)) << "the item was never extracted";
    // The wait only means the extracted file was seen; the extra pause lets the slow decode begin
    // before the signal.
    std::this_thread::sleep_for(300ms);  // into the decode, which takes seconds
    ASSERT_EQ(::kill(render.Id(), SIGTERM), 0);
    const ProcessResult result = render.Wait(20s);
    // The tool must end by the signal itself, not by an exit status after its cleanup.
    EXPECT_EQ(result.Signal, SIGTERM) << "exited: " << result.Exited << " " << result.Stderr;
    // Tmp must be empty, so the private folder and everything in it must be gone.
    EXPECT_TRUE(fs::is_empty(Tmp));
    EXPECT_FALSE(fs::exists(Tool.File("item.png")));
}

// build --max-size prepares reduced photos in its private folder before it packs them.
TEST_F(PackCleanup, ASignalWhilePhotosArePreparedLeavesNoFile) {
    std::string items;
    for (int i = 0; i < 6; ++i) {
        // Six 4000x3000 photos against a 640x480 limit keep the build busy long enough to be
        // caught mid-way.
        QImage photo(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&photo);
        painter.fillRect(photo.rect(), QColor::fromHsv(i * 50, 200, 200));
        painter.drawEllipse(photo.rect().adjusted(100, 100, -100, -100));
        painter.end();
        const std::string name = "photo" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(photo.save(QString::fromStdString(Tool.File(name)), "JPEG", 95));
        // Entries are joined with commas; for i = 2 this appends , {"file": "photo2.jpg"}.
        items += std::string(i > 0 ? ", " : "") + R"({"file": ")" + name + R"("})";
    }
    const fs::path manifest = WriteManifest("photos.json", R"({"items": [)" + items + "]}");
    Process build({GLIMMER_PACK_PATH, "build", manifest.string(), "-o", Tool.File("saver"),
                   "--runtime", Tool.File("runtime"), "--max-size", "640x480"});
    ASSERT_TRUE(WaitForPrivateFile(Tmp, "photo-", 30s)) << "no photo was prepared";
    ASSERT_EQ(::kill(build.Id(), SIGTERM), 0);
    const ProcessResult result = build.Wait(20s);
    EXPECT_EQ(result.Signal, SIGTERM) << "exited: " << result.Exited << " " << result.Stderr;
    EXPECT_TRUE(fs::is_empty(Tmp));
    for (const auto& entry : fs::directory_iterator(Tool.Folder())) {
        // rfind with position 0 tests only for the prefix, so any entry whose name starts with
        // .saver counts as left behind.
        EXPECT_EQ(entry.path().filename().string().rfind(".saver", 0), std::string::npos)
            << "left behind: " << entry.path();
    }
    EXPECT_FALSE(fs::exists(Tool.File("saver")));
}

}  // namespace
}  // namespace glimmer::test
