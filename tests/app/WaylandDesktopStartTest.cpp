// A desktop start in a Wayland session, where no client may read the screen: the runtime asks
// the desktop portal for a screenshot (xdg-desktop-portal with its wlroots back end, started by
// the test in headless sway's own D-Bus session), waits for the answer before its windows show,
// and starts from the desktop; with no portal that takes screenshots it starts from its
// background. The desktop is painted by swaybg, blue on the first output and green on the
// second, and the run fades from it to red items.
#include <gtest/gtest.h>
#include <signal.h>

#include <QColor>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Compositors.h"
#include "support/Process.h"
#include "support/TestFiles.h"
#include "support/WindowWaits.h"

namespace glimmer {
namespace {

using namespace std::chrono_literals;
using test::Compositor;
using test::CompositorKind;

constexpr int OutputWidth = 640;
constexpr int OutputHeight = 400;

std::string ReadText(const std::string& path) {
    const auto bytes = test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// What the middle of an output showed while the run faded to its first item.
struct Fade {
    std::vector<QColor> Samples;

    // A frame of a fade from the blue desktop into the red item: both mixed in.
    bool FromBlue() const {
        return Any([](const QColor& c) { return Mixed(c.red()) && Mixed(c.blue()); });
    }
    // A frame of a fade from the black background: red rising, no blue.
    bool FromBlack() const {
        return Any([](const QColor& c) { return Mixed(c.red()) && c.blue() < 0x10; });
    }
    bool EndsRed() const { return !Samples.empty() && Samples.back() == QColor(Qt::red); }
    std::string Seen() const {
        std::string seen;
        for (const QColor& colour : Samples) {
            seen += " " + colour.name().toStdString();
        }
        return seen;
    }

private:
    static bool Mixed(int channel) { return channel >= 0x30 && channel <= 0xD0; }
    template <typename Test>
    bool Any(Test test) const {
        return std::any_of(Samples.begin(), Samples.end(), test);
    }
};

class WaylandDesktopStart : public testing::Test {
protected:
    void SetUp() override {
        if (!test::Installed(CompositorKind::Sway)) {
            GTEST_SKIP() << "sway is not installed (scripts/setup installs it)";
        }
        Session = std::make_unique<Compositor>(CompositorKind::Sway, 2, OutputWidth, OutputHeight);
        ASSERT_TRUE(Session->Ready()) << Session->Problem();
        Desktop.push_back(std::make_unique<test::Process>(
            Session->AsClient({"swaybg", "-o", Session->Outputs()[0], "-c", "#0000FF"})));
        Desktop.push_back(std::make_unique<test::Process>(
            Session->AsClient({"swaybg", "-o", Session->Outputs()[1], "-c", "#00FF00"})));
        ASSERT_TRUE(test::WaitUntil([&] { return Middle(0) == QColor(Qt::blue); }, 30s))
            << "swaybg did not paint the desktop";
    }

    void TearDown() override {
        for (auto& program : Desktop) {
            ::kill(program->Id(), SIGTERM);
            program->Wait(10s);
        }
    }

    QColor Middle(std::size_t output) const {
        const QImage shot = Session->Screenshot(Session->Outputs()[output]);
        return shot.isNull() ? QColor() : QColor(shot.pixel(shot.width() / 2, shot.height() / 2));
    }

    // The portal and its wlroots back end, as the session's own programs; the back end also
    // serves screen casts and ends at once without PipeWire, so PipeWire runs too.
    void StartPortal() {
        const std::vector<std::string> desktop = {"XDG_CURRENT_DESKTOP=sway"};
        Desktop.push_back(std::make_unique<test::Process>(Session->AsClient({"pipewire"})));
        ASSERT_TRUE(test::WaitUntil(
            [&] {
                return std::filesystem::exists(Session->User.Dir.Path() / "runtime" / "pipewire-0");
            },
            30s))
            << "PipeWire did not come up: " << DesktopLog();
        Desktop.push_back(std::make_unique<test::Process>(
            Session->AsClient({"/usr/libexec/xdg-desktop-portal-wlr"}, desktop)));
        // xdg-desktop-portal 1.16 offers screenshots only where some back end also serves its
        // permission dialog (Access), which the wlroots one does not: GTK's, installed beside it,
        // is named, and the portal needs no more of it for a program outside a sandbox.
        Desktop.push_back(std::make_unique<test::Process>(
            Session->AsClient({"/usr/libexec/xdg-desktop-portal", "--replace"}, desktop)));
        // Asked of the bus itself, so that the question starts no portal by activation.
        ASSERT_TRUE(test::WaitUntil(
            [&] {
                return test::Run(Session->AsClient({"gdbus", "call", "--session", "--dest",
                                                    "org.freedesktop.DBus", "--object-path", "/",
                                                    "--method", "org.freedesktop.DBus.NameHasOwner",
                                                    "org.freedesktop.portal.Desktop"}))
                           .Stdout.find("true") != std::string::npos;
            },
            30s))
            << "the portal did not come up";
    }

    // A saver that starts from the desktop and fades slowly (speed 1) to red items over its
    // black background.
    std::string BuildDesktopStartSaver() const {
        const std::filesystem::path build = Session->User.Dir.Path() / "build";
        test::WriteFile((build / "red.bmp").string(), test::SolidBitmapFile(40, 30, 0xFF0000));
        std::ofstream(build / "manifest.json")
            << R"({"header": {"Seconds": 30, "EffectSpeed": 1, "DesktopStart": true,)"
            << R"( "BackColor1": "#000000", "BackColor2": "#000000", "GradientKind": 0,)"
            << R"( "ExitKeyboard": 1, "ExitMouseMove": 0, "ExitMouseButton": 0, "ExitESC": 0},)"
            << R"( "texts": {"Title": "Desktop Start", "Effect": [115]},)"
            << R"( "items": [{"file": "red.bmp", "ItemStretch": 1},)"
            << R"( {"file": "red.bmp", "ItemStretch": 1}]})";
        const std::string saver = (build / "desktop-start").string();
        const auto built =
            test::Run({GLIMMER_PACK_PATH, "build", (build / "manifest.json").string(), "-o", saver,
                       "--runtime", GLIMMER_SAVER});
        EXPECT_EQ(built.ExitCode, 0) << built.Stderr;
        return saver;
    }

    // Runs the saver and samples the middle of the first output until it is red.
    Fade RunAndWatch() {
        test::Process saver(Session->AsClient({BuildDesktopStartSaver(), "/s"}));
        Fade fade;
        const auto deadline = std::chrono::steady_clock::now() + 40s;
        while (std::chrono::steady_clock::now() < deadline && !fade.EndsRed()) {
            const QColor middle = Middle(0);
            if (middle.isValid() && middle != QColor(Qt::blue)) {
                fade.Samples.push_back(middle);  // the desktop itself is not the run
            }
        }
        // The second output keeps its part of the desktop until the next item comes there.
        SecondOutput = Middle(1);
        RunLog = ReadText(saver.ErrorPath());
        EXPECT_TRUE(saver.Running()) << RunLog;
        ::kill(saver.Id(), SIGTERM);
        const auto result = saver.Wait(20s);
        EXPECT_TRUE(result.Exited && result.ExitCode == 0) << result.Stderr;
        return fade;
    }

    // What the desktop's programs (swaybg, the portal) wrote, for failure messages.
    std::string DesktopLog() const {
        std::string log;
        for (const auto& program : Desktop) {
            log += ReadText(program->ErrorPath());
        }
        return log;
    }

    std::unique_ptr<Compositor> Session;
    std::vector<std::unique_ptr<test::Process>> Desktop;
    QColor SecondOutput;
    std::string RunLog;  // the run's standard error
};

TEST_F(WaylandDesktopStart, StartsFromThePortalsScreenshot) {
    // The wlroots back end writes every screenshot to this one file, readable by every user.
    const std::filesystem::path shot = "/tmp/out.png";
    std::filesystem::remove(shot);
    StartPortal();
    const Fade fade = RunAndWatch();
    EXPECT_TRUE(fade.EndsRed()) << fade.Seen();
    EXPECT_TRUE(fade.FromBlue()) << "no frame of a fade from the desktop:" << fade.Seen() << "\n"
                                 << RunLog << DesktopLog();
    EXPECT_FALSE(fade.FromBlack()) << "the run showed its background first:" << fade.Seen();
    EXPECT_EQ(SecondOutput, QColor(Qt::green)) << SecondOutput.name().toStdString();
    // No picture of the desktop is left behind where the portal wrote it for the run.
    EXPECT_FALSE(std::filesystem::exists(shot));
    for (const auto& folder : {Session->User.Tmp, Session->User.Home / "Pictures"}) {
        if (std::filesystem::exists(folder)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
                // The test's own screenshots are named shot-OUTPUT.png.
                const bool ours = entry.path().filename().string().rfind("shot-", 0) == 0;
                EXPECT_TRUE(ours || entry.path().extension() != ".png") << entry.path();
            }
        }
    }
}

TEST_F(WaylandDesktopStart, WithoutAPortalStartsFromTheBackground) {
    const Fade fade = RunAndWatch();
    EXPECT_TRUE(fade.EndsRed()) << fade.Seen();
    EXPECT_TRUE(fade.FromBlack()) << "no frame of a fade from the background:" << fade.Seen();
    EXPECT_FALSE(fade.FromBlue()) << fade.Seen();
}

}  // namespace
}  // namespace glimmer
