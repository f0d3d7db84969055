// libFuzzer target: the package reader and entry extraction on untrusted files.
//
// The reader and the extraction work on files, as the runtime does, so each input is written to a
// file in the run's private temporary folder first. When the input reads as a package, every
// entry the runtime could extract is extracted, and the result is checked against the promises of
// ExtractEntry: the file it leaves is never longer than the entry's Size, and a compressed entry
// that fails leaves no file behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "core/Random.h"
#include "package/ExtractEntry.h"
#include "package/PackageReader.h"
#include "package/TempFolder.h"

namespace {

using namespace glimmer;
using fuzz::Fatal;
using fuzz::WriteInput;

// Inflating a few KiB can claim up to a thousand times as much output; entries that claim more
// than this are skipped so that the run spends its time on inputs rather than on writing files.
constexpr std::int64_t MaxEntrySize = std::int64_t{64} << 20;

const std::string& Folder() {
    static const std::string folder = [] {
        std::string path = GetTempFolder();
        if (path.empty()) {
            Fatal("cannot make the temporary folder", "");
        }
        return path;
    }();
    return folder;
}

// The target's size, or -1 when there is no target file.
std::int64_t TargetSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

void ExtractChecked(const std::string& packagePath, const EntryLocation& entry) {
    if (entry.Size > MaxEntrySize) {
        return;
    }
    const std::string target = Folder() + "entry";
    const auto result = ExtractEntry(packagePath, target, entry);
    const std::int64_t written = TargetSize(target);
    if (written > std::max<std::int64_t>(entry.Size, 0)) {
        Fatal("extraction wrote more than the entry's Size", std::to_string(written));
    }
    if (!result && entry.Compressed && written >= 0) {
        Fatal("a failed compressed extraction left its target", result.Error().Detail);
    }
    ::unlink(target.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = Folder() + "input.pkg";
    WriteInput(path, data, size);

    auto package = ReadPackage(path, ReadScope::Everything);
    if (!package) {
        return 0;
    }
    for (const ItemRecord& item : package->Items) {
        ExtractChecked(path, package->ItemEntry(item));
    }
    for (const MaskRecord& mask : package->Masks) {
        ExtractChecked(path, package->MaskEntry(mask));
    }
    for (const SoundRecord& sound : package->Sounds) {
        ExtractChecked(path, package->SoundEntry(sound));
    }
    // The runtime extracts these two only when the header says they are there.
    if (package->Header.BackgroundPackedSize != 0) {
        ExtractChecked(path, package->BackgroundEntry());
    }
    if (package->Header.PreviewSize > 0) {
        ExtractChecked(path, package->PreviewEntry());
    }
    // The runtime never reads the banner's bytes, but glimmer-pack extract writes them out.
    if (package->Header.BannerSize > 0) {
        ExtractChecked(path, package->BannerEntry());
    }

    const std::size_t soundRecords = package->Sounds.size();
    RandomGenerator random;
    random.Seed(static_cast<std::uint32_t>(size));
    ReduceToOneRandomSound(*package, random);
    if (package->Sounds.size() != soundRecords ||
        static_cast<std::size_t>(std::max(package->Header.SoundCount, 0)) > soundRecords) {
        Fatal("reducing the playlist broke the sound table", "");
    }
    return 0;
}
