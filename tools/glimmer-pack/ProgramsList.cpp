/*
 * Edits the text of an XScreenSaver preferences file so that its programs resource gains, rewrites
 * or loses the entry for one command, leaving every other line byte for byte. The text is split
 * into physical lines with their ends, the resource is found as a run of backslash-continued
 * lines, and its value is parsed into entries that each remember the lines they span. Only an
 * entry that has its lines to itself, away from the resource's first line, is rewritten or
 * removed; otherwise a new entry is appended after the last one.
 */
#include "ProgramsList.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace glimmer::pack {

namespace {

constexpr std::size_t None = std::string::npos;

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The file's physical lines, each with its line end when it has one.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    // Each piece keeps its '\n', so JoinLines gives back the exact text; a last line without one
    // keeps none, and empty text gives no lines.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == None ? text.size() : end + 1;
        lines.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    return text;
}

std::string_view Body(const std::string& line) {
    std::string_view body(line);
    if (!body.empty() && body.back() == '\n') {
        body.remove_suffix(1);
    }
    return body;
}

// XScreenSaver's reader joins a line that ends in a backslash with the next one.
bool Continues(const std::string& line) {
    const std::string_view body = Body(line);
    return !body.empty() && body.back() == '\\';
}

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsSpace);
}

// The physical lines of the programs resource; its value starts at ValueStart of line First.
struct ProgramsBlock {
    std::size_t First = 0;
    std::size_t Last = 0;
    std::size_t ValueStart = 0;
};

std::string ResourceKey(std::string_view head) {
    // The text before the first colon, trimmed and lower-cased: "  Programs :" gives "programs"; a
    // line without a colon gives an empty key.
    const std::size_t start = head.find_first_not_of(" \t");
    const std::size_t colon = head.find(':');
    if (start == None || colon == None || colon < start) {
        return {};
    }
    std::string key(head.substr(start, colon - start));
    while (!key.empty() && IsSpace(key.back())) {
        key.pop_back();
    }
    std::transform(key.begin(), key.end(), key.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return key;
}

std::optional<ProgramsBlock> FindProgramsBlock(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t first = i;
        // Skips this resource's continuation lines before testing its key, so text continued from
        // another resource is never taken for a programs key; a continued last line of the file
        // ends the block there.
        while (Continues(lines[i]) && i + 1 < lines.size()) {
            ++i;
        }
        if (ResourceKey(Body(lines[first])) == "programs") {
            return ProgramsBlock{first, i, Body(lines[first]).find(':') + 1};
        }
    }
    return std::nullopt;
}

// One program of the list: its text with the escapes undone, and the physical lines it spans.
struct ProgramEntry {
    std::size_t FirstLine = None;
    std::size_t LastLine = None;
    std::string Text;
    bool Terminated = false;  // ended by "\n" rather than by the end of the list
};

std::vector<ProgramEntry> EntriesOf(const std::vector<std::string>& lines,
                                    const ProgramsBlock& block) {
    // Reads the value as XScreenSaver does: a backslash at a line's end joins the next line, \n
    // ends an entry, \t and \r become tab and return, and any other escaped character stands for
    // itself. Whitespace before an entry's first visible character is dropped, so blanks alone
    // never make an entry.
    std::vector<ProgramEntry> entries;
    ProgramEntry current;
    auto finish = [&](bool terminated) {
        if (current.FirstLine != None) {
            current.Terminated = terminated;
            entries.push_back(current);
        }
        current = ProgramEntry{};
    };
    for (std::size_t line = block.First; line <= block.Last; ++line) {
        const std::string_view body = Body(lines[line]);
        for (std::size_t k = line == block.First ? block.ValueStart : 0; k < body.size(); ++k) {
            char c = body[k];
            if (c == '\\') {
                if (k + 1 == body.size()) {
                    break;  // the value goes on in the next line
                }
                c = body[++k];
                if (c == 'n') {
                    current.LastLine = line;
                    finish(true);
                    continue;
                }
                c = c == 't' ? '\t' : c == 'r' ? '\r' : c;
            }
            if (current.FirstLine == None && !IsSpace(c)) {
                current.FirstLine = line;
            }
            if (current.FirstLine != None) {
                current.Text += c;
                current.LastLine = line;
            }
        }
    }
    // Text after the last \n is kept as an unterminated entry, which AppendEntry ends before
    // adding one after it.
    finish(false);
    return entries;
}

