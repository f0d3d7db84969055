/*
 * Tests the Linux option store, which keeps one file per title inside its folder. FileNameFor
 * percent-escapes each title into a file name that stays in the folder, never starts with a dot,
 * fits in 255 bytes and is distinct from every other title's name. Write and Read round-trip the
 * options through a line format: a "#" header, then "key=dword:" or "key=sz:" lines using
 * backslash escapes. Read returns a result that is false on any line it cannot parse, and that
 * holds an empty optional when no file exists. A failed Write leaves the previous file whole and
 * leaves no temporary file behind.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/linux/ConfigFileOptionStore.h"
#include "support/TestFiles.h"

namespace glimmer {
namespace {

// test::ReadFile yields bytes; copying them into a string lets whole files be compared against
// literals byte for byte.
std::string ReadText(const std::filesystem::path& path) {
    const auto bytes = test::ReadFile(path.string());
    return std::string(bytes.begin(), bytes.end());
}

// The 300-byte title and the same title with "y" added both exceed the name limit, so these two
// titles also test that cutting a name down never makes two names collide.
TEST(ConfigFileOptionStore, HostileTitlesStayInsideTheFolder) {
    test::TempDir dir;
    ConfigFileOptionStore store(dir.Path() / "Glimmerbox");
    const std::string longTitle(300, 'x');
    const std::vector<std::string> titles = {"../../x",       "a/b",     "",   "\x01", longTitle,
                                             longTitle + "y", ".hidden", "..", "%41",  "A"};
    std::set<std::string> names;
    for (const std::string& title : titles) {
        const std::string name = ConfigFileOptionStore::FileNameFor(title);
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        // The empty title is exempt: its name is ".conf", as the next test shows.
        if (!title.empty()) {
            EXPECT_NE(name[0], '.') << name;  // no hidden file, never "." or ".."
        }
        EXPECT_LE(name.size(), 255u) << name;
        EXPECT_EQ(store.PathFor(title).parent_path(), dir.Path() / "Glimmerbox");
        names.insert(name);

        // Writing and reading back every hostile title shows that each name works as a real file,
        // not just that it is well formed.
        ASSERT_TRUE(store.Write(title, {{"Seconds", StoredValue(7u)}})) << name;
        auto read = store.Read(title);
        ASSERT_TRUE(read && *read) << name;
        EXPECT_EQ(std::get<std::uint32_t>((**read).at("Seconds")), 7u);
    }
    // Equal sizes mean no two titles shared a name.
    EXPECT_EQ(names.size(), titles.size());
}

// In the rows below, bytes outside the plain set become %XX in uppercase hex, and '%' is escaped
// too, so "%41" does not collide with "A". A dot is escaped only at the start: "../../x" becomes
// "%2E.%2F..%2Fx.conf".
TEST(ConfigFileOptionStore, NamesEscapeEveryByteOutsideThePlainSet) {
    struct Case {
        std::string Title;
        std::string Name;
    };
    for (const Case& c :
         {Case{"My Photos 2026", "My Photos 2026.conf"}, Case{"../../x", "%2E.%2F..%2Fx.conf"},
          Case{"a/b", "a%2Fb.conf"}, Case{"", ".conf"}, Case{"\x01", "%01.conf"},
          Case{"caf\xE9 & co", "caf%E9 %26 co.conf"}, Case{"%41", "%2541.conf"}}) {
        EXPECT_EQ(ConfigFileOptionStore::FileNameFor(c.Title), c.Name);
    }
    // Both names are cut to exactly 255 bytes, yet they still differ although the titles differ
    // only past the cut.
    const std::string a = ConfigFileOptionStore::FileNameFor(std::string(300, 'x'));
    const std::string b = ConfigFileOptionStore::FileNameFor(std::string(300, 'x') + "y");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 255u);
}

// A dword of 0xFFFFFFFF is written as signed 32-bit -1. Both the header and sz values double a
// backslash and write the bytes 0x01, 0x03, 0x0a, 0x7f and 0xe9 as lowercase \xNN, while plain
// bytes such as 'z' stay as they are.
TEST(ConfigFileOptionStore, WritesTheDocumentedFormat) {
    test::TempDir dir;
    ConfigFileOptionStore store(dir.Path());
    ASSERT_TRUE(store.Write("Title\\1\n",
                            {{"Seconds", StoredValue(5u)},
                             {"Stretch", StoredValue(0xFFFFFFFFu)},
                             {"Effect", StoredValue(std::string("\x01\x03\\z\x7F\xE9", 6))}}));
    EXPECT_EQ(ReadText(store.PathFor("Title\\1\n")),
              "# Title\\\\1\\x0a\n"
              "Seconds=dword:5\n"
              "Stretch=dword:-1\n"
              "Effect=sz:\\x01\\x03\\\\z\\x7f\\xe9\n");
    auto read = store.Read("Title\\1\n");
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(std::get<std::string>((**read).at("Effect")), std::string("\x01\x03\\z\x7F\xE9", 6));
    EXPECT_EQ(std::get<std::uint32_t>((**read).at("Stretch")), 0xFFFFFFFFu);
    // A title that was never written reads as success with no options, not as an error.
    EXPECT_FALSE(store.Read("never written").Value().has_value());
}

// Each line below is written as the whole file, and each must make Read fail. The faults are a
// missing type, an empty or non-numeric dword, more than 32 bits, the unknown escape \q, a
// cut-short \x4, an empty key, bare text and a leading '+'.
TEST(ConfigFileOptionStore, LinesThatDoNotParseAreReadErrors) {
    test::TempDir dir;
    ConfigFileOptionStore store(dir.Path());
    for (const char* line :
         {"Seconds=5", "Seconds=dword:", "Seconds=dword:abc", "Seconds=dword:99999999999",
          "Effect=sz:\\q", "Effect=sz:\\x4", "=dword:1", "just words", "Seconds=dword:+5"}) {
        test::WriteFile(store.PathFor("t").string(),
                        test::Bytes(line, line + std::char_traits<char>::length(line)));
        EXPECT_FALSE(store.Read("t")) << line;
    }
    // A header, a blank line and an empty sz all parse. The value -3 is stored as its 32-bit
    // pattern 0xFFFFFFFD, which the cast turns back into -3.
    const std::string good = "# t\n\nSeconds=dword:-3\nEffect=sz:\n";
    test::WriteFile(store.PathFor("t").string(), test::Bytes(good.begin(), good.end()));
    auto read = store.Read("t");
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(static_cast<std::int32_t>(std::get<std::uint32_t>((**read).at("Seconds"))), -3);
    EXPECT_EQ(std::get<std::string>((**read).at("Effect")), "");
}

TEST(ConfigFileOptionStore, InterruptedWriteLeavesTheOldFileWhole) {
    test::TempDir dir;
    ConfigFileOptionStore store(dir.Path());
    ASSERT_TRUE(store.Write("t", {{"Seconds", StoredValue(5u)}}));
    const std::string before = ReadText(store.PathFor("t"));

    // A child process whose files may not grow beyond 16 bytes fails halfway through writing.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ means that going past the size limit makes the write return an error
        // instead of killing the child.
        signal(SIGXFSZ, SIG_IGN);
        // Sixteen bytes is far less than the new content with its 500-byte Effect, so the write
        // stops partway through.
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = store
                                 .Write("t", {{"Seconds", StoredValue(9u)},
                                              {"Effect", StoredValue(std::string(500, 'e'))}})
                                 .HasValue();
        // The exit code is inverted: 0 means Write reported the failure that the parent expects.
        _exit(written ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
    // The old content survives byte for byte, so the half-written data never replaced the file.
    EXPECT_EQ(ReadText(store.PathFor("t")), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left behind
}

}  // namespace
}  // namespace glimmer
