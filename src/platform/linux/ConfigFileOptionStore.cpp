/*
 * Keeps each title's option values in a text file of its own under a config folder. The title is
 * escaped into a file name, shortened with a hash when too long. Write formats a "# title" line,
 * then one "name=dword:" or "name=sz:" line per value, and hands the text to WriteFileAtomically.
 * Read parses the lines back into a map, skipping empty and '#' lines and failing on any other
 * line it cannot parse. String values pass through EscapeStoredText and UnescapeStoredText, so any
 * byte survives a line-based file.
 */
#include "platform/linux/ConfigFileOptionStore.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/AtomicFile.h"

namespace glimmer {

namespace {

// The longest name a file may have here, leaving room for ".conf".
constexpr std::size_t MaxNameLength = 250;
constexpr std::string_view Extension = ".conf";
constexpr char HexDigitsUpper[] = "0123456789ABCDEF";
constexpr char HexDigitsLower[] = "0123456789abcdef";

// Bytes outside this set, '/' and '%' among them, become %XX in a file name, so two different
// titles never share a name.
bool IsPlainNameByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '.' || c == '_' || c == '-';
}

// 64-bit FNV-1a with its usual offset basis and prime; it separates titles whose shortened names
// share their beginning.
std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string EscapedName(std::string_view title) {
    std::string name;
    for (std::size_t i = 0; i < title.size(); ++i) {
        const auto c = static_cast<unsigned char>(title[i]);
        // A leading dot is escaped so the file is never hidden and never "." or "..": ".x" becomes
        // "%2Ex".
        if (IsPlainNameByte(c) && !(i == 0 && c == '.')) {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += HexDigitsUpper[c >> 4];
            name += HexDigitsUpper[c & 15];
        }
    }
    return name;
}

// A name too long for the file system keeps its beginning and gets a hash of the whole title;
// '~' never occurs in an escaped name, so a shortened name cannot equal a plain one.
std::string ShortenedName(const std::string& name, std::string_view title) {
    // 17 bytes are left for '~' and 16 hex digits, so keep 233 gives exactly 250. If an escape
    // such as "%2E" starts at 231, then name[231] is '%', found with back 2, and keep drops to
    // 231.
    std::size_t keep = MaxNameLength - 17;
    for (std::size_t back = 1; back <= 2 && back <= keep; ++back) {
        if (name[keep - back] == '%') {
            keep -= back;  // never cut an escape in two
            break;
        }
    }
    std::string result = name.substr(0, keep) + "~";
    const std::uint64_t hash = Fnv1a(title);
    for (int shift = 60; shift >= 0; shift -= 4) {
        result += HexDigitsLower[(hash >> shift) & 15];
    }
    return result;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The range -2^31..2^32-1 is accepted because FormatValues writes numbers above INT32_MAX as
// negatives. The cast wraps them back, so "-1" gives 0xFFFFFFFF. A '+', an empty text or trailing
// characters are refused.
std::optional<std::uint32_t> ParseDword(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text[0] == '+' || error != std::errc() || stop != end ||
        value < INT32_MIN || value > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

struct ParsedLine {
    std::string Name;
    StoredValue Value;
};

// The name is everything before the first '='. The value kind comes from its prefix, and an
// unknown prefix or a bad value fails the line.
std::optional<ParsedLine> ParseLine(std::string_view line) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        return std::nullopt;
    }
    const std::string_view name = line.substr(0, equals);
    const std::string_view rest = line.substr(equals + 1);
    if (rest.starts_with("dword:")) {
        if (auto value = ParseDword(rest.substr(6))) {
            return ParsedLine{std::string(name), *value};
        }
    } else if (rest.starts_with("sz:")) {
        if (auto text = UnescapeStoredText(rest.substr(3))) {
            return ParsedLine{std::string(name), std::move(*text)};
        }
    }
    return std::nullopt;
}

std::string FormatValues(std::string_view title, const StoredValueList& values) {
    std::string text = "# " + EscapeStoredText(title) + "\n";
    for (const auto& [name, value] : values) {
        text += name;
        if (const auto* number = std::get_if<std::uint32_t>(&value)) {
            // Written as signed, so 4294967295 appears as -1; ParseDword reads either form.
            text += "=dword:" + std::to_string(static_cast<std::int32_t>(*number)) + "\n";
        } else {
            text += "=sz:" + EscapeStoredText(std::get<std::string>(value)) + "\n";
        }
    }
    return text;
}

}  // namespace