std::size_t SkipSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    return i;
}

bool IsDisabled(std::string_view text) {
    // A leading '-' marks the entry disabled; WithProgramsEntry keeps the mark when it rewrites
    // the entry.
    const std::size_t i = SkipSpace(text, 0);
    return i < text.size() && text[i] == '-';
}

// The command of an entry: what follows the "-", the "visual:" and the quoted visible name.
std::string_view CommandOf(std::string_view text) {
    // For - GL: "Glimmer" glimmer -root the steps skip the dash, the visual "GL:" and the quoted
    // name, leaving "glimmer -root".
    std::size_t i = SkipSpace(text, 0);
    if (i < text.size() && text[i] == '-') {
        i = SkipSpace(text, i + 1);
    }
    const std::size_t visual = i;
    while (i < text.size() && text[i] != ':' && text[i] != '"' && !IsSpace(text[i])) {
        ++i;
    }
    // With no colon right after the first word, that word belongs to the command, so reading
    // starts again at it.
    i = i < text.size() && text[i] == ':' ? SkipSpace(text, i + 1) : visual;
    if (i < text.size() && text[i] == '"') {
        const std::size_t close = text.find('"', i + 1);
        i = SkipSpace(text, close == None ? text.size() : close + 1);
    }
    std::string_view command = text.substr(i);
    while (!command.empty() && IsSpace(command.back())) {
        command.remove_suffix(1);
    }
    return command;
}

bool Runs(const ProgramEntry& entry, const std::string& command) {
    // The command must match whole words from the start: "glimmer" matches "glimmer -root" but not
    // "glimmer2".
    const std::string_view actual = CommandOf(entry.Text);
    return actual.substr(0, command.size()) == command &&
           (actual.size() == command.size() || IsSpace(actual[command.size()]));
}

// An entry we may rewrite or remove: alone on its physical lines, and not on the resource's
// first line.
bool OwnsItsLines(const std::vector<ProgramEntry>& entries, std::size_t index,
                  const ProgramsBlock& block) {
    const ProgramEntry& entry = entries[index];
    // An entry starting on the resource's first line shares it with the "programs:" key, which
    // erasing its lines would remove.
    if (entry.FirstLine == block.First) {
        return false;
    }
    for (std::size_t other = 0; other < entries.size(); ++other) {
        if (other != index && entries[other].LastLine >= entry.FirstLine &&
            entries[other].FirstLine <= entry.LastLine) {
            return false;
        }
    }
    return true;
}

std::optional<std::size_t> OurEntry(const std::vector<ProgramEntry>& entries,
                                    const ProgramsBlock& block, const std::string& command) {
    // The first entry that runs command and owns its lines; matching entries that share lines are
    // passed over.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (Runs(entries[i], command) && OwnsItsLines(entries, i, block)) {
            return i;
        }
    }
    return std::nullopt;
}

std::string EscapedForResource(std::string_view text) {
    // Only backslashes are doubled, so EntriesOf reads each pair back as one.
    std::string escaped;
    for (char c : text) {
        if (c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

// Ends an entry that runs to the end of the list with "\n", before the line's continuation.
void Terminate(std::string& line) {
    std::string body(Body(line));
    const std::string end = line.substr(body.size());
    body.insert(Continues(line) ? body.size() - 1 : body.size(), " \\n");
    line = body + end;
}

void AppendEntry(std::vector<std::string>& lines, const ProgramsBlock& block,
                 const std::vector<ProgramEntry>& entries, const std::string& entryLine) {
    // An unterminated last entry is ended first, or the new entry's text would run on from it.
    if (!entries.empty() && !entries.back().Terminated) {
        Terminate(lines[entries.back().LastLine]);
    }
    if (block.Last > block.First && IsBlank(Body(lines[block.Last]))) {
        // The list ends in a continued blank line: ours goes before it and continues into it.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(block.Last), entryLine + "\\\n");
        return;
    }
    // The old last line now continues into ours; it gains a line end even when the file had none.
    lines[block.Last] = std::string(Body(lines[block.Last])) + "\\\n";
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(block.Last + 1), entryLine + "\n");
}

}  // namespace

std::string ShellCommandFor(const std::string& path) {
    // Paths made only of letters, digits and "/._+-" are used as they are; anything else, an empty
    // path included, is single-quoted, with each quote written as '\'' so it's becomes 'it'\''s'.
    const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               std::string_view("/._+-").find(c) != std::string_view::npos;
    });
    if (plain) {
        return path;
    }
    std::string quoted = "'";
    for (char c : path) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string ProgramsEntryLine(const std::string& visibleName, const std::string& command) {
    // Four tabs, the quoted name, the command and the \n escape that ends the entry, with no line
    // end: callers add a line end or a continuation.
    return "\t\t\t\t\"" + EscapedForResource(visibleName) + "\" " + EscapedForResource(command) +
           " \\n";
}

