/*
 * Writes a package in the layout that the reader walks back from the trailer: item and mask bytes,
 * preview, banner, the item and mask tables, background, the sound section, the text fields, and
 * finally the header and mark. WritePackage first validates text lengths and sums every source's
 * size for progress. It then drives one PackageAssembly through its Write methods in exactly that
 * order. Each method advances the shared Offset and fills the header counts and sizes that the
 * reader's offset helpers add up, so reordering the calls would shift every later offset. Offsets
 * count from the package's first byte, which lets the package follow other data already in the
 * stream.
 */
#include "package/PackageWriter.h"

#include <array>
#include <sstream>

#include "package/EntryWriter.h"

namespace glimmer {

namespace {

Expected<Ok, Error> CheckText(std::string_view what, const std::string& text, std::size_t limit) {
    if (text.size() > limit) {
        return Fail(std::string(what) + " is longer than " + std::to_string(limit) + " bytes");
    }
    return Ok{};
}

Expected<Ok, Error> CheckContent(const PackageContent& content) {
    const auto fields = content.Texts.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The 65535 limit matches the two-byte length that WriteTexts stores. A 65536-byte text
        // would be written with length 0, and its bytes would then be read as the following
        // fields.
        TRY(CheckText(TextFieldNames[i], *fields[i], 65535));
    }
    // Extensions and short strings go into fixed-size record slots, so they are checked against
    // those slot capacities before any byte is written.
    TRY(CheckText("BackgroundExt", content.Header.BackgroundExt, ExtLength));
    for (const auto& item : content.Items) {
        // All three checks are evaluated before the loop runs, and the first failure in list order
        // is the one returned.
        for (auto ok : {CheckText("item Ext", item.Record.Ext, ExtLength),
                        CheckText("Caption", item.Record.Caption, ShortStringCapacity),
                        CheckText("CaptionFont", item.Record.CaptionFont, ShortStringCapacity)}) {
            TRY(ok);
        }
    }
    for (const auto& sound : content.Sounds) {
        TRY(CheckText("sound Ext", sound.Record.Ext, ExtLength));
    }
    return Ok{};
}

// Sums the unpacked sizes of every source, including the preview, banner and background when
// present. This sum is the total passed to the progress callback, counted in input bytes rather
// than stored bytes.
Expected<std::int64_t, Error> TotalEntryBytes(const PackageContent& content) {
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
        TRY_ASSIGN(auto size, SourceSize(*source));
        total += size;
    }
    return total;
}

