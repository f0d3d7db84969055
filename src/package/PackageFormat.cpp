/*
 * Converts package records between their fixed-size byte form and the decoded structs. Each
 * Decode* or Encode* pairs a record type with its tables of number fields and text fields, where
 * every entry holds a byte offset and a member pointer. Generic loops walk those tables, so one
 * table drives both directions. Numbers are little-endian 32-bit values or single bytes; a text is
 * either a length-prefixed string or a 5-byte extension. Encoders start from a zeroed buffer.
 */
#include "package/PackageFormat.h"

#include <algorithm>
#include <cstring>

#include "package/RecordFields.h"

namespace glimmer {

namespace {

// Assembled byte by byte, so the result is little-endian on any host: bytes 01 00 00 80 give
// 0x80000001, which becomes the int32 -2147483647.
std::int32_t ReadI32(const std::uint8_t* p) {
    const std::uint32_t v =
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return static_cast<std::int32_t>(v);
}

// Writes the low byte first; callers pass a negative int32 through uint32, which keeps its bit
// pattern.
void WriteI32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

template <typename Record>
void DecodeNumbers(const std::uint8_t* bytes, std::span<const NumberField<Record>> fields,
                   Record& record) {
    for (const auto& field : fields) {
        const std::uint8_t* p = bytes + field.Offset;
        // The member pointer in the variant picks the width: a bool reads one byte and any nonzero
        // value means true, a uint8 reads one byte as is, and every other member type reads four
        // bytes.
        std::visit(
            [&](auto member) {
                using Target = std::remove_reference_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<Target, bool>) {
                    record.*member = *p != 0;
                } else if constexpr (std::is_same_v<Target, std::uint8_t>) {
                    record.*member = *p;
                } else {
                    // int32 and ColorRef members both come from four bytes; a ColorRef keeps the
                    // same bit pattern.
                    record.*member = static_cast<Target>(ReadI32(p));
                }
            },
            field.Member);
    }
}

template <typename Record>
void EncodeNumbers(const Record& record, std::span<const NumberField<Record>> fields,
                   std::uint8_t* bytes) {
    for (const auto& field : fields) {
        std::uint8_t* p = bytes + field.Offset;
        std::visit(
            [&](auto member) {
                using Target = std::remove_reference_t<decltype(record.*member)>;
                // true is written as exactly 1, so a decoded flag is written back as 0 or 1.
                if constexpr (std::is_same_v<Target, bool>) {
                    *p = record.*member ? 1 : 0;
                } else if constexpr (std::is_same_v<Target, std::uint8_t>) {
                    *p = record.*member;
                } else {
                    WriteI32(p, static_cast<std::uint32_t>(record.*member));
                }
            },
            field.Member);
    }
}

std::string DecodeText(const std::uint8_t* p, TextKind kind) {
    const char* chars = reinterpret_cast<const char*>(p);
    // An extension takes up to 5 bytes, ending at the first zero; when there is no zero, all 5 are
    // taken.
    if (kind == TextKind::Extension) {
        return std::string(chars, strnlen(chars, ExtLength));
    }
    // A length byte above the capacity cannot come from a well-formed record; it is cut so that
    // the text never reaches past the record's 252 bytes.
    const std::size_t length = std::min<std::size_t>(p[0], ShortStringCapacity);
    // Byte 0 holds the length and the text follows: 02 'H' 'i' decodes to "Hi".
    return std::string(chars + 1, length);
}

void EncodeText(const std::string& text, TextKind kind, std::uint8_t* p) {
    if (kind == TextKind::Extension) {
        // No terminator is written: the zeroed buffer supplies it after a shorter extension, and a
        // 5-character one fills the field.
        std::memcpy(p, text.data(), std::min<std::size_t>(text.size(), ExtLength));
        return;
    }
    // Longer text is cut to 251 bytes, so its length fits the single length byte and the field.
    const std::size_t length = std::min<std::size_t>(text.size(), ShortStringCapacity);
    p[0] = static_cast<std::uint8_t>(length);
    std::memcpy(p + 1, text.data(), length);
}

template <typename Record>
void DecodeTexts(const std::uint8_t* bytes, std::span<const TextField<Record>> fields,
                 Record& record) {
    for (const auto& field : fields) {
        record.*field.Member = DecodeText(bytes + field.Offset, field.Kind);
    }
}

template <typename Record>
void EncodeTexts(const Record& record, std::span<const TextField<Record>> fields,
                 std::uint8_t* bytes) {
    for (const auto& field : fields) {
        EncodeText(record.*field.Member, field.Kind, bytes + field.Offset);
    }
}

}  // namespace

