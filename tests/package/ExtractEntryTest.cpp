/*
 * Exercises ExtractEntry, which copies one entry of a file to a target either as plain bytes or by
 * inflating a zlib stream. The tests cover the sample package's entries coming out byte for byte,
 * the chunked plain copy, the Size bound on inflated output, refusals of damaged or oversized
 * entries, the free-space reserve helpers, and stopping through a stop token. A failed extraction
 * must leave no target behind, except when it is refused before writing, in which case the old
 * target stays untouched.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <stop_token>
#include <thread>

#include "package/ExtractEntry.h"
#include "package/PackageReader.h"
#include "support/Deflate.h"
#include "support/SamplePackage.h"

namespace glimmer {
namespace {

using test::Bytes;

Bytes Compress(const Bytes& data) {
    // compressBound gives zlib's worst-case output length for this input. compress2 then sets
    // length to the bytes it actually wrote, and the buffer is cut to that length.
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    Bytes packed(length);
    EXPECT_EQ(compress2(packed.data(), &length, data.data(), static_cast<uLong>(data.size()),
                        Z_DEFAULT_COMPRESSION),
              Z_OK);
    packed.resize(length);
    return packed;
}

// Extracts every item, the first mask, every sound, the background and the preview at the
// locations the read Package computes, and compares each one with the bytes the package was built
// from.
TEST(ExtractEntry, EveryEntryOfAPackageComesOutByteIdentical) {
    test::TempDir dir;
    const PackageContent content = test::SamplePackageContent();
    auto bytes = BuildPackageBytes(content);
    ASSERT_TRUE(bytes);
    const std::string path = dir.File("saver");
    test::WriteFile(path, test::Concat(test::FakeRuntime(), *bytes));
    auto package = ReadPackage(path, ReadScope::Everything);
    ASSERT_TRUE(package);

    // Every entry goes to the same target path, so each extraction must replace the file the
    // previous one left.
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
    // Counted from position 10, where every extraction in this suite starts.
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
    // Ten extra bytes are added so that Available bytes lie after the start position of 10.
    const Bytes source = test::PatternBytes(static_cast<std::size_t>(c.Available) + 10, 7);
    test::WriteFile(dir.File("source"), source);
    // A target of 2,000,000 bytes is longer than any expected output, so leftover bytes would show
    // up in its size.
    test::WriteFile(dir.File("target"), Bytes(2000000, 0xAA));  // replaced, not appended to

    // Plain copy from position 10: packed size 0, claimed length c.Size.
    ASSERT_TRUE(ExtractEntry(dir.File("source"), dir.File("target"), false, 10, 0, c.Size));
    const Bytes target = test::ReadFile(dir.File("target"));
    ASSERT_EQ(static_cast<std::int64_t>(target.size()), c.Expected);
    // The output must match the source from offset 10 on.
    EXPECT_TRUE(std::equal(target.begin(), target.end(), source.begin() + 10));
}

// ShortSourceKeepsWholeChunks expects exactly 2 * PlainChunkSize and still succeeds, so a chunk
// that reads short is dropped without an error. Sizes of zero or below give an empty file, not a
// failure.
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
    // Puts 33 unrelated bytes before the stream, so extraction has to start at position 33.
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
    // Flips two bytes in the middle of the stream so that inflating it fails.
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
    // Covers a damaged stream, a packed size that cuts the stream in half or reaches past the
    // file, a start past the end, a negative start, and a missing source. Every case must fail.
    for (const Case c :
         {Case{"corrupt stream", "corrupt", 0, size}, Case{"stream cut short", "good", 0, size / 2},
          Case{"past the end of the file", "good", 0, size + 1},
          Case{"position past the end", "good", size + 100, 10},
          Case{"negative position", "good", -5, 10}, Case{"missing source", "absent", 0, size}}) {
        auto result = ExtractEntry(dir.File(c.Source), dir.File("out"), true, c.Position,
                                   c.PackedSize, 200000);
        EXPECT_FALSE(result) << c.Name;
        // No target existed before, so nothing may be left behind after a failure.
        EXPECT_FALSE(std::filesystem::exists(dir.File("out"))) << c.Name;
    }
}

// A few KiB of deflated zeros may claim far more than an entry of its kind can need: such an entry
// is refused before anything is written, whatever its stream would yield. A plain entry counts
// only the bytes the file holds.
TEST(ExtractEntry, RefusesAnEntryLargerThanItsKindAllows) {
    test::TempDir dir;
    // 100000 zero bytes compress to a few hundred, which lets a small stream claim much more than
    // it holds.
    const Bytes zeros(100000, 0);
    const Bytes packed = Compress(zeros);
    test::WriteFile(dir.File("source"), test::Concat(test::PatternBytes(10, 3), packed));
    const auto packedSize = static_cast<std::int64_t>(packed.size());
    const struct {
        const char* Name;
        bool Compressed;
        std::int64_t Size;
        std::int64_t MaxSize;
        bool Extracted;
    } cases[] = {
        {"compressed, at the bound", true, 100000, 100000, true},
        {"compressed, above the bound", true, 100000, 99999, false},
        {"compressed, a claim above the bound", true, 0x7FFFFFFF, 200000, false},
        {"plain, at the bound", false, packedSize, packedSize, true},
        {"plain, above the bound", false, packedSize, packedSize - 1, false},
    };
    // A plain claim beyond the file is bounded by the file: its first chunk comes short, and the
    // copy ends without an error.
    EXPECT_TRUE(
        ExtractEntry(dir.File("source"), dir.File("out"), false, 10, 0, 0x7FFFFFFF, packedSize));
    // Compressed cases pass packedSize. Plain cases pass 0, and for them the bound is compared
    // with the bytes read from the file.
    for (const auto& c : cases) {
        const std::string old = "the previous file";
        // Fills the target with known text before each case, so a refused case can be checked as
        // untouched.
        test::WriteFile(dir.File("out"), Bytes(old.begin(), old.end()));
        auto result = ExtractEntry(dir.File("source"), dir.File("out"), c.Compressed, 10,
                                   c.Compressed ? packedSize : 0, c.Size, c.MaxSize);
        EXPECT_EQ(static_cast<bool>(result), c.Extracted) << c.Name;
        const Bytes out = test::ReadFile(dir.File("out"));
        if (c.Extracted) {
            // Inflating gives the zeros back, while a plain copy gives the packed bytes unchanged.
            EXPECT_EQ(out, c.Compressed ? zeros : packed) << c.Name;
        } else {
            EXPECT_EQ(out, Bytes(old.begin(), old.end())) << c.Name << ": untouched";
            // The refusal's detail must state the bound in MiB.
            EXPECT_NE(result.Error().Detail.find("MiB"), std::string::npos) << c.Name;
        }
    }
}

// What stays free on the target's file system whatever the entries claim.
TEST(ExtractEntry, KeepsAReserveOfFreeSpace) {
    constexpr std::int64_t MiB = 1 << 20;
    constexpr std::int64_t GiB = std::int64_t{1} << 30;
    // The reserve is a twentieth of the total size, kept between 64 MiB and 1 GiB. A twentieth of
    // 512 MiB is 25.6 MiB, so it rises to 64 MiB, and a twentieth of 4000 GiB is 200 GiB, so it
    // falls to 1 GiB.
    EXPECT_EQ(FreeSpaceReserve(512 * MiB), 64 * MiB) << "at least 64 MiB";
    EXPECT_EQ(FreeSpaceReserve(8 * GiB), 8 * GiB / 20) << "a twentieth";
    EXPECT_EQ(FreeSpaceReserve(4000 * GiB), GiB) << "at most 1 GiB";
    // The expected results all follow the rule Fits when Available - Bytes is at least the
    // reserve. Row 1: 164 - 100 = 64 MiB, exactly the reserve for 512 MiB, and one byte more
    // fails. Row 3: the reserve for 100 GiB is capped at 1 GiB and 2 - 1 leaves 1 GiB. Row 5: the
    // 64 MiB reserve is more than the 10 MiB free, so even one byte fails.
    const struct {
        std::int64_t Bytes, Available, Total;
        bool Fits;
    } cases[] = {
        {100 * MiB, 164 * MiB, 512 * MiB, true}, {100 * MiB + 1, 164 * MiB, 512 * MiB, false},
        {GiB, 2 * GiB, 100 * GiB, true},         {GiB + 1, 2 * GiB, 100 * GiB, false},
        {1, 10 * MiB, 20 * MiB, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeavesReserve(c.Bytes, c.Available, c.Total), c.Fits)
            << c.Bytes << " of " << c.Available << " free of " << c.Total;
    }
}

TEST(ExtractEntry, UnwritableTargetIsAnError) {
    test::TempDir dir;
    test::WriteFile(dir.File("source"), test::PatternBytes(100, 1));
    // The target's parent folder does not exist, so the target cannot be created.
    EXPECT_FALSE(
        ExtractEntry(dir.File("source"), dir.File("no/such/folder/out"), false, 0, 0, 100));
}

// zlib's stream of count bytes of zeros, at zlib's default level.
Bytes DeflatedZeros(std::int64_t count) {
    return test::DeflateWithZeros({}, count, Z_DEFAULT_COMPRESSION);
}

// A stop asked for from another thread (an extraction on a worker, ended with its run) ends the
// writing of a large entry part-way, plain or compressed, and leaves no target behind; a stop
// asked for before the start writes nothing.
TEST(ExtractEntry, AStopEndsTheExtractionAndRemovesTheTarget) {
    test::TempDir dir;
    // 128 MiB is large enough for the stopper thread to see the writing begin before it ends.
    constexpr std::int64_t size = std::int64_t{128} << 20;
    const std::string plain = dir.File("plain");
    test::WriteFile(plain, {});
    // Makes the plain source 128 MiB of zeros by resizing an empty file, without writing them.
    std::filesystem::resize_file(plain, size);
    const std::string packed = dir.File("packed");
    const Bytes deflated = DeflatedZeros(size);
    test::WriteFile(packed, deflated);
    const auto packedSize = static_cast<std::int64_t>(deflated.size());
    const std::string target = dir.File("target");
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        const std::string& source = compressed ? packed : plain;
        std::stop_source early;
        // The stop is asked for before the call starts.
        early.request_stop();
        EXPECT_FALSE(
            ExtractEntry(source, target, compressed, 0, packedSize, size, size, early.get_token()));
        EXPECT_FALSE(std::filesystem::exists(target));

        std::stop_source stop;
        std::atomic<bool> returned = false;
        // Waits until the target holds bytes, treating an error from file_size (such as a missing
        // file) as not started yet, or until the extraction has returned.
        std::thread stopper([&] {
            std::error_code ignored;
            while (!returned && (std::filesystem::file_size(target, ignored) == 0 || ignored)) {
                std::this_thread::yield();
            }
            stop.request_stop();  // once the writing is under way
        });
        const auto extracted =
            ExtractEntry(source, target, compressed, 0, packedSize, size, size, stop.get_token());
        // Releases the stopper if the extraction returned before the target ever grew, so that
        // join cannot block forever.
        returned = true;
        stopper.join();
        ASSERT_FALSE(extracted);
        // A stop is reported with this exact detail.
        EXPECT_EQ(extracted.Error().Detail, "the extraction was stopped");
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

}  // namespace
}  // namespace glimmer
