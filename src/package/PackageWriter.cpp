#include "package/PackageWriter.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

namespace glimmer {

namespace {

constexpr std::size_t CopyChunk = 1024 * 1024;
constexpr std::int64_t MaxPackageBytes = std::numeric_limits<std::int32_t>::max();

Unexpected<WriteError> Fail(std::string detail) {
    return MakeUnexpected(WriteError{std::move(detail)});
}

std::string Describe(const EntrySource& source) {
    return source.File.empty() ? std::string("an in-memory entry") : source.File.string();
}

Expected<std::int64_t, WriteError> SourceSize(const EntrySource& source) {
    if (source.File.empty()) {
        return static_cast<std::int64_t>(source.Bytes.size());
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(source.File, error);
    if (error) {
        return Fail("cannot read " + source.File.string() + ": " + error.message());
    }
    return static_cast<std::int64_t>(size);
}

// Feeds an entry's bytes to a consumer chunk by chunk.
template <typename Consume>
Expected<std::int64_t, WriteError> ForEachChunk(const EntrySource& source, Consume consume) {
    if (source.File.empty()) {
        consume(source.Bytes.data(), source.Bytes.size());
        return static_cast<std::int64_t>(source.Bytes.size());
    }
    std::ifstream in(source.File, std::ios::binary);
    if (!in) {
        return Fail("cannot open " + source.File.string());
    }
    std::vector<std::uint8_t> buffer(CopyChunk);
    std::int64_t total = 0;
    while (in) {
        in.read(reinterpret_cast<char*>(buffer.data()),
                static_cast<std::streamsize>(buffer.size()));
        const auto n = static_cast<std::size_t>(in.gcount());
        if (n == 0) {
            break;
        }
        consume(buffer.data(), n);
        total += static_cast<std::int64_t>(n);
    }
    if (in.bad()) {
        return Fail("cannot read " + source.File.string());
    }
    return total;
}

// Tracks the bytes of entries written against their total for the progress callback.
struct ProgressState {
    const WriteProgress& Report;
    std::int64_t Total = 0;
    std::int64_t Done = 0;

    void Advance(std::size_t n) {
        Done += static_cast<std::int64_t>(n);
        if (Report) {
            Report(Done, Total);
        }
    }
};

// Deflates an entry into a consumer; returns the compressed length.
template <typename Emit>
Expected<std::int64_t, WriteError> Deflate(const EntrySource& source, Emit emit,
                                           ProgressState& progress) {
    z_stream stream{};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
        return Fail("cannot start zlib");
    }
    std::vector<unsigned char> output(CopyChunk);
    std::int64_t packed = 0;
    auto pump = [&](const std::uint8_t* data, std::size_t count, int flush) {
        stream.next_in = const_cast<std::uint8_t*>(data);
        stream.avail_in = static_cast<uInt>(count);
        do {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            deflate(&stream, flush);
            const std::size_t produced = output.size() - stream.avail_out;
            emit(output.data(), produced);
            packed += static_cast<std::int64_t>(produced);
        } while (stream.avail_out == 0);
    };
    auto read = ForEachChunk(source, [&](const std::uint8_t* data, std::size_t count) {
        pump(data, count, Z_NO_FLUSH);
        progress.Advance(count);
    });
    if (read) {
        pump(nullptr, 0, Z_FINISH);
    }
    deflateEnd(&stream);
    if (!read) {
        return MakeUnexpected(read.Error());
    }
    return packed;
}

struct Written {
    std::int64_t Size = 0;        // the entry's own length
    std::int64_t PackedSize = 0;  // stored length when compressed, else 0
    std::int64_t Stored = 0;      // bytes the entry takes in the package
};

Expected<Written, WriteError> WriteEntry(std::ostream& out, const EntrySource& source,
                                         bool compress, ProgressState& progress) {
    auto emit = [&](const void* data, std::size_t count) {
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(count));
    };
    Written result;
    if (compress) {
        auto packed = Deflate(source, emit, progress);
        if (!packed) {
            return MakeUnexpected(packed.Error());
        }
        auto size = SourceSize(source);
        result = {size ? *size : 0, *packed, *packed};
    } else {
        auto size = ForEachChunk(source, [&](const std::uint8_t* data, std::size_t count) {
            emit(data, count);
            progress.Advance(count);
        });
        if (!size) {
            return MakeUnexpected(size.Error());
        }
        result = {*size, 0, *size};
    }
    if (!out) {
        return Fail("cannot write the package");
    }
    if (result.Size > MaxPackageBytes) {
        return Fail(Describe(source) + " is larger than a package can hold");
    }
    return result;
}

Expected<Ok, WriteError> CheckText(std::string_view what, const std::string& text,
                                   std::size_t limit) {
    if (text.size() > limit) {
        return Fail(std::string(what) + " is longer than " + std::to_string(limit) + " bytes");
    }
    return Ok{};
}

Expected<Ok, WriteError> CheckContent(const PackageContent& content) {
    const auto fields = content.Texts.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (auto ok = CheckText(TextFieldNames[i], *fields[i], 65535); !ok) {
            return ok;
        }
    }
    if (auto ok = CheckText("BackgroundExt", content.Header.BackgroundExt, ExtLength); !ok) {
        return ok;
    }
    for (const auto& item : content.Items) {
        for (auto ok : {CheckText("item Ext", item.Record.Ext, ExtLength),
                        CheckText("Caption", item.Record.Caption, ShortStringCapacity),
                        CheckText("CaptionFont", item.Record.CaptionFont, ShortStringCapacity)}) {
            if (!ok) {
                return ok;
            }
        }
    }
    for (const auto& sound : content.Sounds) {
        if (auto ok = CheckText("sound Ext", sound.Record.Ext, ExtLength); !ok) {
            return ok;
        }
    }
    return Ok{};
}