const std::array<std::string_view, TextFieldCount> TextFieldNames = {
    "Title", "AboutText", "Website", "Text4",    "Text5",      "Text6",   "Text7",  "Text8",
    "Text9", "Text10",    "F1link",  "Exitlink", "Bannerlink", "License", "Readme", "Effect"};

// The order must match TextFieldNames; the seven unnamed strings take positions 4 to 10.
std::array<std::string*, TextFieldCount> TSCVarSizeInfo::Fields() {
    return {&Title,      &AboutText,  &Website,    &Unnamed[0], &Unnamed[1], &Unnamed[2],
            &Unnamed[3], &Unnamed[4], &Unnamed[5], &Unnamed[6], &F1link,     &Exitlink,
            &Bannerlink, &License,    &Readme,     &Effect};
}

std::array<const std::string*, TextFieldCount> TSCVarSizeInfo::Fields() const {
    // Reuses the non-const list and hands out only const pointers, so no member is changed through
    // it.
    auto fields = const_cast<TSCVarSizeInfo*>(this)->Fields();
    std::array<const std::string*, TextFieldCount> result;
    std::copy(fields.begin(), fields.end(), result.begin());
    return result;
}

PackageHeader DecodeHeader(std::span<const std::uint8_t, HeaderSize> bytes) {
    PackageHeader header;
    DecodeNumbers(bytes.data(), HeaderNumberFields(), header);
    DecodeTexts(bytes.data(), HeaderTextFields(), header);
    return header;
}

ItemRecord DecodeItem(std::span<const std::uint8_t, ItemRecordSize> bytes) {
    ItemRecord item;
    DecodeNumbers(bytes.data(), ItemNumberFields(), item);
    DecodeTexts(bytes.data(), ItemTextFields(), item);
    return item;
}

MaskRecord DecodeMask(std::span<const std::uint8_t, MaskRecordSize> bytes) {
    MaskRecord mask;
    // A mask record has no text fields, only numbers.
    DecodeNumbers(bytes.data(), MaskNumberFields(), mask);
    return mask;
}

SoundRecord DecodeSound(std::span<const std::uint8_t, SoundRecordSize> bytes) {
    SoundRecord sound;
    DecodeNumbers(bytes.data(), SoundNumberFields(), sound);
    DecodeTexts(bytes.data(), SoundTextFields(), sound);
    return sound;
}

HeaderBytes EncodeHeader(const PackageHeader& header) {
    // Zero-initialised, so bytes no field covers and the unused tail of each text field stay zero.
    HeaderBytes bytes{};
    EncodeNumbers(header, HeaderNumberFields(), bytes.data());
    EncodeTexts(header, HeaderTextFields(), bytes.data());
    return bytes;
}

ItemBytes EncodeItem(const ItemRecord& item) {
    ItemBytes bytes{};
    EncodeNumbers(item, ItemNumberFields(), bytes.data());
    EncodeTexts(item, ItemTextFields(), bytes.data());
    return bytes;
}

MaskBytes EncodeMask(const MaskRecord& mask) {
    MaskBytes bytes{};
    EncodeNumbers(mask, MaskNumberFields(), bytes.data());
    return bytes;
}

SoundBytes EncodeSound(const SoundRecord& sound) {
    SoundBytes bytes{};
    EncodeNumbers(sound, SoundNumberFields(), bytes.data());
    EncodeTexts(sound, SoundTextFields(), bytes.data());
    return bytes;
}

std::string ExtensionOf(std::string_view fileName) {
    const auto slash = fileName.find_last_of('/');
    const auto dot = fileName.find_last_of('.');
    // A dot inside a folder name, as in "v1.2/readme", is not an extension, so the result is
    // empty.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    // The dot is kept and nothing is cut: "a/b.tar.gz" gives ".gz", and "file." gives ".".
    return std::string(fileName.substr(dot));
}

}  // namespace glimmer