std::string WithProgramsEntry(const std::string& file, const std::string& visibleName,
                              const std::string& command) {
    const std::string entryLine = ProgramsEntryLine(visibleName, command);
    std::vector<std::string> lines = SplitLines(file);
    const auto block = FindProgramsBlock(lines);
    if (!block) {
        // Without a programs resource a new one is appended, after a line end when the file lacks
        // a final one.
        const std::string separator = file.empty() || file.back() == '\n' ? "" : "\n";
        return file + separator + "programs:\t\\\n" + entryLine + "\n";
    }
    const std::vector<ProgramEntry> entries = EntriesOf(lines, *block);
    const auto ours = OurEntry(entries, *block, command);
    if (!ours) {
        AppendEntry(lines, *block, entries, entryLine);
        return JoinLines(lines);
    }
    const ProgramEntry& entry = entries[*ours];
    // One line replaces the whole entry, keeping its disabled mark and whether its last line went
    // on to the next, so the rest of the list stays joined.
    std::string replacement = (IsDisabled(entry.Text) ? "-" : "") + entryLine;
    replacement += Continues(lines[entry.LastLine]) ? "\\\n" : "\n";
    const auto first = lines.begin() + static_cast<std::ptrdiff_t>(entry.FirstLine);
    lines.erase(first, lines.begin() + static_cast<std::ptrdiff_t>(entry.LastLine + 1));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(entry.FirstLine), replacement);
    return JoinLines(lines);
}

std::optional<std::string> WithoutProgramsEntry(const std::string& file,
                                                const std::string& command) {
    std::vector<std::string> lines = SplitLines(file);
    bool removed = false;
    // The lines are parsed again after each removal, so every owned entry that runs command goes,
    // not only the first.
    while (const auto block = FindProgramsBlock(lines)) {
        const std::vector<ProgramEntry> entries = EntriesOf(lines, *block);
        const auto ours = OurEntry(entries, *block, command);
        if (!ours) {
            break;
        }
        const ProgramEntry& entry = entries[*ours];
        const auto first = lines.begin() + static_cast<std::ptrdiff_t>(entry.FirstLine);
        lines.erase(first, lines.begin() + static_cast<std::ptrdiff_t>(entry.LastLine + 1));
        if (entry.LastLine == block->Last) {
            // The line before now ends the list: it must not go on into the next resource.
            std::string& previous = lines[entry.FirstLine - 1];
            const std::size_t backslash = Body(previous).size() - 1;
            previous.erase(backslash, 1);
        }
        removed = true;
    }
    if (!removed) {
        return std::nullopt;
    }
    return JoinLines(lines);
}

std::string NewPreferencesFile(const std::string& visibleName, const std::string& command) {
    // The start ends with a continued "programs:" line, so this entry becomes the list's only one.
    return NewPreferencesStart() + ProgramsEntryLine(visibleName, command) + "\n";
}

std::string NewPreferencesStart() {
    return "# XScreenSaver Preferences File\n"
           "# Written by glimmer-pack install. Settings missing here keep the system's defaults;\n"
           "# xscreensaver-settings rewrites this file with all of them.\n"
           "\n"
           "mode:\t\tone\n"
           "selected:\t0\n"
           "\n"
           "programs:\t\\\n";
}

}  // namespace glimmer::pack
