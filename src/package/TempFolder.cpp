#include "package/TempFolder.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace glimmer {

namespace {

std::mutex FolderLock;
std::string FolderPath;  // guarded by FolderLock
bool CleanupRegistered = false;

std::string BaseFolder() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && *tmp != '\0' && std::filesystem::is_directory(tmp)) {
        return tmp;
    }
    return "/tmp";
}

}  // namespace

std::string GetTempFolder() {
    std::lock_guard guard(FolderLock);
    if (!FolderPath.empty()) {
        return FolderPath;
    }
    std::string pattern = BaseFolder() + "/glimmer-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {  // mkdtemp makes the folder with mode 0700
        return {};
    }
    FolderPath = std::string(name.data()) + "/";
    if (!CleanupRegistered) {
        CleanupRegistered = true;
        std::atexit(RemoveTempFolder);
    }
    return FolderPath;
}

void RemoveTempFolder() {
    std::lock_guard guard(FolderLock);
    if (FolderPath.empty()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(FolderPath, ignored);
    FolderPath.clear();
}

std::string SafeTempExtension(std::string_view extension) {
    std::string safe;
    for (const char c : extension) {
        if (c == '.' || c == '_' || std::isalnum(static_cast<unsigned char>(c)) != 0) {
            safe += c;
        }
    }
    return safe;
}

std::string TempFileName(std::string_view prefix, std::string_view extension) {
    return GetTempFolder() + std::string(prefix) + SafeTempExtension(extension);
}

void RemoveTempFile(const std::string& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

}  // namespace glimmer
