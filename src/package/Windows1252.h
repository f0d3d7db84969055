// Package text is single-byte Windows-1252; the rest of the program works in UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glimmer {

// Every byte maps to one character; the five bytes that the code page leaves undefined map to
// the control characters of the same number, as the system's own conversion does.
std::string Windows1252ToUtf8(std::string_view text);

// Nothing when the text is not valid UTF-8 or holds a character the code page lacks.
std::optional<std::string> Utf8ToWindows1252(std::string_view text);

}  // namespace glimmer
