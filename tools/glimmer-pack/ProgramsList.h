// The `programs:` list of XScreenSaver's per-user preferences file, `~/.xscreensaver`, edited as
// text so that everything but our own entry stays byte for byte as it was.
//
// The file is a resource file: a line ending in a backslash goes on in the next line, `\n` ends
// one program entry, any other backslash escapes the character after it. An entry reads
// `[-] [visual:] ["Visible name"] command...`; the daemon hands the command to /bin/sh. Our entry
// is one physical line of its own, found again by its command (the installed executable).
#pragma once

#include <optional>
#include <string>

namespace glimmer::pack {

// The command that runs the executable at path: the path as it is when it holds only characters
// that mean nothing to the shell (XScreenSaver then also finds the file and lists the entry as
// installed), single-quoted otherwise.
std::string ShellCommandFor(const std::string& path);

// Our entry's physical line, without its line end: the visible name quoted, then the command,
// escaped for the resource file. The visible name must hold no '"' and no control character.
std::string ProgramsEntryLine(const std::string& visibleName, const std::string& command);

// The file with our entry for command added at the end of the programs list, or put in the place
// of the entry that already runs command (which keeps its place and its enabled state).
std::string WithProgramsEntry(const std::string& file, const std::string& visibleName,
                              const std::string& command);

// The file without the entries that run command; nothing when it has none.
std::optional<std::string> WithoutProgramsEntry(const std::string& file,
                                                const std::string& command);

// A new preferences file whose only program is ours, selected to run ("mode: one"); every other
// setting keeps the system's default.
std::string NewPreferencesFile(const std::string& visibleName, const std::string& command);

// How every new preferences file begins, up to its programs list.
std::string NewPreferencesStart();

}  // namespace glimmer::pack
