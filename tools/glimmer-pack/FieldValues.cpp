/*
 * Turns stored colours into "#RRGGBB" text and back, and turns an extension read from a package
 * into one that can end a file name. The three functions share no state.
 */
#include "FieldValues.h"

#include <cctype>
#include <cstdio>

namespace glimmer::pack {

std::string ColorName(ColorRef color) {
    char text[8];
    // Red is the lowest stored byte, so 0x0000FF prints as "#FF0000". Eight bytes hold the seven
    // characters and the terminator.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xFFu, (color >> 8) & 0xFFu,
                  (color >> 16) & 0xFFu);
    return text;
}

std::optional<ColorRef> ParseColorName(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    std::uint32_t rgb = 0;
    for (char c : text.substr(1)) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        const int digit = std::isdigit(static_cast<unsigned char>(c))
                              ? c - '0'
                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        rgb = rgb << 4 | static_cast<std::uint32_t>(digit);
    }
    // Written as red, green, blue; stored with red in the lowest byte.
    return (rgb >> 16 & 0xFFu) | (rgb & 0xFF00u) | (rgb & 0xFFu) << 16;
}

std::string SafeExtension(std::string_view ext) {
    std::string safe(".");
    bool hasName = false;
    for (char c : ext) {
        const auto byte = static_cast<unsigned char>(c);
        // The byte < 0x80 test keeps any letter above ASCII out, whatever the locale.
        if (byte < 0x80 && std::isalnum(byte)) {
            safe += c;
            hasName = true;
        } else if (c == '-' || c == '_') {
            safe += c;
        }
    }
    return hasName ? safe : std::string(".bin");
}

}  // namespace glimmer::pack
