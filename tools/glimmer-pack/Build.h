// `glimmer-pack build`: a copy of the runtime with the manifest's package appended.
#pragma once

#include <ostream>
#include <string>

#include "FieldValues.h"
#include "Photos.h"

namespace glimmer::pack {

struct BuildRequest {
    std::string Manifest;
    std::string Output;
    std::string Runtime;  // empty: glimmer-saver beside this program
    PhotoOptions Photos;
    bool AllowOutside = false;  // pack entries whose files lie outside the manifest's folder
};

// Checks every entry as the runtime will read it, then writes the output to a temporary file
// beside it and renames it over the output only when complete, so a failure, or an interrupt,
// leaves an existing output as it was. Progress goes to stderr, the closing summary to out.
Expected<Ok, Error> BuildScreenSaver(const BuildRequest& request, std::ostream& out);

// Removes the temporary output of a build under way; called by the signal watchdog, on its own
// thread, when a signal ends the program.
void RemovePendingOutput();

}  // namespace glimmer::pack
