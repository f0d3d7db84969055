#include "gfx/JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "gfx/AreaShrink.h"

namespace glimmer {

namespace {

struct ErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

extern "C" void LeaveOnError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->Message);
    std::longjmp(manager->Jump, 1);
}

// A progressive picture may repeat its scans without end, and each scan costs a pass over the
// whole picture: a file of a few thousand scans keeps the decoder busy for minutes. libjpeg
// calls the progress monitor at least once per scan while it reads the input, which is where
// libjpeg-turbo advises stopping such a file.
extern "C" void StopAfterTooManyScans(j_common_ptr info) {
    if (info->is_decompressor == 0) {
        return;
    }
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number <= MaxJpegScans) {
        return;
    }
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(manager->Message, sizeof manager->Message, "more than %d scans", MaxJpegScans);
    std::longjmp(manager->Jump, 1);
}

// Warnings about corrupt data are not errors: a damaged picture shows what could be decoded.
extern "C" void IgnoreMessage(j_common_ptr) {}

// The decoder and its file; freed on every way out.
struct Session {
    jpeg_decompress_struct Info{};
    ErrorManager Error{};
    jpeg_progress_mgr Progress{};
    std::FILE* File = nullptr;
    bool Created = false;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (Created) {
            jpeg_destroy_decompress(&Info);
        }
        if (File != nullptr) {
            std::fclose(File);
        }
    }
};

// The phases below call libjpeg between setjmp and a possible longjmp; they hold no object with
// a destructor, so leaving them by longjmp is well defined.