// A backslash is doubled, and bytes outside printable ASCII become lowercase \xHH, so a value
// never holds a newline and stays on its line: a newline between "a" and "b" is written a\x0ab.
std::string EscapeStoredText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte > 0x7E) {
            out += "\\x";
            out += HexDigitsLower[byte >> 4];
            out += HexDigitsLower[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Inverse of EscapeStoredText. It takes hex digits in either case, and a lone backslash or a short
// or bad \x escape fails the whole text.
std::optional<std::string> UnescapeStoredText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (i + 3 < text.size() && text[i + 1] == 'x' && HexValue(text[i + 2]) >= 0 &&
                   HexValue(text[i + 3]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

ConfigFileOptionStore::ConfigFileOptionStore(std::filesystem::path folder)
    : Folder(std::move(folder)) {}

// XDG_CONFIG_HOME is used only when it is an absolute path; otherwise $HOME/.config, or
// /tmp/.config when HOME is unset.
std::filesystem::path ConfigFileOptionStore::DefaultFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::filesystem::path(config) / "Glimmerbox";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/tmp") / ".config" / "Glimmerbox";
}

std::string ConfigFileOptionStore::FileNameFor(std::string_view title) {
    std::string name = EscapedName(title);
    // The limit is checked before ".conf" is added, which is why MaxNameLength leaves room for it.
    if (name.size() > MaxNameLength) {
        name = ShortenedName(name, title);
    }
    return name + std::string(Extension);
}

Expected<std::optional<StoredValues>, Error> ConfigFileOptionStore::Read(std::string_view title) {
    const std::filesystem::path path = PathFor(title);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A missing file means nothing was ever stored, which is not an error; every other open
        // failure is one.
        if (errno == ENOENT) {
            return std::optional<StoredValues>();
        }
        return Fail("cannot read " + path.string() + ": " + std::strerror(errno));
    }
    StoredValues values;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Every line is counted, comments and empty ones too, so the number in an error is the
        // file's real line.
        ++number;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        auto parsed = ParseLine(line);
        if (!parsed) {
            return Fail(path.string() + ":" + std::to_string(number) + ": cannot read this line");
        }
        // A name given twice keeps its last value.
        values.insert_or_assign(std::move(parsed->Name), std::move(parsed->Value));
    }
    // bad() reports a read failure; reaching the end of the file ends the loop normally.
    if (in.bad()) {
        return Fail("cannot read " + path.string());
    }
    return std::optional<StoredValues>(std::move(values));
}

Expected<Ok, Error> ConfigFileOptionStore::Write(std::string_view title,
                                                 const StoredValueList& values) {
    std::error_code error;
    // The folder is made first, because the file is written inside it. A failure at the Create
    // step is then reported against the folder rather than the file.
    std::filesystem::create_directories(Folder, error);
    if (error) {
        return Fail("cannot make " + Folder.string() + ": " + error.message());
    }
    const std::filesystem::path target = PathFor(title);
    auto written = WriteFileAtomically(target, FormatValues(title, values), 0644,
                                       AtomicFile::Placement::Replace, ".options-XXXXXX");
    if (!written) {
        const std::string reason = std::strerror(written.Error().Errno);
        if (written.Error().Failed == AtomicFileError::Step::Create) {
            return Fail("cannot write in " + Folder.string() + ": " + reason);
        }
        return Fail("cannot write " + target.string() + ": " + reason);
    }
    return Ok{};
}

}  // namespace glimmer