template <typename Bytes>
void WriteBytes(std::ostream& out, const Bytes& bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Narrows with a plain cast. The running offset is compared against MaxPackageBytes in Append and
// in WriteTrailer.
std::int32_t Narrow(std::int64_t value) {
    return static_cast<std::int32_t>(value);
}

// A sound's stored bytes must be known before its record is written, which precedes them: a
// compressed sound is therefore deflated into memory first.
struct PreparedSound {
    SoundRecord Record;
    EntrySource Stored;
};

Expected<std::vector<PreparedSound>, Error> PrepareSounds(const PackageContent& content,
                                                          ProgressState& progress) {
    std::vector<PreparedSound> sounds;
    // Starts are relative to the sound section, whose records come first. With 2 sounds, the first
    // sound starts at 2 times SoundRecordSize, and the second starts at that value plus the first
    // sound's stored size: its packed size if compressed, otherwise its raw size.
    std::int64_t start = static_cast<std::int64_t>(content.Sounds.size()) * SoundRecordSize;
    for (const auto& input : content.Sounds) {
        PreparedSound sound{input.Record, {}};
        TRY_ASSIGN(auto size, SourceSize(input.Source));
        sound.Record.Size = Narrow(size);
        if (input.Compress) {
            TRY_ASSIGN(auto packed, DeflateToMemory(input.Source, progress));
            // The packed size is the length of the deflated buffer, which is exactly what will be
            // written, because Stored now holds those bytes.
            sound.Record.PackedSize = Narrow(static_cast<std::int64_t>(packed.size()));
            sound.Stored = EntrySource::FromBytes(std::move(packed));
        } else {
            // A PackedSize of 0 is what marks a sound as uncompressed to the reader's SoundEntry.
            sound.Record.PackedSize = 0;
            sound.Stored = input.Source;
        }
        sound.Record.Start = Narrow(start);
        start += input.Compress ? sound.Record.PackedSize : size;
        sounds.push_back(std::move(sound));
    }
    return sounds;
}

// One package being written: the stream, the offset from the package's start, and the header
// whose counts, sizes and offsets fill in as the sections go out in their order (entries, tables,
// background, sounds, texts, trailer).
class PackageAssembly {
public:
    PackageAssembly(std::ostream& out, const PackageContent& content, ProgressState& progress)
        : Out(out), Content(content), Progress(progress), Header(content.Header) {}

    // The items' and masks' bytes, then the preview and the banner.
    Expected<Ok, Error> WriteEntries() {
        TRY_ASSIGN(Items, AppendEntries<ItemRecord>(Content.Items));
        TRY_ASSIGN(Masks, AppendEntries<MaskRecord>(Content.Masks));
        // EntryDataSize covers only the item and mask bytes. The reader finds the preview at
        // PackageStart plus this size, so the preview and banner must come right after them.
        Header.EntryDataSize = Narrow(Offset);
        TRY_ASSIGN(auto preview, AppendOptional(Content.Preview, false));
        // An absent preview or banner yields an empty Written, so its size is 0 and the next
        // section starts where that one would have.
        Header.PreviewSize = Narrow(preview.Stored);
        TRY_ASSIGN(auto banner, AppendOptional(Content.Banner, false));
        Header.BannerSize = Narrow(banner.Stored);
        return Ok{};
    }

    // The item and mask tables, which point at the entries written before.
    void WriteTables() {
        for (const auto& item : Items) {
            WriteBytes(Out, EncodeItem(item));
        }
        Header.ItemCount = Narrow(static_cast<std::int64_t>(Items.size()));
        // Table sizes are count times record size. The reader uses these sizes, not the counts, to
        // find the mask table and the background.
        Header.ItemTableSize = Header.ItemCount * ItemRecordSize;
        for (const auto& mask : Masks) {
            WriteBytes(Out, EncodeMask(mask));
        }
        Header.MaskCount = Narrow(static_cast<std::int64_t>(Masks.size()));
        Header.MaskTableSize = Header.MaskCount * MaskRecordSize;
        // WriteBytes does not move Offset, so both tables are added to it here, after they are
        // written.
        Offset += Header.ItemTableSize + Header.MaskTableSize;
    }

    // The background picture, compressed always.
    Expected<Ok, Error> WriteBackground() {
        TRY_ASSIGN(auto background, AppendOptional(Content.Background, true));
        // The header keeps both sizes: the reader places the sound section after
        // BackgroundPackedSize, and the background entry reports BackgroundSize as its unpacked
        // size.
        Header.BackgroundPackedSize = Narrow(background.PackedSize);
        Header.BackgroundSize = Narrow(background.Size);
        return Ok{};
    }

    // The sound section: its records, then the sounds' bytes.
    Expected<Ok, Error> WriteSounds() {
        TRY_ASSIGN(auto sounds, PrepareSounds(Content, Progress));
        const std::int64_t soundStart = Offset;
        for (const auto& sound : sounds) {
            WriteBytes(Out, EncodeSound(sound.Record));
        }
        Offset += static_cast<std::int64_t>(sounds.size()) * SoundRecordSize;
        const WriteProgress none;
        // Sounds deflated in PrepareSounds already reported their input bytes while being
        // deflated. Writing their stored bytes through a counter with an empty callback keeps them
        // from being counted twice, while plain sounds are counted as they are copied.
        ProgressState alreadyCounted{none};  // compressed sounds were counted while deflated
        for (const auto& sound : sounds) {
            // compress is false for every sound here, because the compressed ones are already
            // deflated bytes.
            TRY(Append(sound.Stored, false,
                       sound.Record.PackedSize > 0 ? alreadyCounted : Progress));
        }
        Header.SoundCount = Narrow(static_cast<std::int64_t>(sounds.size()));
        // The section size includes the records, matching the reader, which places the text block
        // at SoundSectionOffset plus this size.
        Header.SoundSectionSize = Narrow(Offset - soundStart);
        return Ok{};
    }

    // The text fields, each after its 16-bit length.
    void WriteTexts() {
        for (const std::string* text : Content.Texts.Fields()) {
            // The low byte comes first, matching ReadPackageString. CheckContent has already kept
            // each size within 65535.
            const std::array<std::uint8_t, 2> length = {
                static_cast<std::uint8_t>(text->size()),
                static_cast<std::uint8_t>(text->size() >> 8)};
            WriteBytes(Out, length);
            Out.write(text->data(), static_cast<std::streamsize>(text->size()));
            Offset += 2 + static_cast<std::int64_t>(text->size());
        }
    }

    // The header, now complete, and the package mark; returns the header.
    Expected<PackageHeader, Error> WriteTrailer() {
        // The trailer is counted before the size check, so PackageSize spans from the first entry
        // byte through the mark. This is what lets the reader compute PackageStart as FileSize
        // minus PackageSize.
        Offset += TrailerSize;
        if (Offset > MaxPackageBytes) {
            return Fail("the package would be larger than 2 GiB");
        }
        Header.PackageSize = Narrow(Offset);
        WriteBytes(Out, EncodeHeader(Header));
        Out.write(PackageMark.data(), static_cast<std::streamsize>(PackageMark.size()));
        // A stream's failure state stays set once raised, so this single check after the last
        // write also catches a failure at any earlier write.
        if (!Out) {
            return Fail("cannot write the package");
        }
        return Header;
    }

private:
    Expected<Written, Error> Append(const EntrySource& source, bool compress,
                                    ProgressState& counter) {
        auto written = WriteEntry(Out, source, compress, counter);
        // Offset moves only on success. A failed write returns its error unchanged.
        if (written) {
            Offset += written->Stored;
            if (Offset > MaxPackageBytes) {
                return Fail("the package would be larger than 2 GiB");
            }
        }
        return written;
    }

    Expected<Written, Error> AppendOptional(const std::optional<EntrySource>& source,
                                            bool compress) {
        if (!source) {
            return Written{};
        }
        return Append(*source, compress, Progress);
    }

    // Appends each input's bytes and returns its record with where they went.
    template <typename Record, typename Input>
    Expected<std::vector<Record>, Error> AppendEntries(const std::vector<Input>& inputs) {
        std::vector<Record> records;
        for (const auto& input : inputs) {
            Record record = input.Record;
            // Start is taken before the entry is appended, so it points at the entry's first byte,
            // relative to the package start.
            record.Start = Narrow(Offset);
            TRY_ASSIGN(auto written, Append(input.Source, input.Compress, Progress));
            record.Size = Narrow(written.Size);
            record.PackedSize = Narrow(written.PackedSize);
            records.push_back(record);
        }
        return records;
    }

    std::ostream& Out;
    const PackageContent& Content;
    ProgressState& Progress;
    PackageHeader Header;
    std::int64_t Offset = 0;  // from the package start
    std::vector<ItemRecord> Items;
    std::vector<MaskRecord> Masks;
};

}  // namespace

