#include "tools/PackTool.h"

#include <algorithm>

#ifndef GLIMMER_PACK_PATH
#error "GLIMMER_PACK_PATH must name the glimmer-pack program"
#endif

namespace glimmer::test {

namespace fs = std::filesystem;

PackTool::PackTool() : Runtime(Dir.Path() / "runtime") {
    WriteFile(Runtime.string(), PatternBytes(300, 7));
}

ProcessResult PackTool::Pack(const std::vector<std::string>& args) const {
    std::vector<std::string> command{GLIMMER_PACK_PATH};
    command.insert(command.end(), args.begin(), args.end());
    // A bound for a hung tool, not a speed check: a build that checks a picture made slow on
    // purpose takes seconds, and many times that on a machine busy with parallel builds.
    return Run(command, std::chrono::minutes(2));
}

ProcessResult PackTool::Build(const fs::path& manifest, const std::string& name,
                              const std::vector<std::string>& extra) const {
    std::vector<std::string> args{"build",     manifest.string(), "-o", (Folder() / name).string(),
                                  "--runtime", Runtime.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Pack(args);
}

fs::path PackTool::Extract(const fs::path& saver) const {
    const fs::path out = Folder() / (saver.filename().string() + "-extracted");
    fs::remove_all(out);
    const ProcessResult run = Pack({"extract", saver.string(), out.string()});
    if (!run.Exited || run.ExitCode != 0) {
        return {};
    }
    return out;
}

bool IsOneLine(const std::string& text) {
    return !text.empty() && text.back() == '\n' && std::count(text.begin(), text.end(), '\n') == 1;
}

}  // namespace glimmer::test
