// Damaged packages: every one must end in a read error, never a crash, a hang or a huge
// allocation. The sanitizer build runs these too.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "package/PackageReader.h"
#include "support/SamplePackage.h"

namespace glimmer {
namespace {

using test::Bytes;

Bytes ValidPackage() {
    // Appends the sample package to the fake runtime bytes, so the package sits at the end of the
    // file after the runtime.
    auto bytes = BuildPackageBytes(test::SamplePackageContent());
    EXPECT_TRUE(bytes);
    return test::Concat(test::FakeRuntime(), *bytes);
}

// Writes value little-endian over four bytes that already exist. It never grows the buffer, so
// offset + 4 must lie inside it. For example, -200 is 0xFFFFFF38 and is written as 38 FF FF FF.
void PutI32(Bytes& bytes, std::size_t offset, std::int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
}

// Every call writes to the same file in dir, replacing what an earlier call wrote, and reports
// whether a full read of it succeeds.
bool Reads(const test::TempDir& dir, const Bytes& bytes) {
    const std::string path = dir.File("damaged");
    test::WriteFile(path, bytes);
    return ReadPackage(path, ReadScope::Everything).HasValue();
}

// One header field to overwrite, with the value to put there.
struct HeaderDamage {
    const char* Name;
    int Offset;  // from the start of the header
    std::int32_t Value;
};

// Lets gtest print a parameter by its name instead of as raw bytes.
void PrintTo(const HeaderDamage& row, std::ostream* out) {
    *out << row.Name;
}

class DamagedHeader : public testing::TestWithParam<HeaderDamage> {};

TEST_P(DamagedHeader, FailsToRead) {
    test::TempDir dir;
    Bytes bytes = ValidPackage();
    // The undamaged bytes must read first, so a failure afterwards can only come from the damage.
    ASSERT_TRUE(Reads(dir, bytes));
    // The header starts TrailerSize bytes before the end of the file, and Offset counts from that
    // point.
    PutI32(bytes, bytes.size() - TrailerSize + GetParam().Offset, GetParam().Value);
    EXPECT_FALSE(Reads(dir, bytes));
}

// Each value is negative, reaches past the file, or is so large that trusting it would mean a huge
// read or allocation. Offsets 8, 12 and 16 hold the item, sound and mask counts.
INSTANTIATE_TEST_SUITE_P(Fields, DamagedHeader,
                         testing::Values(HeaderDamage{"PackageSizeBeyondFile", 0, 1 << 20},
                                         HeaderDamage{"PackageSizeNegative", 0, -200},
                                         HeaderDamage{"PackageSizeHuge", 0, INT_MAX},
                                         HeaderDamage{"ItemCountNegative", 8, -1},
                                         HeaderDamage{"ItemCountHuge", 8, INT_MAX},
                                         HeaderDamage{"SoundCountHuge", 12, 50000000},
                                         HeaderDamage{"SoundCountNegative", 12, INT_MIN},
                                         HeaderDamage{"MaskCountHuge", 16, INT_MAX},
                                         HeaderDamage{"MaskCountPastEnd", 16, 1000},
                                         HeaderDamage{"EntryDataSizeHuge", 60, INT_MAX},
                                         HeaderDamage{"EntryDataSizeMostNegative", 60, INT_MIN},
                                         HeaderDamage{"PreviewSizeHuge", 44, INT_MAX - 10},
                                         HeaderDamage{"ItemTableSizeNegative", 28, -100000},
                                         HeaderDamage{"SoundSectionSizeHuge", 48, INT_MAX},
                                         HeaderDamage{"BannerSizeMostNegative", 56, INT_MIN}),
                         [](const testing::TestParamInfo<HeaderDamage>& row) {
                             // The row name becomes the test's name, for example
                             // Fields/DamagedHeader.FailsToRead/PackageSizeHuge.
                             return row.param.Name;
                         });

TEST(DamagedPackage, MarkMustMatchExactly) {
    test::TempDir dir;
    Bytes bytes = ValidPackage();
    // Writes over a byte of the mark that closes the file. A mark that differs in any byte must be
    // refused.
    bytes[bytes.size() - 10] = 'g';  // "glimmerbox"
    EXPECT_FALSE(Reads(dir, bytes));
}

TEST(DamagedPackage, BareRuntimeAndTinyFilesFail) {
    test::TempDir dir;
    // A file holding only runtime bytes, an empty file, and a file holding only the mark. The
    // reader must not assume that a header comes before the mark.
    EXPECT_FALSE(Reads(dir, test::FakeRuntime()));
    EXPECT_FALSE(Reads(dir, {}));
    Bytes justTheMark(PackageMark.begin(), PackageMark.end());
    EXPECT_FALSE(Reads(dir, justTheMark));
}

TEST(DamagedPackage, TextLengthRunningPastTheEndFails) {
    test::TempDir dir;
    Bytes bytes = ValidPackage();
    const std::string path = dir.File("valid");
    test::WriteFile(path, bytes);
    auto package = ReadPackage(path, ReadScope::Everything);
    ASSERT_TRUE(package);
    // The last text (Effect) ends where the trailer begins, and its two-byte length sits just
    // before it. Writing 0xFFFF claims 65535 bytes, which is far more than the bytes left.
    const auto lastText = bytes.size() - TrailerSize - 2 - package->ExtraData.Effect.size();
    bytes[lastText] = 0xFF;
    bytes[lastText + 1] = 0xFF;
    EXPECT_FALSE(Reads(dir, bytes));
}

// Every kind of section, each small, so that every cut can be tried.
Bytes SmallPackage() {
    // Shrinks every item to 40 bytes and keeps only two sounds, so the file stays small enough to
    // try every cut length.
    PackageContent content = test::SamplePackageContent();
    for (auto& item : content.Items) {
        item.Source = EntrySource::FromBytes(test::PatternBytes(40, 3, true));
    }
    content.Sounds.resize(2);
    auto bytes = BuildPackageBytes(content);
    EXPECT_TRUE(bytes);
    return test::Concat(test::FakeRuntime(), *bytes);
}

TEST(DamagedPackage, EveryTruncationFails) {
    test::TempDir dir;
    const Bytes bytes = SmallPackage();
    // What remains after the runtime is the package, so bytes.size() - packageSize is the
    // runtime's length.
    const std::size_t packageSize = bytes.size() - test::FakeRuntime().size();
    const std::string path = dir.File("cut");
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        // Cut from the end: the mark goes. (Cuts into the runtime before it add nothing.)
        if (length < bytes.size() - packageSize - 1 && length > TrailerSize) {
            continue;
        }
        // A tail cut keeps the first length bytes.
        test::WriteFile(path, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length)));
        ASSERT_FALSE(ReadPackage(path, ReadScope::Everything)) << "tail cut to " << length;
        // Cut into the package from the start: its start now lies before the file's.
        if (length < packageSize) {
            // A head cut keeps the last length bytes. Because this is fewer than the whole
            // package, the mark and header survive, but the package size they state reaches back
            // before the start of the file.
            test::WriteFile(path, Bytes(bytes.end() - static_cast<long>(length), bytes.end()));
            ASSERT_FALSE(ReadPackage(path, ReadScope::Everything)) << "head cut to " << length;
        }
    }
}

TEST(DamagedPackage, MissingFileFails) {
    test::TempDir dir;
    const std::string absent = dir.File("absent");
    auto package = ReadPackage(absent, ReadScope::Everything);
    ASSERT_FALSE(package);
    // The error detail for a missing file is "cannot open ", then the path, then the strerror text
    // for ENOENT.
    EXPECT_EQ(package.Error().Detail, "cannot open " + absent + ": " + std::strerror(ENOENT));
    // A folder in place of a file must fail as well, even at the narrower TrailerAndTexts scope.
    EXPECT_FALSE(ReadPackage(dir.Path().string(), ReadScope::TrailerAndTexts));
}

}  // namespace
}  // namespace glimmer
