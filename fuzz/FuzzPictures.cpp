// libFuzzer target: the picture loader on untrusted picture files.
//
// Each input is one picture file behind two bytes: the first picks the extension (and so the
// decoder, as an item's extension does in a package), the second the reduction of a JPEG decode.
// The file goes through what LoadImage does with an item's file: PictureSource::Open, then
// Decode, so JPEGs go through the scaled libjpeg decode, bitmaps, icons, GIFs, PNGs and TIFFs
// through Qt's readers, and metafiles through the child process that decodes them under limits.
//
// The checks are the loader's promises: a decoded picture is opaque 32-bit, of the size Open
// reported (reduced as DecodedSize says), within MaxPictureBytes. A metafile child that ends on
// a signal other than the limits' is counted and reported at exit: the libraries' faults stay in
// the child by design, but they are findings worth knowing. FUZZ_PICTURES_VERBOSE in the
// environment prints each input's outcome (to check seeds).
#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "gfx/Metafile.h"
#include "gfx/PictureLoader.h"
#include "package/TempFolder.h"

namespace {

using namespace glimmer;
using fuzz::Fatal;
using fuzz::WriteInput;

constexpr std::array<std::string_view, 9> Extensions = {".bmp", ".rle", ".ico", ".wmf", ".emf",
                                                        ".jpg", ".gif", ".png", ".tif"};

// The harness's own state for the whole run.
struct Harness {
    QGuiApplication* Application = nullptr;  // lives until the process ends
    std::string Folder;
    std::map<std::string, int> ChildEnds;  // abnormal ends of the metafile child, by text
    bool Verbose = false;                  // FUZZ_PICTURES_VERBOSE: each input's outcome

    ~Harness() {
        for (const auto& [text, count] : ChildEnds) {
            std::fprintf(stderr, "fuzz-pictures: metafile child: %s: %d\n", text.c_str(), count);
        }
    }
};

Harness* State = nullptr;

void CheckPicture(const PictureSource& source, const QImage& picture, int reduction) {
    if (picture.format() != QImage::Format_RGB32) {
        Fatal("a decoded picture is not opaque 32-bit", std::to_string(picture.format()));
    }
    if (picture.size() != source.DecodedSize(reduction)) {
        Fatal("a decoded picture's size is not the size Open reported",
              std::to_string(picture.width()) + " x " + std::to_string(picture.height()));
    }
    if (picture.sizeInBytes() > MaxPictureBytes) {
        Fatal("a decoded picture is larger than the bound", std::to_string(picture.sizeInBytes()));
    }
}

}  // namespace

// libFuzzer calls this before it reads its own flags: the first call of this program.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    AnswerAsMetafileHelperIfAsked(*argc, *argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static Harness harness;
    harness.Application = new QGuiApplication(*argc, *argv);
    harness.Folder = GetTempFolder();
    if (harness.Folder.empty()) {
        Fatal("cannot make the temporary folder", "");
    }
    harness.Verbose = std::getenv("FUZZ_PICTURES_VERBOSE") != nullptr;
    State = &harness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::string_view extension = Extensions[data[0] % Extensions.size()];
    const int reduction = 1 << (data[1] % 4);
    const std::string path = State->Folder + "input" + std::string(extension);
    WriteInput(path, data + 2, size - 2);
    auto source = PictureSource::Open(path, extension);
    if (State->Verbose) {
        std::fprintf(stderr, "fuzz-pictures: %s: %s\n", std::string(extension).c_str(),
                     source ? "opened" : source.Error().Detail.c_str());
    }
    if (!source) {
        const std::string& detail = source.Error().Detail;
        if (detail.find("ended on signal") != std::string::npos ||
            detail.find("decoder failed") != std::string::npos) {
            ++State->ChildEnds[detail];
        }
        return 0;
    }
    auto picture = source->Decode(reduction);
    if (State->Verbose) {
        std::fprintf(
            stderr, "fuzz-pictures: %s: %s\n", std::string(extension).c_str(),
            picture ? (std::to_string(picture->width()) + " x " + std::to_string(picture->height()))
                          .c_str()
                    : picture.Error().Detail.c_str());
    }
    if (picture) {
        CheckPicture(*source, *picture, reduction);
    }
    return 0;
}
