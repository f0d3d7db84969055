// Writing a file by a temporary beside it: the target only ever holds the old or the new
// contents, a failed or abandoned write leaves nothing behind, and a target that must not be
// replaced stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/AtomicFile.h"
#include "support/TestFiles.h"

namespace glimmer {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a missing file gives an empty string.
std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Masks to the permission bits, including setuid, setgid and sticky, so the file-type bits of
// st_mode do not enter the comparison.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

// The names in folder, so that a test sees a temporary left behind.
std::vector<std::string> Names(const fs::path& folder) {
    // Sorting makes the listing independent of directory order, so it compares to an exact vector.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, ReplacesTheTargetWithTheGivenModeAndLeavesNoTemporary) {
    test::TempDir dir;
    const fs::path target = dir.Path() / "options.conf";
    // The old contents are longer than any new text, so a replacement that only overwrote the
    // start would leave a tail behind.
    std::ofstream(target) << "old contents that are longer";
    // Each write in turn sets the mode given, whatever mode the previous write left.
    for (const mode_t mode : {mode_t{0644}, mode_t{0755}, mode_t{0600}}) {
        const std::string text = "new " + std::to_string(mode);
        ASSERT_TRUE(WriteFileAtomically(target, text, mode));
        EXPECT_EQ(Contents(target), text);
        EXPECT_EQ(ModeOf(target), mode);
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"options.conf"});
    }
}

TEST(AtomicFile, ReplacesASymbolicLinkItselfNotTheFileItPointsAt) {
    test::TempDir dir;
    const fs::path elsewhere = dir.Path() / "elsewhere";
    std::ofstream(elsewhere) << "not ours";
    const fs::path target = dir.Path() / "target";
    // The target is a link to another file; the replacement puts a regular file where the link was
    // and leaves the pointed-at file unchanged.
    fs::create_symlink(elsewhere, target);
    ASSERT_TRUE(WriteFileAtomically(target, "ours", 0644));
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(Contents(target), "ours");
    EXPECT_EQ(Contents(elsewhere), "not ours");
}

TEST(AtomicFile, KeepExistingRefusesAnExistingTargetAndLeavesItAsItWas) {
    test::TempDir dir;
    const fs::path target = dir.Path() / "manifest.json";
    std::ofstream(target) << "theirs";
    // The last argument is a mkstemp-style name pattern for the temporary; the refusal comes
    // before anything is placed, and the temporary is removed as well.
    auto written = WriteFileAtomically(target, "ours", 0644, AtomicFile::Placement::KeepExisting,
                                       ".manifest.json.XXXXXX");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.Error().Failed, AtomicFileError::Step::Exists);
    EXPECT_EQ(Contents(target), "theirs");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"manifest.json"});

    // Once the target is gone, KeepExisting places the file normally.
    fs::remove(target);
    ASSERT_TRUE(WriteFileAtomically(target, "ours", 0644, AtomicFile::Placement::KeepExisting));
    EXPECT_EQ(Contents(target), "ours");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"manifest.json"});
}

TEST(AtomicFile, AnAbandonedWriteLeavesTheOldTargetAndNoTemporary) {
    test::TempDir dir;
    const fs::path target = dir.Path() / "saver";
    std::ofstream(target) << "old";
    {
        auto file = AtomicFile::Create(target);
        ASSERT_TRUE(file);
        // The temporary lives in the target's own folder, named after it with a leading dot, so it
        // is hidden and placing it stays within one filesystem.
        EXPECT_EQ(fs::path(file->TemporaryPath()).parent_path(), dir.Path());
        EXPECT_TRUE(fs::path(file->TemporaryPath()).filename().string().starts_with(".saver."));
        ASSERT_TRUE(file->Write("half of the new"));
        // Finish succeeds, yet the target keeps its old contents once the object leaves scope, so
        // Finish by itself does not replace the target, and destruction removes the temporary.
        ASSERT_TRUE(file->Finish(0755));
    }
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"saver"});
}

TEST(AtomicFile, ReportsWhichStepFailed) {
    test::TempDir dir;
    // No temporary can be created in a folder that does not exist, so the error names the creation
    // step and carries ENOENT.
    auto missingFolder = WriteFileAtomically(dir.Path() / "no-such-folder" / "file", "x", 0644);
    ASSERT_FALSE(missingFolder);
    EXPECT_EQ(missingFolder.Error().Failed, AtomicFileError::Step::Create);
    EXPECT_EQ(missingFolder.Error().Errno, ENOENT);

    // A folder in the target's place cannot be replaced by a file.
    fs::create_directory(dir.Path() / "folder");
    auto overFolder = WriteFileAtomically(dir.Path() / "folder", "x", 0644);
    ASSERT_FALSE(overFolder);
    EXPECT_EQ(overFolder.Error().Failed, AtomicFileError::Step::Place);
    EXPECT_EQ(overFolder.Error().Errno, EISDIR);
    // The temporary written before the failed placement is removed, leaving only the folder.
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"folder"});
}

}  // namespace
}  // namespace glimmer
