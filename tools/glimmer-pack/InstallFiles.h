// The file operations of `glimmer-pack install` and `uninstall`: every file is written whole or
// not at all, and every failure is one line that names the file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "FieldValues.h"

namespace glimmer::pack {

// Writes target through a temporary beside it that is renamed over it when complete, so a
// failure leaves the old file as it was.
Expected<Ok, Error> ReplaceFile(const std::filesystem::path& target, mode_t mode,
                                const std::function<bool(std::ostream&)>& write);
Expected<Ok, Error> ReplaceFile(const std::filesystem::path& target, mode_t mode,
                                const std::string& text);

Expected<Ok, Error> MakeFolder(const std::filesystem::path& folder);

// A copy of file at target, executable by everyone, in a folder made when missing.
Expected<Ok, Error> CopyExecutable(const std::string& file, const std::filesystem::path& target);

Expected<std::string, Error> ReadText(const std::filesystem::path& path);

// True when there was a file to remove.
Expected<bool, Error> RemoveFile(const std::filesystem::path& path);

}  // namespace glimmer::pack
