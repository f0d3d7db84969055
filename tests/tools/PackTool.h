// Running the real glimmer-pack from tests: a private folder with a stand-in runtime, and the
// commands a user types.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TestFiles.h"

namespace glimmer::test {

class PackTool {
public:
    PackTool();

    const std::filesystem::path& Folder() const { return Dir.Path(); }
    std::string File(const std::string& name) const { return Dir.File(name); }

    // glimmer-pack with args, to its end.
    ProcessResult Pack(const std::vector<std::string>& args) const;

    // Builds manifest into Folder()/name with the stand-in runtime, after the extra arguments.
    ProcessResult Build(const std::filesystem::path& manifest, const std::string& name,
                        const std::vector<std::string>& extra = {}) const;

    // Extracts the package of saver into a fresh folder and returns the folder.
    std::filesystem::path Extract(const std::filesystem::path& saver) const;

private:
    TempDir Dir;
    std::filesystem::path Runtime;
};

// Whether text is exactly one line, as every error of glimmer-pack is.
bool IsOneLine(const std::string& text);

}  // namespace glimmer::test