bool ReadHeader(Session& s, unsigned int scaleNum, unsigned int scaleDenom) {
    if (setjmp(s.Error.Jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&s.Info);
    s.Created = true;
    s.Progress.progress_monitor = StopAfterTooManyScans;
    s.Info.progress = &s.Progress;
    // Bounds what libjpeg itself may allocate (progressive pictures keep all coefficients).
    s.Info.mem->max_memory_to_use = 768L * 1024 * 1024;
    jpeg_stdio_src(&s.Info, s.File);
    jpeg_read_header(&s.Info, TRUE);
    if (s.Info.jpeg_color_space == JCS_CMYK || s.Info.jpeg_color_space == JCS_YCCK) {
        s.Info.out_color_space = JCS_CMYK;
    } else {
        s.Info.out_color_space = JCS_EXT_BGRX;
    }
    s.Info.scale_num = scaleNum;
    s.Info.scale_denom = scaleDenom;
    jpeg_calc_output_dimensions(&s.Info);
    return true;
}

// Changes the scale of the decode whose header has been read.
bool SetScale(Session& s, unsigned int scaleNum, unsigned int scaleDenom) {
    if (setjmp(s.Error.Jump) != 0) {
        return false;
    }
    s.Info.scale_num = scaleNum;
    s.Info.scale_denom = scaleDenom;
    jpeg_calc_output_dimensions(&s.Info);
    return true;
}

// CMYK JPEGs are stored inverted (the Adobe convention that every writer follows).
void CmykToRgb(const unsigned char* cmyk, QRgb* out, JDIMENSION width) {
    for (JDIMENSION x = 0; x < width; ++x) {
        const unsigned char* in = cmyk + 4 * x;
        const unsigned int k = in[3];
        out[x] = qRgb(static_cast<int>(in[0] * k / 255), static_cast<int>(in[1] * k / 255),
                      static_cast<int>(in[2] * k / 255));
    }
}

bool Decompress(Session& s, unsigned char* pixels, std::ptrdiff_t bytesPerLine,
                unsigned char* cmykRow) {
    if (setjmp(s.Error.Jump) != 0) {
        return false;
    }
    jpeg_start_decompress(&s.Info);
    while (s.Info.output_scanline < s.Info.output_height) {
        unsigned char* row = pixels + bytesPerLine * s.Info.output_scanline;
        if (cmykRow == nullptr) {
            JSAMPROW rows[1] = {row};
            jpeg_read_scanlines(&s.Info, rows, 1);
            continue;
        }
        JSAMPROW rows[1] = {cmykRow};
        jpeg_read_scanlines(&s.Info, rows, 1);
        CmykToRgb(cmykRow, reinterpret_cast<QRgb*>(row), s.Info.output_width);
    }
    jpeg_finish_decompress(&s.Info);
    return true;
}

// Decodes row after row into row (cmykRow first for a CMYK picture) and hands each to shrinker.
bool DecompressShrinking(Session& s, unsigned char* row, unsigned char* cmykRow,
                         AreaShrinker& shrinker) {
    if (setjmp(s.Error.Jump) != 0) {
        return false;
    }
    jpeg_start_decompress(&s.Info);
    while (s.Info.output_scanline < s.Info.output_height) {
        JSAMPROW rows[1] = {cmykRow != nullptr ? cmykRow : row};
        jpeg_read_scanlines(&s.Info, rows, 1);
        if (cmykRow != nullptr) {
            CmykToRgb(cmykRow, reinterpret_cast<QRgb*>(row), s.Info.output_width);
        }
        shrinker.AddRow(reinterpret_cast<const QRgb*>(row));
    }
    jpeg_finish_decompress(&s.Info);
    return true;
}

// Starts the decode of a one-scan picture; oneScan tells whether it is one. Starting a
// progressive picture would read all of its scans, which is left to the decode itself.
bool StartOneScan(Session& s, bool& oneScan) {
    if (setjmp(s.Error.Jump) != 0) {
        return false;
    }
    oneScan = !jpeg_has_multiple_scans(&s.Info);
    if (oneScan) {
        jpeg_start_decompress(&s.Info);
    }
    return true;
}

// Follows the entropy-coded data of a scan, chunk by chunk, for the first marker that is not a
// restart: stuffed zeros and restarts belong to the data, the end of the picture ends it.
class ScanTail {
public:
    enum class Verdict { Going, Ends, OtherMarker };

    Verdict Feed(const unsigned char* data, std::size_t size) {
        const unsigned char* end = data + size;
        while (data < end) {
            if (!AfterFF) {
                const void* ff = std::memchr(data, 0xFF, static_cast<std::size_t>(end - data));
                if (ff == nullptr) {
                    return Verdict::Going;
                }
                data = static_cast<const unsigned char*>(ff) + 1;
                AfterFF = true;
                continue;
            }
            const unsigned char byte = *data++;
            if (byte == 0xFF) {
                continue;  // fill before a marker
            }
            AfterFF = false;
            if (byte == JPEG_EOI) {
                return Verdict::Ends;
            }
            if (byte != 0x00 && (byte < JPEG_RST0 || byte > JPEG_RST0 + 7)) {
                return Verdict::OtherMarker;
            }
        }
        return Verdict::Going;
    }

private:
    bool AfterFF = false;
};

// Whether nothing but the scan's data (with its restarts) follows the started scan up to the end
// of the picture, or of the file. Reads the rest of the file once, in large chunks.
bool OnlyScanDataFollows(Session& s) {
    ScanTail tail;
    auto verdict = tail.Feed(s.Info.src->next_input_byte, s.Info.src->bytes_in_buffer);
    std::vector<unsigned char> chunk(1 << 20);
    while (verdict == ScanTail::Verdict::Going) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), s.File);
        if (n == 0) {
            return std::ferror(s.File) == 0;  // a file that simply ends is read as ended
        }
        verdict = tail.Feed(chunk.data(), n);
    }
    return verdict == ScanTail::Verdict::Ends;
}

Expected<Ok, Error> CheckOutputSize(const Session& s, qint64 maxBytes) {
    const qint64 width = s.Info.output_width;
    const qint64 height = s.Info.output_height;
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
        width * height * 4 > maxBytes) {
        return Fail("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is too large");
    }
    return Ok{};
}

Expected<Ok, Error> OpenSession(Session& s, const std::string& path, int reduction) {
    s.File = std::fopen(path.c_str(), "rb");
    if (s.File == nullptr) {
        return Fail("cannot open the file");
    }
    s.Info.err = jpeg_std_error(&s.Error.Base);
    s.Error.Base.error_exit = LeaveOnError;
    s.Error.Base.output_message = IgnoreMessage;
    if (!ReadHeader(s, 1, static_cast<unsigned int>(reduction))) {
        return Fail(s.Error.Message);
    }
    return Ok{};
}

// The caller's picture when it has the size and format and no one else shares it (its pixels are
// written in place), else a new one; a null picture when memory is short.
QImage ReuseOrMakePicture(QImage reuse, QSize size) {
    if (reuse.size() == size && reuse.format() == QImage::Format_RGB32 && reuse.isDetached()) {
        return reuse;
    }
    reuse = QImage();
    return QImage(size, QImage::Format_RGB32);
}

}  // namespace