Expected<std::int64_t, WriteError> TotalEntryBytes(const PackageContent& content) {
    std::vector<const EntrySource*> sources;
    for (const auto& item : content.Items) {
        sources.push_back(&item.Source);
    }
    for (const auto& mask : content.Masks) {
        sources.push_back(&mask.Source);
    }
    for (const auto& sound : content.Sounds) {
        sources.push_back(&sound.Source);
    }
    for (const auto* optional : {&content.Preview, &content.Banner, &content.Background}) {
        if (*optional) {
            sources.push_back(&**optional);
        }
    }
    std::int64_t total = 0;
    for (const EntrySource* source : sources) {
        auto size = SourceSize(*source);
        if (!size) {
            return MakeUnexpected(size.Error());
        }
        total += *size;
    }
    return total;
}

template <typename Bytes>
void WriteBytes(std::ostream& out, const Bytes& bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::int32_t Narrow(std::int64_t value) {
    return static_cast<std::int32_t>(value);
}

// A sound's stored bytes must be known before its record is written, which precedes them: a
// compressed sound is therefore deflated into memory first.
struct PreparedSound {
    SoundRecord Record;
    EntrySource Stored;
};

Expected<std::vector<PreparedSound>, WriteError> PrepareSounds(const PackageContent& content,
                                                               ProgressState& progress) {
    std::vector<PreparedSound> sounds;
    std::int64_t start = static_cast<std::int64_t>(content.Sounds.size()) * SoundRecordSize;
    for (const auto& input : content.Sounds) {
        PreparedSound sound{input.Record, {}};
        auto size = SourceSize(input.Source);
        if (!size) {
            return MakeUnexpected(size.Error());
        }
        sound.Record.Size = Narrow(*size);
        if (input.Compress) {
            std::vector<std::uint8_t> packed;
            auto emit = [&](const void* data, std::size_t count) {
                const auto* p = static_cast<const std::uint8_t*>(data);
                packed.insert(packed.end(), p, p + count);
            };
            auto length = Deflate(input.Source, emit, progress);
            if (!length) {
                return MakeUnexpected(length.Error());
            }
            sound.Record.PackedSize = Narrow(*length);
            sound.Stored = EntrySource::FromBytes(std::move(packed));
        } else {
            sound.Record.PackedSize = 0;
            sound.Stored = input.Source;
        }
        sound.Record.Start = Narrow(start);
        start += input.Compress ? sound.Record.PackedSize : *size;
        sounds.push_back(std::move(sound));
    }
    return sounds;
}

}  // namespace

EntrySource EntrySource::FromBytes(std::vector<std::uint8_t> bytes) {
    EntrySource source;
    source.Bytes = std::move(bytes);
    return source;
}

EntrySource EntrySource::FromText(std::string_view text) {
    return FromBytes(std::vector<std::uint8_t>(text.begin(), text.end()));
}

EntrySource EntrySource::FromFile(std::filesystem::path file) {
    EntrySource source;
    source.File = std::move(file);
    return source;
}

PackageHeader DefaultOptionsHeader() {
    PackageHeader header;
    header.Seconds = 5;
    header.EffectSpeed = 4;
    header.Loop = true;
    header.ExitMouseMove = true;
    header.ExitMouseButton = true;
    header.ExitKeyboard = true;
    header.GradientKind = 1;
    header.BackColor1 = 0x000000;
    header.BackColor2 = 0x808080;
    return header;
}

