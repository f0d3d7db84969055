// What the fuzz targets share: each input is written to a file first, since the runtime reads
// its packages and pictures from files, and a harness fault ends the run loudly.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace glimmer::fuzz {

// A fault of the harness itself, not a finding: named after the program, then abort.
[[noreturn]] inline void Fatal(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, what, detail.c_str());
    std::abort();
}

inline void WriteInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        Fatal("cannot create the input file", path);
    }
    while (size > 0) {
        const ssize_t n = ::write(descriptor, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Fatal("cannot write the input file", path);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    ::close(descriptor);
}

}  // namespace glimmer::fuzz
