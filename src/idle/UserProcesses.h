// The processes of this user, read from /proc: glimmer-idle and glimmer-pack both look there for
// a screen-saver daemon the session already runs.
#pragma once

#include <filesystem>
#include <functional>

namespace glimmer::idle {

// Calls found(pid, program path) for each process of this user until it returns true. Processes
// whose program cannot be read (they ended meanwhile) are passed over.
void ForEachProcessOfThisUser(
    const std::function<bool(long pid, const std::filesystem::path& program)>& found);

}  // namespace glimmer::idle
