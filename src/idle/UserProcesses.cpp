/*
 * Walks /proc, keeping only the all-digit entries whose directory belongs to the calling user's
 * uid. It hands each one's executable path to the callback until the callback asks to stop.
 */
#include "idle/UserProcesses.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace glimmer::idle {

namespace fs = std::filesystem;

void ForEachProcessOfThisUser(const std::function<bool(long pid, const fs::path& program)>& found) {
    // The error-code forms throughout: a process may end while the folder is read.
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string pid = entry->path().filename().string();
        struct stat status {};
        // Entries such as /proc/self are skipped by the digit test before any stat call.
        if (pid.find_first_not_of("0123456789") != std::string::npos ||
            ::stat(entry->path().c_str(), &status) != 0 || status.st_uid != ::getuid()) {
            continue;
        }
        std::error_code unreadable;
        const fs::path program = fs::read_symlink(entry->path() / "exe", unreadable);
        // A true answer ends the walk at once. A failed directory read also ends the loop, with no
        // report.
        if (!unreadable && found(std::stol(pid), program)) {
            return;
        }
    }
}

}  // namespace glimmer::idle
