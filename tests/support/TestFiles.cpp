/*
 * Implements the file helpers that the tests share: a temporary folder made with mkdtemp and
 * removed recursively, whole-file reads and writes that throw std::runtime_error on failure,
 * seeded filler bytes, and scans of a $TMPDIR for glimmer- folders.
 */
#include "support/TestFiles.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace glimmer::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "glimmer-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so Folder is taken from pattern after the call.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    Folder = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Errors are dropped so that the destructor never throws.
    std::filesystem::remove_all(Folder, ignored);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes PatternBytes(std::size_t count, std::uint32_t seed, bool smooth) {
    Bytes bytes(count);
    // Seed 0 starts at state 1; each byte then comes from one linear congruential step of the
    // state.
    std::uint32_t state = seed * 2654435761u + 1u;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        // Smooth bytes rise by one every 97 bytes, plus the state's top two bits (0 to 3), and
        // wrap past 255; otherwise the byte is the state's top byte.
        bytes[i] = smooth ? static_cast<std::uint8_t>((i / 97) + (state >> 30))
                          : static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

Bytes Concat(const Bytes& a, const Bytes& b) {
    Bytes result = a;
    result.insert(result.end(), b.begin(), b.end());
    return result;
}

std::vector<std::filesystem::path> PrivateFolders(const std::filesystem::path& tmp) {
    std::vector<std::filesystem::path> folders;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(tmp, ignored)) {
        // The prefix also matches TempDir's glimmer-test- folders when tmp is the system temporary
        // folder. A missing tmp yields an empty list.
        if (entry.path().filename().string().rfind("glimmer-", 0) == 0) {
            folders.push_back(entry.path());
        }
    }
    return folders;
}

bool WaitForPrivateFile(const std::filesystem::path& tmp, const std::string& prefix,
                        std::chrono::milliseconds limit) {
    // Rescans every private folder once a millisecond; with a zero limit it returns false without
    // looking at all.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& folder : PrivateFolders(tmp)) {
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
                if (entry.path().filename().string().rfind(prefix, 0) == 0) {
                    return true;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace glimmer::test