QSize JpegReducedSize(QSize natural, int reduction) {
    return QSize((natural.width() + reduction - 1) / reduction,
                 (natural.height() + reduction - 1) / reduction);
}

QSize JpegScaledSize(QSize natural, int eighths) {
    auto scaled = [eighths](int side) {
        return static_cast<int>((static_cast<qint64>(side) * eighths + 7) / 8);
    };
    return QSize(scaled(natural.width()), scaled(natural.height()));
}

Expected<QSize, Error> ReadJpegSize(const std::string& path) {
    Session s;
    TRY(OpenSession(s, path, 1));
    return QSize(static_cast<int>(s.Info.image_width), static_cast<int>(s.Info.image_height));
}

Expected<QImage, Error> DecodeJpeg(const std::string& path, int reduction, QImage reuse,
                                   qint64 maxBytes) {
    if (reduction != 1 && reduction != 2 && reduction != 4 && reduction != 8) {
        reduction = 1;
    }
    Session s;
    TRY(OpenSession(s, path, reduction));
    TRY(CheckOutputSize(s, maxBytes));
    const qint64 width = s.Info.output_width;
    const qint64 height = s.Info.output_height;
    const QSize size(static_cast<int>(width), static_cast<int>(height));
    QImage picture = ReuseOrMakePicture(std::move(reuse), size);
    if (picture.isNull()) {
        return Fail("out of memory");
    }
    std::vector<unsigned char> cmykRow;
    if (s.Info.out_color_space == JCS_CMYK) {
        cmykRow.resize(static_cast<std::size_t>(width) * 4);
    }
    if (!Decompress(s, picture.bits(), picture.bytesPerLine(),
                    cmykRow.empty() ? nullptr : cmykRow.data())) {
        return Fail(s.Error.Message);
    }
    return picture;
}

Expected<QImage, Error> DecodeJpegToSize(const std::string& path, QSize size, QImage reuse,
                                         qint64 maxBytes) {
    Session s;
    TRY(OpenSession(s, path, 1));
    const QSize natural(static_cast<int>(s.Info.image_width),
                        static_cast<int>(s.Info.image_height));
    size = size.boundedTo(natural).expandedTo(QSize(1, 1));
    // The fewest eighths whose decode still covers size: libjpeg scales in its inverse DCT,
    // which costs less than decoding more pixels, and the area averaging does the rest.
    unsigned int eighths = 8;
    while (eighths > 1) {
        const QSize smaller = JpegScaledSize(natural, static_cast<int>(eighths) - 1);
        if (smaller.width() < size.width() || smaller.height() < size.height()) {
            break;
        }
        --eighths;
    }
    if (!SetScale(s, eighths, 8)) {
        return Fail(s.Error.Message);
    }
    TRY(CheckOutputSize(s, maxBytes));
    const qint64 bytes = static_cast<qint64>(size.width()) * size.height() * 4;
    if (bytes > maxBytes) {
        return Fail("a picture of " + std::to_string(size.width()) + " x " +
                    std::to_string(size.height()) + " pixels is too large");
    }
    const QSize decoded(static_cast<int>(s.Info.output_width),
                        static_cast<int>(s.Info.output_height));
    // libjpeg may round a side up past what was asked for; never down below it.
    size = size.boundedTo(decoded);
    QImage picture = ReuseOrMakePicture(std::move(reuse), size);
    if (picture.isNull()) {
        return Fail("out of memory");
    }
    std::vector<unsigned char> row(static_cast<std::size_t>(decoded.width()) * 4);
    std::vector<unsigned char> cmykRow;
    if (s.Info.out_color_space == JCS_CMYK) {
        cmykRow.resize(row.size());
    }
    AreaShrinker shrinker(decoded, picture);
    if (!DecompressShrinking(s, row.data(), cmykRow.empty() ? nullptr : cmykRow.data(), shrinker)) {
        return Fail(s.Error.Message);
    }
    return picture;
}

Expected<Ok, Error> CheckJpeg(const std::string& path, int reduction, qint64 maxBytes) {
    {
        Session s;
        TRY(OpenSession(s, path, reduction));
        TRY(CheckOutputSize(s, maxBytes));
        bool oneScan = false;
        if (!StartOneScan(s, oneScan)) {
            return Fail(s.Error.Message);
        }
        if (oneScan && OnlyScanDataFollows(s)) {
            return Ok{};
        }
    }
    TRY(DecodeJpeg(path, reduction, {}, maxBytes));
    return Ok{};
}

}  // namespace glimmer
