#include "package/TempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace glimmer {

namespace {

using namespace std::chrono_literals;

// Private folders are named "glimmer-" and six characters of mkdtemp's alphabet, and hold the
// lock file, flock()ed for the life of the process that made the folder. The lock goes with the
// process however it ends (SIGKILL too) and is never inherited by an unrelated process, so a
// folder whose lock can be taken belongs to a run that is gone, even if its pid came back.
constexpr std::string_view FolderPrefix = "glimmer-";
constexpr std::size_t FolderSuffixLength = 6;
constexpr const char* LockName = ".owner-lock";
// Made under this name and renamed once locked: a sweep never sees the lock file unlocked.
constexpr const char* NewLockName = ".owner-lock.new";

struct FolderState {
    std::timed_mutex Lock;
    std::string Path;  // with a trailing '/'; empty while there is no folder
    int LockDescriptor = -1;
    bool Abandoned = false;  // the process is ending: no new folder
    bool CleanupRegistered = false;
};

// Never destroyed: the signal watchdog may use it while exit() runs the static destructors.
FolderState& State() {
    static auto* state = new FolderState;
    return *state;
}

std::string BaseFolder() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && *tmp != '\0' && std::filesystem::is_directory(tmp)) {
        return tmp;
    }
    return "/tmp";
}

// Puts the locked lock file into folder; its descriptor, or -1 (the folder is then still
// usable, only never swept).
int HoldFolderLock(const std::string& folder) {
    const std::string fresh = folder + NewLockName;
    const int descriptor =
        ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        return -1;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(fresh.c_str(), (folder + LockName).c_str()) != 0) {
        ::close(descriptor);
        ::unlink(fresh.c_str());
        return -1;
    }
    return descriptor;
}

// Removes folder and everything in it; another thread may be adding a file meanwhile, so a
// folder that is not yet empty is tried again.
void RemoveFolderTree(const std::string& folder) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        if (!error || !std::filesystem::exists(std::filesystem::symlink_status(folder, error))) {
            return;
        }
    }
}

bool IsPrivateFolderName(std::string_view name) {
    if (name.size() != FolderPrefix.size() + FolderSuffixLength ||
        name.substr(0, FolderPrefix.size()) != FolderPrefix) {
        return false;
    }
    for (const char c : name.substr(FolderPrefix.size())) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return true;
}

// With base open as baseDescriptor: whether name is a folder of ours whose maker is gone. On
// true, lockDescriptor holds its lock until the caller has removed it.
bool IsStaleFolder(int baseDescriptor, const char* name, int& lockDescriptor) {
    struct stat folder {};
    if (::fstatat(baseDescriptor, name, &folder, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid()) {
        return false;
    }
    const int folderDescriptor =
        ::openat(baseDescriptor, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderDescriptor < 0) {
        return false;
    }
    struct stat opened {};
    const int lock = ::fstat(folderDescriptor, &opened) == 0 && opened.st_ino == folder.st_ino &&
                             opened.st_dev == folder.st_dev
                         ? ::openat(folderDescriptor, LockName,
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                         : -1;
    ::close(folderDescriptor);
    if (lock < 0) {
        return false;
    }
    struct stat lockInfo {};
    if (::fstat(lock, &lockInfo) != 0 || !S_ISREG(lockInfo.st_mode) ||
        lockInfo.st_uid != ::geteuid() || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return false;
    }
    lockDescriptor = lock;
    return true;
}

}  // namespace

std::string GetTempFolder() {
    FolderState& state = State();
    std::lock_guard guard(state.Lock);
    if (!state.Path.empty()) {
        return state.Path;
    }
    std::string pattern = BaseFolder() + "/" + std::string(FolderPrefix) + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {  // mkdtemp makes the folder with mode 0700
        return {};
    }
    state.Path = std::string(name.data()) + "/";
    state.LockDescriptor = HoldFolderLock(state.Path);
    if (!state.CleanupRegistered) {
        state.CleanupRegistered = true;
        std::atexit(RemoveTempFolder);
    }
    return state.Path;
}

void RemoveTempFolder() {
    FolderState& state = State();
    std::lock_guard guard(state.Lock);
    if (state.Path.empty() || state.Abandoned) {
        return;
    }
    RemoveFolderTree(state.Path);
    state.Path.clear();
    if (state.LockDescriptor >= 0) {
        ::close(state.LockDescriptor);
        state.LockDescriptor = -1;
    }
}

void AbandonTempFolder() {
    FolderState& state = State();
    // The GUI thread holds the lock only to make or remove the folder; should it be stuck there,
    // the process ends without waiting.
    std::unique_lock guard(state.Lock, std::defer_lock);
    if (!guard.try_lock_for(300ms)) {
        return;
    }
    // The path stays, naming a folder that is gone, so that every later file fails to open
    // rather than land somewhere else; nothing can be opened under /dev/null either.
    state.Abandoned = true;
    if (state.Path.empty()) {
        state.Path = "/dev/null/";
    } else {
        RemoveFolderTree(state.Path);
    }
}

int RemoveStaleTempFolders() {
    const std::string base = BaseFolder();
    const int baseDescriptor = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseDescriptor < 0) {
        return 0;
    }
    DIR* listing = ::fdopendir(::dup(baseDescriptor));
    if (listing == nullptr) {
        ::close(baseDescriptor);
        return 0;
    }
    std::vector<std::string> stale;
    std::vector<int> locks;
    while (const dirent* entry = ::readdir(listing)) {
        int lock = -1;
        if (IsPrivateFolderName(entry->d_name) &&
            IsStaleFolder(baseDescriptor, entry->d_name, lock)) {
            stale.push_back(base + "/" + entry->d_name);
            locks.push_back(lock);
        }
    }
    ::closedir(listing);
    ::close(baseDescriptor);
    for (std::size_t i = 0; i < stale.size(); ++i) {
        RemoveFolderTree(stale[i]);
        ::close(locks[i]);
    }
    return static_cast<int>(stale.size());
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
