// The sweep of private folders that killed runs left behind: only folders that are plainly ours
// and whose run is gone are removed, never anything that merely looks like one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "package/TempFolder.h"
#include "support/TestFiles.h"

namespace glimmer {
namespace {

namespace fs = std::filesystem;

class StaleFolders : public testing::Test {
protected:
    void SetUp() override {
        RemoveTempFolder();
        setenv("TMPDIR", Dir.Path().c_str(), 1);
    }
    void TearDown() override {
        RemoveTempFolder();
        unsetenv("TMPDIR");
        for (const int descriptor : Held) {
            ::close(descriptor);
        }
    }

    // A folder as a run leaves it: a file and the lock file.
    fs::path RunFolder(const std::string& name) {
        const fs::path folder = Dir.Path() / name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(folder / "SSIMG.jpg") << "picture";
        std::ofstream(folder / ".owner-lock");
        return folder;
    }

    // Locks folder's lock file as its run does, until the test ends.
    void HoldLock(const fs::path& folder) {
        const int descriptor = ::open((folder / ".owner-lock").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::flock(descriptor, LOCK_EX | LOCK_NB), 0);
        Held.push_back(descriptor);
    }

    test::TempDir Dir;
    std::vector<int> Held;
};

TEST_F(StaleFolders, OnlyOurFoldersWhoseRunIsGoneAreRemoved) {
    const fs::path stale = RunFolder("glimmer-Ab12Cd");
    const fs::path secondStale = RunFolder("glimmer-zz99ZZ");
    const fs::path live = RunFolder("glimmer-Li5eRn");
    HoldLock(live);
    // Our own run's folder, made the way every run makes it.
    const fs::path own = GetTempFolder();
    ASSERT_EQ(own.parent_path().parent_path(), Dir.Path());

    // Lookalikes, each missing one mark of ours.
    std::vector<fs::path> kept = {live, own.parent_path()};
    const fs::path unlocked = Dir.Path() / "glimmer-NoLock";
    fs::create_directory(unlocked);
    std::ofstream(unlocked / "SSIMG.jpg") << "picture";
    kept.push_back(unlocked);
    kept.push_back(RunFolder("glimmer-TooLong1"));
    kept.push_back(RunFolder("glimmer-Sh0rt"));
    kept.push_back(RunFolder("glimmer-a.b-cd"));
    kept.push_back(RunFolder("glimmes-Ab12Cd"));
    kept.push_back(RunFolder("Glimmer-Ab12Cd"));
    const fs::path elsewhere = RunFolder("elsewhere");
    fs::create_directory_symlink(elsewhere, Dir.Path() / "glimmer-Symlnk");
    kept.push_back(elsewhere);
    kept.push_back(Dir.Path() / "glimmer-Symlnk");
    std::ofstream(Dir.Path() / "glimmer-AFile0") << "not a folder";
    kept.push_back(Dir.Path() / "glimmer-AFile0");
    const fs::path linkedLock = Dir.Path() / "glimmer-LinkLk";
    fs::create_directory(linkedLock);
    std::ofstream(Dir.Path() / "lock-target");
    fs::create_symlink(Dir.Path() / "lock-target", linkedLock / ".owner-lock");
    kept.push_back(linkedLock);
    const fs::path dirLock = Dir.Path() / "glimmer-DirLck";
    fs::create_directories(dirLock / ".owner-lock");
    kept.push_back(dirLock);
    if (::geteuid() == 0) {
        const fs::path foreign = RunFolder("glimmer-N0body");
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown((foreign / ".owner-lock").c_str(), 65534, 65534), 0);
        kept.push_back(foreign);
    }

    EXPECT_EQ(RemoveStaleTempFolders(), 2);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(secondStale));
    for (const fs::path& path : kept) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path << " was removed";
    }
    EXPECT_TRUE(fs::is_regular_file(own.parent_path() / ".owner-lock"));
    EXPECT_TRUE(fs::exists(live / "SSIMG.jpg"));
    EXPECT_TRUE(fs::exists(elsewhere / "SSIMG.jpg"));
    EXPECT_TRUE(fs::exists(Dir.Path() / "lock-target"));
}

}  // namespace
}  // namespace glimmer
