// Options kept in one text file per screen saver: $XDG_CONFIG_HOME/Glimmerbox/NAME.conf.
//
// NAME is the title with every byte outside "A-Z a-z 0-9 space . _ -" written as %XX and a
// leading dot as %2E, so no title can name a path outside the folder. The file holds a comment
// line naming the title, then one "Name=dword:DECIMAL" or "Name=sz:TEXT" line per value, where
// TEXT writes "\\" for a backslash and "\xHH" for bytes below 0x20 or above 0x7E. Files are
// written beside the old one and renamed over it, so a crash never leaves half a file.
#pragma once

#include <filesystem>

#include "platform/OptionStore.h"

namespace glimmer {

class ConfigFileOptionStore : public OptionStore {
public:
    // folder: where the files live; by default $XDG_CONFIG_HOME/Glimmerbox (~/.config/Glimmerbox).
    explicit ConfigFileOptionStore(std::filesystem::path folder = DefaultFolder());

    static std::filesystem::path DefaultFolder();
    // The file name (without folder) that holds title's options.
    static std::string FileNameFor(std::string_view title);

    Expected<std::optional<StoredValues>, Error> Read(std::string_view title) override;
    Expected<Ok, Error> Write(std::string_view title, const StoredValueList& values) override;

    std::filesystem::path PathFor(std::string_view title) const {
        return Folder / FileNameFor(title);
    }

private:
    std::filesystem::path Folder;
};

// The text forms of the file, exposed for tests.
std::string EscapeStoredText(std::string_view text);
std::optional<std::string> UnescapeStoredText(std::string_view text);

}  // namespace glimmer
