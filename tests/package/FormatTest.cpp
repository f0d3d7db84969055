/*
 * Exercises the format's text helpers: Windows-1252 to UTF-8 conversion and back, the fixed-width
 * text fields of an item record, ExtensionOf, and the private temporary folder. The folder check
 * also shows that GetTempFolder returns the same folder until RemoveTempFolder and a new one after
 * it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "package/PackageFormat.h"
#include "package/TempFolder.h"
#include "package/Windows1252.h"

namespace glimmer {
namespace {

TEST(Windows1252, DecodesEveryByteAndEncodesBack) {
    struct Case {
        std::string Stored;
        std::string Utf8;
    };
    // Each pair must convert both ways, including a NUL byte kept inside the string.
    for (const Case& c :
         {Case{"plain ASCII", "plain ASCII"}, Case{"\x80", "\u20AC"}, Case{"caf\xE9", "caf\u00E9"},
          Case{"\x9F\xFF", "\u0178\u00FF"}, Case{"\x93quoted\x94", "\u201Cquoted\u201D"},
          Case{"\x81", "\u0081"}, Case{std::string("\0", 1), std::string("\0", 1)}}) {
        EXPECT_EQ(Windows1252ToUtf8(c.Stored), c.Utf8);
        EXPECT_EQ(Utf8ToWindows1252(c.Utf8), c.Stored);
    }
    // Every one of the 256 byte values must come back unchanged after a round trip through UTF-8.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string stored(1, static_cast<char>(byte));
        EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(stored)), stored) << byte;
    }
    EXPECT_FALSE(Utf8ToWindows1252("\u4E2D"));  // not in the code page
    EXPECT_FALSE(Utf8ToWindows1252("\xC3"));    // broken UTF-8
}

TEST(RecordText, ExtensionsAndShortStringsStayInsideTheirBytes) {
    ItemRecord item;
    item.Ext = ".jpeg";
    item.Caption = std::string(300, 'c');  // longer than a record holds
    const ItemBytes bytes = EncodeItem(item);
    // All five bytes of ".jpeg" are kept at 12..16, and byte 17 is zero.
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 17), ".jpeg");
    EXPECT_EQ(bytes[17], 0);
    // Byte 296 holds the caption's length, cut to 251, the most the record has room for. The
    // caption is cut to the same length on decoding.
    EXPECT_EQ(bytes[296], 251);
    const ItemRecord back = DecodeItem(bytes);
    EXPECT_EQ(back.Ext, ".jpeg");
    EXPECT_EQ(back.Caption, std::string(251, 'c'));

    // A length byte above 251 from a damaged file is cut to the record's room.
    ItemBytes damaged = bytes;
    // Byte 36 is the length byte of CaptionFont, as HandMadePackage also lays it out.
    damaged[36] = 255;
    EXPECT_EQ(DecodeItem(damaged).CaptionFont.size(), 251u);
}

TEST(ExtensionOf, TakesTheLastDotOfTheName) {
    EXPECT_EQ(ExtensionOf("photo.final.JPG"), ".JPG");
    // A dot in a folder name does not count, so a file name without a dot gives an empty
    // extension.
    EXPECT_EQ(ExtensionOf("dir.d/noext"), "");
    EXPECT_EQ(ExtensionOf("clip.mpeg"), ".mpeg");
}

TEST(TempFolder, IsPrivateAndRemovedWithItsFiles) {
    const std::string folder = GetTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(GetTempFolder(), folder);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // Only the owner may enter, read or write the folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::filesystem::create_directories(folder + "sub");
    {
        std::FILE* f = std::fopen((folder + "SSIMG.jpg").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // Removes the folder together with its subfolder and file.
    RemoveTempFolder();
    EXPECT_FALSE(std::filesystem::exists(folder));
    const std::string next = GetTempFolder();
    // The next call creates a different folder, which this test removes too.
    EXPECT_NE(next, folder);
    RemoveTempFolder();
}

}  // namespace
}  // namespace glimmer
