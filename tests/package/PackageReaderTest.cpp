/*
 * Exercises ReadPackage against a package laid out by hand, against packages built by
 * BuildPackageBytes, and with empty and longest texts, and checks ReduceToOneRandomSound. The
 * hand-made package holds the item's data, the item table, the mask table, the sound section and
 * sixteen length-prefixed texts, followed by the header and the mark, and is appended to the fake
 * runtime. Entry positions that the Package returns count from the start of the file, so they
 * include the runtime's length.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/Random.h"
#include "package/PackageReader.h"
#include "support/SamplePackage.h"

namespace glimmer {
namespace {

using test::Bytes;

// Builds bytes by hand at explicit offsets, independently of the package writer, so that a
// wrong offset in the field tables shows up here.
struct ByteBuilder {
    // Grows only as bytes are written. New bytes are zero, so any field left unset reads as zero.
    Bytes Data;

    // Little-endian, four bytes.
    void I32(std::size_t offset, std::int32_t value) {
        Grow(offset + 4);
        const auto v = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) {
            Data[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }
    void Byte(std::size_t offset, std::uint8_t value) {
        Grow(offset + 1);
        Data[offset] = value;
    }
    void Text(std::size_t offset, std::string_view text) {
        Grow(offset + text.size());
        std::memcpy(Data.data() + offset, text.data(), text.size());
    }
    // Never shrinks, so a later Grow to a smaller size keeps what was written.
    void Grow(std::size_t size) {
        if (Data.size() < size) {
            Data.resize(size);
        }
    }
};

// "t1" .. "t16" (built without operator+, which trips a false -Wrestrict warning in GCC 12).
std::string NumberedText(int i) {
    std::string text = std::to_string(i);
    text.insert(text.begin(), 't');
    return text;
}

// A two-byte little-endian length followed by the text. The length must fit in 16 bits.
void AppendString(Bytes& out, std::string_view text) {
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.push_back(static_cast<std::uint8_t>(text.size() >> 8));
    out.insert(out.end(), text.begin(), text.end());
}

// One item of 4 plain bytes, one mask, one sound and 16 texts, laid out by hand.
Bytes HandMadePackage() {
    // The item's four bytes come first, so its entry starts right after the runtime.
    Bytes package = {'A', 'B', 'C', 'D'};  // entry data: the item's file
    // An item record of 576 bytes, the size the header's item table size is given below. Fonts are
    // length-prefixed at 36 and the caption at 296. Most values differ from each other, so the
    // reading test can tell which offset each field came from.
    ByteBuilder item;
    item.I32(0, 0);
    item.I32(4, 4);
    item.I32(8, 0);
    item.Text(12, ".jpeg");
    item.I32(20, 3);
    item.I32(24, 0x0000FF);
    item.I32(28, 12);
    item.I32(32, 0x00FF00);
    item.Byte(36, 5);
    item.Text(37, "Arial");
    item.I32(288, 2);
    item.I32(292, 30);
    item.Byte(296, 5);
    item.Text(297, "Hello");
    item.I32(548, 1);
    item.I32(552, 1);
    item.I32(556, 1);
    item.I32(560, 9);
    item.I32(564, 3);
    item.I32(568, 0);
    item.I32(572, 1);
    item.Grow(576);
    package.insert(package.end(), item.Data.begin(), item.Data.end());

    ByteBuilder mask;
    mask.I32(0, 0);
    mask.I32(4, 2);
    mask.I32(8, 0);
    mask.Byte(12, 2);
    mask.Grow(16);
    package.insert(package.end(), mask.Data.begin(), mask.Data.end());

    ByteBuilder sound;
    // Start 576 skips the one-record sound table, and Size 3 covers the "SND" bytes that follow
    // it.
    sound.I32(0, 576);
    sound.I32(4, 3);
    sound.Text(12, ".mid");
    sound.Grow(576);
    package.insert(package.end(), sound.Data.begin(), sound.Data.end());
    package.insert(package.end(), {'S', 'N', 'D'});

    for (int i = 1; i <= 16; ++i) {
        // The sixteenth text (Effect) gets two non-text bytes, to show that bytes of any value are
        // read back as they are.
        AppendString(package, i == 16 ? std::string("\x01\x02", 2) : NumberedText(i));
    }

    ByteBuilder header;
    // The package size counts everything, including the 164-byte header and the mark that are
    // added below, which together make 174.
    header.I32(0, static_cast<std::int32_t>(package.size() + 174));
    // The item, sound and mask counts sit at 8, 12 and 16.
    header.I32(8, 1);
    header.I32(12, 1);
    header.I32(16, 1);
    header.I32(20, 11);
    header.I32(24, 1);
    // Table and section sizes: the item table is 576, the sound section is 576 + 3 = 579, and the
    // entry data is 4 bytes.
    header.I32(28, 576);
    header.I32(40, 16);
    header.I32(48, 579);
    header.I32(60, 4);
    header.I32(64, 0x112233);
    header.I32(68, 0x445566);
    header.I32(72, 8);
    header.I32(76, 2);
    header.Byte(80, 1);
    header.Byte(82, 1);
    header.I32(84, 3);
    header.Byte(89, 1);
    header.Byte(91, 1);
    header.Byte(93, 1);
    header.Byte(97, 1);
    header.Byte(98, 1);
    header.Byte(102, 1);
    header.I32(104, 10);
    header.Text(108, ".png");
    header.Grow(164);
    package.insert(package.end(), header.Data.begin(), header.Data.end());
    package.insert(package.end(), PackageMark.begin(), PackageMark.end());
    return package;
}

// Writes to the same file on every call, replacing the previous bytes.
Expected<Package, Error> ReadBytes(const test::TempDir& dir, const Bytes& bytes) {
    const std::string path = dir.File("saver");
    test::WriteFile(path, bytes);
    return ReadPackage(path, ReadScope::Everything);
}

TEST(PackageReader, ReadsEveryFieldAtItsOffset) {
    test::TempDir dir;
    auto package = ReadBytes(dir, test::Concat(test::FakeRuntime(), HandMadePackage()));
    ASSERT_TRUE(package) << package.Error().Detail;

    const PackageHeader& h = package->Header;
    EXPECT_EQ(h.Seconds, 11);
    EXPECT_EQ(h.DisplayOrder, 1);
    EXPECT_EQ(h.BackColor1, 0x112233u);
    EXPECT_EQ(h.BackColor2, 0x445566u);
    EXPECT_EQ(h.GradientKind, 8);
    EXPECT_EQ(h.BackPictureMode, 2);
    EXPECT_TRUE(h.RandomColors);
    EXPECT_FALSE(h.RandomGradient);
    EXPECT_TRUE(h.RenewBackground);
    EXPECT_EQ(h.Stretch, 3);
    EXPECT_FALSE(h.Loop);
    EXPECT_TRUE(h.Mute);
    EXPECT_TRUE(h.DesktopStart);
    EXPECT_TRUE(h.PlayOneRandom);
    EXPECT_FALSE(h.ExitKeyboard);
    EXPECT_TRUE(h.ExitESC);
    EXPECT_TRUE(h.HideGeneralTab);
    EXPECT_FALSE(h.HideSoundTab);
    EXPECT_TRUE(h.HideBehaviorTab);
    EXPECT_EQ(h.EffectSpeed, 10);
    EXPECT_EQ(h.BackgroundExt, ".png");

    const auto texts = package->ExtraData.Fields();
    // The first fifteen texts come back as t1..t15 in field order. Effect is checked apart from
    // them.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(*texts[i], NumberedText(i + 1));
    }
    EXPECT_EQ(package->ExtraData.Title, "t1");
    EXPECT_EQ(package->ExtraData.Bannerlink, "t13");
    EXPECT_EQ(package->ExtraData.Effect, std::string("\x01\x02", 2));

    ASSERT_EQ(package->Items.size(), 1u);
    const ItemRecord& item = package->Items[0];
    EXPECT_EQ(item.Size, 4);
    EXPECT_EQ(item.Ext, ".jpeg");
    EXPECT_EQ(item.CaptionPosition, 3);
    EXPECT_EQ(item.CaptionColor, 0x0000FFu);
    EXPECT_EQ(item.CaptionMargin, 12);
    EXPECT_EQ(item.CaptionBoxColor, 0x00FF00u);
    EXPECT_EQ(item.CaptionFont, "Arial");
    EXPECT_EQ(item.CaptionStyle, 2);
    EXPECT_EQ(item.CaptionSize, 30);
    EXPECT_EQ(item.Caption, "Hello");
    EXPECT_EQ(item.CaptionTransparent, 1);
    EXPECT_EQ(item.CaptionSmooth, 1);
    EXPECT_EQ(item.CaptionShadow, 1);
    EXPECT_EQ(item.ItemSeconds, 9);
    EXPECT_EQ(item.ItemStretch, 3);
    EXPECT_EQ(item.MaskIndex, 0);
    EXPECT_EQ(item.ItemEffect, 1);

    ASSERT_EQ(package->Masks.size(), 1u);
    EXPECT_EQ(package->Masks[0].Size, 2);
    EXPECT_EQ(package->Masks[0].MaskFormat, 2);
    ASSERT_EQ(package->Sounds.size(), 1u);
    EXPECT_EQ(package->Sounds[0].Ext, ".mid");

    // The sound's Start counts from the sound section, whose first bytes are the sound table.
    const EntryLocation sound = package->SoundEntry(package->Sounds[0]);
    // A sound's position is the sound section's offset plus its Start, and a default record with
    // Start 0 lands at the section's first byte.
    EXPECT_EQ(sound.Position, package->SoundSectionOffset() + 576);
    EXPECT_EQ(package->SoundEntry(SoundRecord{}).Position, package->SoundSectionOffset());
    // The item's entry data is the first thing in the package, so it starts at the runtime's
    // length.
    EXPECT_EQ(package->ItemEntry(item).Position,
              static_cast<std::int64_t>(test::FakeRuntime().size()));
}

TEST(PackageReader, WriterAndReaderAgree) {
    test::TempDir dir;
    const PackageContent content = test::SamplePackageContent();
    auto bytes = BuildPackageBytes(content);
    ASSERT_TRUE(bytes) << bytes.Error().Detail;
    auto package = ReadBytes(dir, test::Concat(test::FakeRuntime(), *bytes));
    ASSERT_TRUE(package) << package.Error().Detail;

    // Compares the whole encoded headers after copying in every field the writer computes, so only
    // the fields the author sets must match.
    EXPECT_EQ(EncodeHeader(package->Header), EncodeHeader([&] {
                  PackageHeader expected = content.Header;
                  const PackageHeader& read = package->Header;
                  // The packer's fields are the writer's to fill; compare the author's.
                  expected.PackageSize = read.PackageSize;
                  expected.ItemCount = read.ItemCount;
                  expected.SoundCount = read.SoundCount;
                  expected.MaskCount = read.MaskCount;
                  expected.ItemTableSize = read.ItemTableSize;
                  expected.BackgroundPackedSize = read.BackgroundPackedSize;
                  expected.BackgroundSize = read.BackgroundSize;
                  expected.MaskTableSize = read.MaskTableSize;
                  expected.PreviewSize = read.PreviewSize;
                  expected.SoundSectionSize = read.SoundSectionSize;
                  expected.BannerSize = read.BannerSize;
                  expected.EntryDataSize = read.EntryDataSize;
                  return expected;
              }()));
    EXPECT_EQ(package->Header.PackageSize, static_cast<std::int32_t>(bytes->size()));
    EXPECT_EQ(package->Header.ItemTableSize, 2 * ItemRecordSize);
    EXPECT_EQ(package->Header.PreviewSize, 200);
    EXPECT_EQ(package->Header.BannerSize, 50);
    // The background's size as BuildPackageBytes reports it for the sample's background.
    EXPECT_EQ(package->Header.BackgroundSize, 54 + 120 * 30);
    EXPECT_EQ(package->ExtraData.Fields().size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(*package->ExtraData.Fields()[i], *content.Texts.Fields()[i]) << TextFieldNames[i];
    }
    ASSERT_EQ(package->Items.size(), 2u);
    EXPECT_EQ(package->Items[0].Ext, ".MPEG");  // five characters, no NUL after them
    EXPECT_EQ(package->Items[0].Caption, "First caption");
    // A PackedSize of 0 marks an item stored plain. The second item is stored compressed in fewer
    // bytes than its 70000.
    EXPECT_EQ(package->Items[0].PackedSize, 0);
    EXPECT_EQ(package->Items[1].Size, 70000);
    EXPECT_GT(package->Items[1].PackedSize, 0);
    EXPECT_LT(package->Items[1].PackedSize, 70000);
    ASSERT_EQ(package->Sounds.size(), 3u);
    // The first sound starts right after the three-record sound table.
    EXPECT_EQ(package->Sounds[0].Start, 3 * SoundRecordSize);
}

TEST(PackageReader, EmptyTablesAndTextsReadAsEmpty) {
    test::TempDir dir;
    PackageContent content;
    // A default header with no items, masks, sounds or texts.
    content.Header = DefaultOptionsHeader();
    auto bytes = BuildPackageBytes(content);
    ASSERT_TRUE(bytes);
    auto package = ReadBytes(dir, test::Concat(test::FakeRuntime(), *bytes));
    ASSERT_TRUE(package) << package.Error().Detail;
    EXPECT_TRUE(package->Items.empty());
    EXPECT_TRUE(package->Masks.empty());
    EXPECT_TRUE(package->Sounds.empty());
    for (const std::string* text : package->ExtraData.Fields()) {
        EXPECT_TRUE(text->empty());
    }
}

TEST(PackageReader, LongestTextIsReadWhole) {
    test::TempDir dir;
    PackageContent content;
    // 65535 is the largest length that two bytes can hold.
    content.Texts.AboutText = std::string(65535, 'x');
    auto bytes = BuildPackageBytes(content);
    ASSERT_TRUE(bytes);
    // Read with no runtime before it, so a package that starts at the first byte of the file reads
    // too.
    auto package = ReadBytes(dir, *bytes);
    ASSERT_TRUE(package) << package.Error().Detail;
    EXPECT_EQ(package->ExtraData.AboutText.size(), 65535u);
    EXPECT_TRUE(package->ExtraData.Readme.empty());
}

TEST(PackageReader, PlayOneRandomKeepsOneOfTheSoundsEvenly) {
    Package package;
    package.Header.PlayOneRandom = true;
    package.Header.SoundCount = 3;
    package.Sounds = {{0, 1, 0, ".a"}, {0, 2, 0, ".b"}, {0, 3, 0, ".c"}};
    RandomGenerator random;
    // A fixed seed makes the counts, and so the test, the same on every run.
    random.Seed(12345);
    int chosen[3] = {0, 0, 0};
    for (int run = 0; run < 3000; ++run) {
        Package copy = package;
        ReduceToOneRandomSound(copy, random);
        ASSERT_EQ(copy.Header.SoundCount, 1);
        ASSERT_EQ(copy.Sounds.size(), 3u);  // the table keeps its length
        // Sizes 1 to 3 name the three sounds, so this counts which one ended up first.
        chosen[copy.Sounds[0].Size - 1]++;
    }
    for (int count : chosen) {
        // Over 3000 runs each sound should come first about 1000 times, give or take 100.
        EXPECT_NEAR(count, 1000, 100);
    }

    Package single = package;
    single.Header.SoundCount = 1;
    // With only one sound to keep, the first stays in place.
    ReduceToOneRandomSound(single, random);
    EXPECT_EQ(single.Sounds[0].Ext, ".a");
    Package off = package;
    off.Header.PlayOneRandom = false;
    // With PlayOneRandom off nothing changes, and SoundCount stays 3.
    ReduceToOneRandomSound(off, random);
    EXPECT_EQ(off.Header.SoundCount, 3);
}

}  // namespace
}  // namespace glimmer
