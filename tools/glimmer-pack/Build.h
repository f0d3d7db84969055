// `glimmer-pack build`: a copy of the runtime with the manifest's package appended.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "FieldValues.h"
#include "Photos.h"

namespace glimmer::pack {

// Where a build stands, for a program that shows it: the photo being prepared (Action names what
// is done to it), then the entry bytes packed so far.
struct BuildStep {
    std::size_t Photo = 0;  // photos prepared so far, of Photos
    std::size_t Photos = 0;
    std::string Action;       // "turning upright", "reducing", ...; empty while packing
    std::int64_t Packed = 0;  // entry bytes written so far, of Bytes
    std::int64_t Bytes = 0;
    std::size_t Files = 0;  // entries in the package
};

struct BuildRequest {
    std::string Manifest;
    std::string Output;
    std::string Runtime;  // empty: glimmer-saver beside this program
    PhotoOptions Photos;
    bool AllowOutside = false;  // pack entries whose files lie outside the manifest's folder
    // The folder the manifest's entry names are relative to; empty: the manifest's own.
    std::string Folder;
    // Called on the building thread as the build goes on; nothing but the summary and warnings
    // then goes to stderr.
    std::function<void(const BuildStep&)> Progress;
    // Set from another thread to stop the build: it then fails with "the build was cancelled"
    // and leaves no output behind (an existing output stays as it was).
    const std::atomic<bool>* Cancel = nullptr;
};

// Checks every entry as the runtime will read it, then writes the output to a temporary file
// beside it and renames it over the output only when complete, so a failure, or an interrupt,
// leaves an existing output as it was. Progress goes to stderr, the closing summary to out.
Expected<Ok, Error> BuildScreenSaver(const BuildRequest& request, std::ostream& out);

// Removes the temporary output of a build under way; called by the signal watchdog, on its own
// thread, when a signal ends the program.
void RemovePendingOutput();

}  // namespace glimmer::pack
