// Small helpers for tests that work with real files: a private folder and whole-file I/O.
#pragma once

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

}  // namespace glimmer::test
