// Small helpers for tests that work with real files: a private folder and whole-file I/O.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace glimmer::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return Folder; }
    std::string File(const std::string& name) const { return (Folder / name).string(); }

private:
    std::filesystem::path Folder;
};

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

// Deterministic filler bytes: compressible when smooth is true, noise-like otherwise.
Bytes PatternBytes(std::size_t count, std::uint32_t seed, bool smooth = false);

Bytes Concat(const Bytes& a, const Bytes& b);

// The private folders ("glimmer-XXXXXX") that runs and tools made under tmp, their $TMPDIR.
std::vector<std::filesystem::path> PrivateFolders(const std::filesystem::path& tmp);

// Polls closely (a step of a start takes milliseconds) until a file whose name starts with prefix
// is in a private folder under tmp; false after limit.
bool WaitForPrivateFile(const std::filesystem::path& tmp, const std::string& prefix,
                        std::chrono::milliseconds limit);

}  // namespace glimmer::test
