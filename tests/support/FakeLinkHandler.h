// A stand-in for the desktop's link handler (xdg-open) that writes down every address it is
// given, first on PATH while the object lives.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace glimmer::test {

class FakeLinkHandler {
public:
    // Puts the stand-in into folder/bin; what it is given goes to folder/opened.
    explicit FakeLinkHandler(const std::filesystem::path& folder) : Record(folder / "opened") {
        const auto bin = folder / "bin";
        std::filesystem::create_directories(bin);
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" >> " << Record.string() << "\n";
        ::chmod((bin / "xdg-open").c_str(), 0755);
        OldPath = std::getenv("PATH");
        setenv("PATH", (bin.string() + ":" + OldPath).c_str(), 1);
    }
    ~FakeLinkHandler() { setenv("PATH", OldPath.c_str(), 1); }
    FakeLinkHandler(const FakeLinkHandler&) = delete;
    FakeLinkHandler& operator=(const FakeLinkHandler&) = delete;

    // The addresses opened so far, in order.
    std::vector<std::string> Opened() const {
        std::ifstream in(Record);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    std::filesystem::path Record;
    std::string OldPath;
};

}  // namespace glimmer::test