EntrySource EntrySource::FromBytes(std::vector<std::uint8_t> bytes) {
    EntrySource source;
    // Only Bytes is set here and File stays empty; FromFile sets only File.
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
    // These values fall inside the RecordFields ranges, for example EffectSpeed 1 to 10 and
    // GradientKind 0 to 8. Fields not set here keep PackageHeader's own initial values.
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

Expected<PackageHeader, Error> WritePackage(std::ostream& out, const PackageContent& content,
                                            const WriteProgress& progress) {
    // Validation and the size sum both happen before the first write, so content that fails either
    // one leaves out unchanged.
    TRY(CheckContent(content));
    TRY_ASSIGN(auto total, TotalEntryBytes(content));
    ProgressState state{progress, total};
    PackageAssembly package(out, content, state);
    TRY(package.WriteEntries());
    package.WriteTables();
    TRY(package.WriteBackground());
    TRY(package.WriteSounds());
    package.WriteTexts();
    return package.WriteTrailer();
}

Expected<std::vector<std::uint8_t>, Error> BuildPackageBytes(const PackageContent& content) {
    std::ostringstream out(std::ios::binary);
    TRY(WritePackage(out, content));
    // This stream holds only the package, so when it is read back, FileSize equals PackageSize and
    // PackageStart is 0.
    const std::string bytes = std::move(out).str();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace glimmer
