/*
 * Gives install and uninstall their file operations, and each failure comes back as one line that
 * names the path and the system's reason. ReplaceFile creates an AtomicFile, lets a callback fill
 * its temporary, and then calls Finish with the mode and Place to put the result at the target.
 * The text overload and CopyExecutable both go through ReplaceFile. MakeFolder, ReadText and
 * RemoveFile wrap the filesystem and stream calls and report errors the same way.
 */
#include "InstallFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/AtomicFile.h"

namespace glimmer::pack {

namespace fs = std::filesystem;

// The callback gets a stream on the temporary, not on the target. The inner block closes that
// stream before Finish, so the file is shut before its mode is set and it is placed.
Expected<Ok, Error> ReplaceFile(const fs::path& target, mode_t mode,
                                const std::function<bool(std::ostream&)>& write) {
    auto file = AtomicFile::Create(target);
    if (!file) {
        return Fail("cannot write in " + target.parent_path().string() + ": " +
                    std::strerror(file.Error().Errno));
    }
    bool written = false;
    {
        std::ofstream out(file->TemporaryPath(), std::ios::binary | std::ios::trunc);
        written = write(out) && out.flush().good();
    }
    // This returns before Finish and Place run, so the target keeps its old content.
    if (!written) {
        return Fail("cannot write " + target.string() + ": " + std::strerror(errno));
    }
    // Place runs only when Finish succeeded. Either failure is reported with the errno carried in
    // its Error rather than the global errno.
    auto placed = file->Finish(mode);
    if (placed) {
        placed = file->Place();
    }
    if (!placed) {
        return Fail("cannot write " + target.string() + ": " + std::strerror(placed.Error().Errno));
    }
    return Ok{};
}

Expected<Ok, Error> ReplaceFile(const fs::path& target, mode_t mode, const std::string& text) {
    return ReplaceFile(target, mode, [&text](std::ostream& out) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return out.good();
    });
}

Expected<Ok, Error> MakeFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return Fail("cannot make " + folder.string() + ": " + error.message());
    }
    return Ok{};
}

// The folder is made first, because AtomicFile::Create puts its temporary beside the target.
Expected<Ok, Error> CopyExecutable(const std::string& file, const fs::path& target) {
    TRY(MakeFolder(target.parent_path()));
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return Fail(file + ": cannot open: " + std::strerror(errno));
    }
    // The whole input buffer is streamed out. Only a bad input stream counts as failure here;
    // ReplaceFile's flush check covers the output side.
    return ReplaceFile(target, 0755, [&in](std::ostream& out) {
        out << in.rdbuf();
        return !in.bad();
    });
}

Expected<std::string, Error> ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Fail("cannot read " + path.string() + ": " + std::strerror(errno));
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return Fail("cannot read " + path.string());
    }
    return text;
}

Expected<bool, Error> RemoveFile(const fs::path& path) {
    std::error_code error;
    // fs::remove returns false with no error when nothing was there, so a missing path is not a
    // failure and the caller learns it from the false.
    const bool removed = fs::remove(path, error);
    if (error) {
        return Fail("cannot remove " + path.string() + ": " + error.message());
    }
    return removed;
}

}  // namespace glimmer::pack
