// Field tables of the header and the three record kinds: one row per field with its stored name,
// byte offset and kind. The decoders, the encoders and glimmer-pack's manifest and listing are all
// driven by these rows, so a field is declared once.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "package/PackageFormat.h"

namespace glimmer {

// The longest display time of an item, in seconds (24 days): the slideshow clock counts in
// milliseconds in 32 bits, and a longer Seconds or ItemSeconds counts as this.
inline constexpr std::int32_t MaxDisplaySeconds = 24 * 24 * 60 * 60;

// Who sets a field when a package is built: the packer (counts, sizes, offsets) or the author.
enum class FieldOwner { Packer, Author };

template <typename Record>
struct NumberField {
    std::string_view Name;
    int Offset;
    // A flag is one byte, a colour or an integer four bytes, a mask format one byte.
    std::variant<std::int32_t Record::*, ColorRef Record::*, bool Record::*, std::uint8_t Record::*>
        Member;
    FieldOwner Owner;
    // The values the runtime gives a meaning to, as the format documents them; a builder refuses
    // others. Colours are bounded by their kind (0 to 0xFFFFFF) instead.
    std::int64_t Min = std::numeric_limits<std::int32_t>::min();
    std::int64_t Max = std::numeric_limits<std::int32_t>::max();

    // Colours are the only fields of type ColorRef; they are shown and read as "#RRGGBB" too.
    bool IsColor() const { return std::holds_alternative<ColorRef Record::*>(Member); }
};

// A text field of a record: an extension (NUL-padded, at most 5 bytes) or a length-prefixed short
// string (one length byte, then at most 251 bytes).
enum class TextKind { Extension, ShortString };

template <typename Record>
struct TextField {
    std::string_view Name;
    int Offset;
    TextKind Kind;
    std::string Record::*Member;
};

std::span<const NumberField<PackageHeader>> HeaderNumberFields();
std::span<const NumberField<ItemRecord>> ItemNumberFields();
std::span<const NumberField<MaskRecord>> MaskNumberFields();
std::span<const NumberField<SoundRecord>> SoundNumberFields();

std::span<const TextField<PackageHeader>> HeaderTextFields();
std::span<const TextField<ItemRecord>> ItemTextFields();
std::span<const TextField<SoundRecord>> SoundTextFields();

template <typename Record>
std::int64_t GetNumber(const Record& record, const NumberField<Record>& field) {
    return std::visit(
        [&](auto member) -> std::int64_t { return static_cast<std::int64_t>(record.*member); },
        field.Member);
}

// Stores value into the field, cut to the field's width as the file would hold it.
template <typename Record>
void SetNumber(Record& record, const NumberField<Record>& field, std::int64_t value) {
    std::visit(
        [&](auto member) {
            using Target = std::remove_reference_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<Target, bool>) {
                record.*member = value != 0;
            } else {
                record.*member = static_cast<Target>(value);
            }
        },
        field.Member);
}

}  // namespace glimmer
