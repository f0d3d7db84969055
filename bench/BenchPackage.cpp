// Benchmarks of the package reader and of entry extraction.
//
// ReadPackage10000Items reads a whole package (trailer, texts and the three tables) of 10,000
// tiny items: what a large show costs the runtime at start before anything is shown.
//
// The two inflate benchmarks work on the same zlib stream: about 100 MB of photo-like 24-bit
// pixel rows compressed once by compress2 at the default level. InflateInMemory is zlib alone
// (uncompress into a buffer made once); ExtractCompressedEntry is the package path (ExtractEntry:
// read the stream from the package file, inflate, write the target file). Their bytes per second
// side by side show what extraction adds to the inflating itself.
//
// The packages are written to the run's private temporary folder, which is removed at exit.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "package/ExtractEntry.h"
#include "package/PackageReader.h"
#include "package/PackageWriter.h"
#include "package/TempFolder.h"

namespace {

using namespace glimmer;

constexpr int ManyItems = 10000;

// 5000 x 6667 pixels of 3 bytes: 100,005,000 bytes.
constexpr int PhotoWidth = 5000;
constexpr int PhotoHeight = 6667;

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The path of a package of ManyItems small items, each with a caption; empty when it cannot be
// made.
const std::string& ManyItemsPackage() {
    static const std::string path = []() -> std::string {
        PackageContent content;
        content.Header = DefaultOptionsHeader();
        content.Texts.Title = "Many items";
        for (int i = 0; i < ManyItems; ++i) {
            ItemInput item;
            item.Record.Ext = ".jpg";
            item.Record.Caption = "Item " + std::to_string(i);
            item.Source = EntrySource::FromText("item " + std::to_string(i));
            content.Items.push_back(std::move(item));
        }
        const auto bytes = BuildPackageBytes(content);
        const std::string folder = GetTempFolder();
        const std::string file = folder + "many-items.pkg";
        if (!bytes || folder.empty() || !WriteFile(file, *bytes)) {
            return {};
        }
        return file;
    }();
    return path;
}

// A smooth picture (sums of slow waves along each axis) with mild noise of -1..1 per byte, as
// 24-bit rows. Like a photograph, it leaves deflate few long matches, so inflating it is mostly
// literals: about 1.4 : 1, and an inflate pace of the order of 150-200 MB/s.
std::vector<std::uint8_t> PhotoLikePixels() {
    std::vector<float> across(PhotoWidth * 3);
    std::vector<float> down(PhotoHeight * 3);
    for (int x = 0; x < PhotoWidth; ++x) {
        const auto fx = static_cast<float>(x);
        for (int c = 0; c < 3; ++c) {
            const auto channel = static_cast<float>(c);
            across[x * 3 + c] = 50.0f * std::sin(fx * 0.0021f * (channel + 1.0f) + channel) +
                                15.0f * std::sin(fx * 0.013f + 2.0f * channel);
        }
    }
    for (int y = 0; y < PhotoHeight; ++y) {
        const auto fy = static_cast<float>(y);
        for (int c = 0; c < 3; ++c) {
            const auto channel = static_cast<float>(c);
            down[y * 3 + c] = 45.0f * std::cos(fy * 0.0017f * (channel + 2.0f)) +
                              12.0f * std::sin(fy * 0.009f * (channel + 1.0f));
        }
    }
    std::vector<std::uint8_t> pixels(std::size_t{PhotoWidth} * PhotoHeight * 3);
    std::uint32_t noise = 12345;
    std::size_t i = 0;
    for (int y = 0; y < PhotoHeight; ++y) {
        for (int x = 0; x < PhotoWidth * 3; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int jitter = static_cast<int>((noise >> 16) % 3) - 1;
            const int value = static_cast<int>(128.0f + across[x] + down[y * 3 + x % 3]) + jitter;
            pixels[i++] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
        }
    }
    return pixels;
}

struct PhotoPackage {
    std::string Path;                  // empty when it could not be made
    std::vector<std::uint8_t> Stream;  // the compressed pixels
    std::int64_t Size = 0;             // of the pixels
    uLong Checksum = 0;                // crc32 of the pixels
    EntryLocation Entry;
};

// The package writer compresses entries itself; to store the compress2 stream as it is, the item
// goes in plain and its record is then rewritten to say compressed.
bool WritePhotoPackage(PhotoPackage& photo) {
    PackageContent content;
    content.Header = DefaultOptionsHeader();
    ItemInput item;
    item.Record.Ext = ".bmp";
    item.Source = EntrySource::FromBytes(photo.Stream);
    content.Items.push_back(std::move(item));
    std::ofstream out(photo.Path, std::ios::binary | std::ios::trunc);
    if (!WritePackage(out, content) || !out.flush()) {
        return false;
    }
    out.close();
    auto package = ReadPackage(photo.Path, ReadScope::Everything);
    if (!package || package->Items.size() != 1) {
        return false;
    }
    ItemRecord record = package->Items[0];
    record.PackedSize = static_cast<std::int32_t>(photo.Stream.size());
    record.Size = static_cast<std::int32_t>(photo.Size);
    const ItemBytes bytes = EncodeItem(record);
    std::fstream patch(photo.Path, std::ios::binary | std::ios::in | std::ios::out);
    patch.seekp(package->ItemTableOffset());
    patch.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    if (!patch.flush()) {
        return false;
    }
    patch.close();
    package = ReadPackage(photo.Path, ReadScope::Everything);
    if (!package || package->Items.size() != 1) {
        return false;
    }
    photo.Entry = package->ItemEntry(package->Items[0]);
    return photo.Entry.Compressed && photo.Entry.Size == photo.Size;
}

const PhotoPackage& Photo() {
    static const PhotoPackage photo = [] {
        PhotoPackage made;
        std::vector<std::uint8_t> pixels = PhotoLikePixels();
        made.Size = static_cast<std::int64_t>(pixels.size());
        made.Checksum =
            crc32(crc32(0, nullptr, 0), pixels.data(), static_cast<uInt>(pixels.size()));
        uLongf packedSize = compressBound(static_cast<uLong>(pixels.size()));
        made.Stream.resize(packedSize);
        if (compress2(made.Stream.data(), &packedSize, pixels.data(),
                      static_cast<uLong>(pixels.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
            return made;
        }
        made.Stream.resize(packedSize);
        const std::string folder = GetTempFolder();
        made.Path = folder + "photo.pkg";
        if (folder.empty() || !WritePhotoPackage(made)) {
            made.Path.clear();
        }
        return made;
    }();
    return photo;
}

// crc32 of a whole file, or nothing when it cannot be read.
std::optional<uLong> FileChecksum(const std::string& path, std::int64_t& size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<char> chunk(1 << 20);
    uLong checksum = crc32(0, nullptr, 0);
    size = 0;
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        checksum = crc32(checksum, reinterpret_cast<const Bytef*>(chunk.data()),
                         static_cast<uInt>(in.gcount()));
        size += in.gcount();
    }
    return checksum;
}

void ReadPackage10000Items(benchmark::State& state) {
    const std::string& path = ManyItemsPackage();
    if (path.empty()) {
        state.SkipWithError("cannot make the package");
        return;
    }
    for (auto _ : state) {
        auto package = ReadPackage(path, ReadScope::Everything);
        if (!package || package->Items.size() != ManyItems) {
            state.SkipWithError("the package does not read");
            return;
        }
        benchmark::DoNotOptimize(package->Items.data());
    }
    state.SetItemsProcessed(state.iterations() * ManyItems);
}

void InflateInMemory(benchmark::State& state) {
    const PhotoPackage& photo = Photo();
    if (photo.Path.empty()) {
        state.SkipWithError("cannot make the photo package");
        return;
    }
    // Made and touched once, so that page faults of a fresh buffer are not timed.
    std::vector<std::uint8_t> output(static_cast<std::size_t>(photo.Size), 0);
    for (auto _ : state) {
        uLongf produced = static_cast<uLongf>(output.size());
        if (uncompress(output.data(), &produced, photo.Stream.data(),
                       static_cast<uLong>(photo.Stream.size())) != Z_OK ||
            static_cast<std::int64_t>(produced) != photo.Size) {
            state.SkipWithError("the stream does not inflate");
            return;
        }
        benchmark::DoNotOptimize(output.data());
    }
    if (crc32(crc32(0, nullptr, 0), output.data(), static_cast<uInt>(output.size())) !=
        photo.Checksum) {
        state.SkipWithError("inflated bytes differ from the pixels");
    }
    state.SetBytesProcessed(state.iterations() * photo.Size);
}

void ExtractCompressedEntry(benchmark::State& state) {
    const PhotoPackage& photo = Photo();
    if (photo.Path.empty()) {
        state.SkipWithError("cannot make the photo package");
        return;
    }
    const std::string target = GetTempFolder() + "SSIMG.bmp";
    for (auto _ : state) {
        if (auto result = ExtractEntry(photo.Path, target, photo.Entry); !result) {
            state.SkipWithError(result.Error().Detail.c_str());
            return;
        }
    }
    std::int64_t written = 0;
    if (FileChecksum(target, written) != photo.Checksum || written != photo.Size) {
        state.SkipWithError("extracted file differs from the pixels");
    }
    state.SetBytesProcessed(state.iterations() * photo.Size);
}

}  // namespace

BENCHMARK(ReadPackage10000Items)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// One run each per repetition, and more repetitions, so that interleaving pairs them closely.
BENCHMARK(InflateInMemory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(ExtractCompressedEntry)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Repetitions of different benchmarks run interleaved in random order by default, so that the
// baseline and the extraction see the same load on a shared machine and their ratio holds.
// A later --benchmark_enable_random_interleaving=false on the command line still wins.
int main(int argc, char** argv) {
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, interleave.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
