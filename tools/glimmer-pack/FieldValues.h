// How glimmer-pack shows and reads the values of record fields. The manifest reader, the listing
// and the extraction all walk the field tables of RecordFields.h; this header adds what a tool
// needs on top of them: the kind of each field, colour names and a safe file-name extension.
#pragma once

#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/Expected.h"
#include "package/RecordFields.h"

namespace glimmer::pack {

// Number of transition effects; an effect selection holds codes 1 to EffectCount.
inline constexpr int EffectCount = 116;

enum class ValueKind { Integer, Color, Flag, Byte };

template <typename Record>
ValueKind KindOf(const NumberField<Record>& field) {
    return std::visit(
        [](auto member) {
            using Target = std::remove_reference_t<decltype(std::declval<Record&>().*member)>;
            if constexpr (std::is_same_v<Target, bool>) {
                return ValueKind::Flag;
            } else if constexpr (std::is_same_v<Target, std::uint8_t>) {
                return ValueKind::Byte;
            } else if constexpr (std::is_same_v<Target, ColorRef>) {
                return ValueKind::Color;
            } else {
                return ValueKind::Integer;
            }
        },
        field.Member);
}

inline QString Key(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// "#RRGGBB" for a stored colour, whose red byte is the lowest.
std::string ColorName(ColorRef color);

// The stored colour of "#RRGGBB"; nothing for anything else.
std::optional<ColorRef> ParseColorName(std::string_view text);

// A stored extension made safe to end a file name: a dot, then the extension's ASCII letters,
// digits, '-' and '_' ("/../x" gives ".x"); one without a letter or digit (empty, "..") gives
// ".bin".
std::string SafeExtension(std::string_view ext);

}  // namespace glimmer::pack