Expected<PackageHeader, WriteError> WritePackage(std::ostream& out, const PackageContent& content,
                                                 const WriteProgress& progress) {
    if (auto ok = CheckContent(content); !ok) {
        return MakeUnexpected(ok.Error());
    }
    auto total = TotalEntryBytes(content);
    if (!total) {
        return MakeUnexpected(total.Error());
    }
    ProgressState state{progress, *total};
    PackageHeader header = content.Header;
    std::int64_t offset = 0;  // from the package start

    auto append = [&](const EntrySource& source, bool compress,
                      ProgressState& counter) -> Expected<Written, WriteError> {
        auto written = WriteEntry(out, source, compress, counter);
        if (written) {
            offset += written->Stored;
            if (offset > MaxPackageBytes) {
                return Fail("the package would be larger than 2 GiB");
            }
        }
        return written;
    };

    std::vector<ItemRecord> items;
    for (const auto& input : content.Items) {
        ItemRecord record = input.Record;
        record.Start = Narrow(offset);
        auto written = append(input.Source, input.Compress, state);
        if (!written) {
            return MakeUnexpected(written.Error());
        }
        record.Size = Narrow(written->Size);
        record.PackedSize = Narrow(written->PackedSize);
        items.push_back(record);
    }
    std::vector<MaskRecord> masks;
    for (const auto& input : content.Masks) {
        MaskRecord record = input.Record;
        record.Start = Narrow(offset);
        auto written = append(input.Source, input.Compress, state);
        if (!written) {
            return MakeUnexpected(written.Error());
        }
        record.Size = Narrow(written->Size);
        record.PackedSize = Narrow(written->PackedSize);
        masks.push_back(record);
    }
    header.EntryDataSize = Narrow(offset);

    auto appendOptional = [&](const std::optional<EntrySource>& source,
                              bool compress) -> Expected<Written, WriteError> {
        if (!source) {
            return Written{};
        }
        return append(*source, compress, state);
    };
    auto preview = appendOptional(content.Preview, false);
    if (!preview) {
        return MakeUnexpected(preview.Error());
    }
    header.PreviewSize = Narrow(preview->Stored);
    auto banner = appendOptional(content.Banner, false);
    if (!banner) {
        return MakeUnexpected(banner.Error());
    }
    header.BannerSize = Narrow(banner->Stored);

    for (const auto& item : items) {
        WriteBytes(out, EncodeItem(item));
    }
    header.ItemCount = Narrow(static_cast<std::int64_t>(items.size()));
    header.ItemTableSize = header.ItemCount * ItemRecordSize;
    for (const auto& mask : masks) {
        WriteBytes(out, EncodeMask(mask));
    }
    header.MaskCount = Narrow(static_cast<std::int64_t>(masks.size()));
    header.MaskTableSize = header.MaskCount * MaskRecordSize;
    offset += header.ItemTableSize + header.MaskTableSize;

    auto background = appendOptional(content.Background, true);
    if (!background) {
        return MakeUnexpected(background.Error());
    }
    header.BackgroundPackedSize = Narrow(background->PackedSize);
    header.BackgroundSize = Narrow(background->Size);

    auto sounds = PrepareSounds(content, state);
    if (!sounds) {
        return MakeUnexpected(sounds.Error());
    }
    const std::int64_t soundStart = offset;
    for (const auto& sound : *sounds) {
        WriteBytes(out, EncodeSound(sound.Record));
    }
    offset += static_cast<std::int64_t>(sounds->size()) * SoundRecordSize;
    const WriteProgress none;
    ProgressState alreadyCounted{none};  // compressed sounds were counted while deflated
    for (const auto& sound : *sounds) {
        auto written =
            append(sound.Stored, false, sound.Record.PackedSize > 0 ? alreadyCounted : state);
        if (!written) {
            return MakeUnexpected(written.Error());
        }
    }
    header.SoundCount = Narrow(static_cast<std::int64_t>(sounds->size()));
    header.SoundSectionSize = Narrow(offset - soundStart);

    for (const std::string* text : content.Texts.Fields()) {
        const std::array<std::uint8_t, 2> length = {static_cast<std::uint8_t>(text->size()),
                                                    static_cast<std::uint8_t>(text->size() >> 8)};
        WriteBytes(out, length);
        out.write(text->data(), static_cast<std::streamsize>(text->size()));
        offset += 2 + static_cast<std::int64_t>(text->size());
    }
    offset += TrailerSize;
    if (offset > MaxPackageBytes) {
        return Fail("the package would be larger than 2 GiB");
    }
    header.PackageSize = Narrow(offset);
    WriteBytes(out, EncodeHeader(header));
    out.write(PackageMark.data(), static_cast<std::streamsize>(PackageMark.size()));
    if (!out) {
        return Fail("cannot write the package");
    }
    return header;
}

Expected<std::vector<std::uint8_t>, WriteError> BuildPackageBytes(const PackageContent& content) {
    std::ostringstream out(std::ios::binary);
    auto header = WritePackage(out, content);
    if (!header) {
        return MakeUnexpected(header.Error());
    }
    const std::string bytes = std::move(out).str();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace glimmer
