#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "package/ExtractEntry.h"
#include "package/PackageReader.h"
#include "support/SamplePackage.h"

namespace glimmer {
namespace {

using test::Bytes;

Bytes Compress(const Bytes& data) {
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    Bytes packed(length);
    EXPECT_EQ(compress2(packed.data(), &length, data.data(), static_cast<uLong>(data.size()),
                        Z_DEFAULT_COMPRESSION),
              Z_OK);
    packed.resize(length);
    return packed;
}

TEST(ExtractEntry, EveryEntryOfAPackageComesOutByteIdentical) {
    test::TempDir dir;
    const PackageContent content = test::SamplePackageContent();
    auto bytes = BuildPackageBytes(content);
    ASSERT_TRUE(bytes);
    const std::string path = dir.File("saver");
    test::WriteFile(path, test::Concat(test::FakeRuntime(), *bytes));
    auto package = ReadPackage(path, ReadScope::Everything);
    ASSERT_TRUE(package);

    auto expectEntry = [&](const EntryLocation& entry, const Bytes& expected, const char* what) {
        const std::string target = dir.File("out");
        ASSERT_TRUE(ExtractEntry(path, target, entry)) << what;
        EXPECT_EQ(test::ReadFile(target), expected) << what;
    };
    for (std::size_t i = 0; i < content.Items.size(); ++i) {
        expectEntry(package->ItemEntry(package->Items[i]), content.Items[i].Source.Bytes, "item");
    }
    expectEntry(package->MaskEntry(package->Masks[0]), content.Masks[0].Source.Bytes, "mask");
    for (std::size_t i = 0; i < content.Sounds.size(); ++i) {
        expectEntry(package->SoundEntry(package->Sounds[i]), content.Sounds[i].Source.Bytes,
                    "sound");
    }
    expectEntry(package->BackgroundEntry(), content.Background->Bytes, "background");
    expectEntry(package->PreviewEntry(), content.Preview->Bytes, "preview");
}

struct PlainCase {
    const char* Name;
    std::int64_t Available;  // bytes of the source from the entry's position on
    std::int64_t Size;
    std::int64_t Expected;  // bytes that reach the target
};

void PrintTo(const PlainCase& row, std::ostream* out) {
    *out << row.Name;
}

class PlainExtraction : public testing::TestWithParam<PlainCase> {};

TEST_P(PlainExtraction, CopiesWholeChunksOnly) {
    const PlainCase& c = GetParam();
    test::TempDir dir;
    const Bytes source = test::PatternBytes(static_cast<std::size_t>(c.Available) + 10, 7);
    test::WriteFile(dir.File("source"), source);
    test::WriteFile(dir.File("target"), Bytes(2000000, 0xAA));  // replaced, not appended to

    ASSERT_TRUE(ExtractEntry(dir.File("source"), dir.File("target"), false, 10, 0, c.Size));
    const Bytes target = test::ReadFile(dir.File("target"));
    ASSERT_EQ(static_cast<std::int64_t>(target.size()), c.Expected);
    EXPECT_TRUE(std::equal(target.begin(), target.end(), source.begin() + 10));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainExtraction,
    testing::Values(PlainCase{"OneChunk", 1000, 1000, 1000},
                    PlainCase{"ThreeChunks", 1200000, 1200000, 1200000},
                    PlainCase{"ExactlyOneChunk", PlainChunkSize, PlainChunkSize, PlainChunkSize},
                    // The third chunk comes short: it is not written, the first two are.
                    PlainCase{"ShortSourceKeepsWholeChunks", 1100000, 1200000, 2 * PlainChunkSize},
                    PlainCase{"ShortFirstChunkWritesNothing", 500, 1000, 0},
                    PlainCase{"SizeZeroWritesAnEmptyFile", 5000, 0, 0},
                    PlainCase{"NegativeSizeWritesAnEmptyFile", 5000, -4, 0}),
    [](const testing::TestParamInfo<PlainCase>& row) { return row.param.Name; });

TEST(ExtractEntry, CompressedOutputIsBoundedBySize) {
    test::TempDir dir;
    const Bytes data = test::PatternBytes(300000, 5, true);
    const Bytes packed = Compress(data);
    const Bytes file = test::Concat(test::PatternBytes(33, 1), packed);
    test::WriteFile(dir.File("source"), file);
    const auto packedSize = static_cast<std::int64_t>(packed.size());

    struct Case {
        std::int64_t Size;
        std::size_t Expected;
    };
    // A stream that yields fewer bytes than Size gives the shorter file; more are cut at Size.
    for (const Case c : {Case{300000, 300000}, Case{500000, 300000}, Case{1000, 1000}, Case{0, 0},
                         Case{1024 * 1024 + 7, 300000}}) {
        ASSERT_TRUE(ExtractEntry(dir.File("source"), dir.File("out"), true, 33, packedSize, c.Size))
            << c.Size;
        const Bytes out = test::ReadFile(dir.File("out"));
        ASSERT_EQ(out.size(), c.Expected) << c.Size;
        EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin())) << c.Size;
    }
}

TEST(ExtractEntry, BadCompressedEntriesFailAndLeaveNoTarget) {
    test::TempDir dir;
    const Bytes data = test::PatternBytes(200000, 9, true);
    const Bytes packed = Compress(data);
    Bytes corrupt = packed;
    corrupt[corrupt.size() / 2] ^= 0x5A;
    corrupt[corrupt.size() / 2 + 1] ^= 0xC3;
    test::WriteFile(dir.File("good"), packed);
    test::WriteFile(dir.File("corrupt"), corrupt);
    const auto size = static_cast<std::int64_t>(packed.size());

    struct Case {
        const char* Name;
        const char* Source;
        std::int64_t Position;
        std::int64_t PackedSize;
    };
    for (const Case c :
         {Case{"corrupt stream", "corrupt", 0, size}, Case{"stream cut short", "good", 0, size / 2},
          Case{"past the end of the file", "good", 0, size + 1},
          Case{"position past the end", "good", size + 100, 10},
          Case{"negative position", "good", -5, 10}, Case{"missing source", "absent", 0, size}}) {
        auto result = ExtractEntry(dir.File(c.Source), dir.File("out"), true, c.Position,
                                   c.PackedSize, 200000);
        EXPECT_FALSE(result) << c.Name;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out"))) << c.Name;
    }
}

TEST(ExtractEntry, UnwritableTargetIsAnError) {
    test::TempDir dir;
    test::WriteFile(dir.File("source"), test::PatternBytes(100, 1));
    EXPECT_FALSE(
        ExtractEntry(dir.File("source"), dir.File("no/such/folder/out"), false, 0, 0, 100));
}

}  // namespace
}  // namespace glimmer
