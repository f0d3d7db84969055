// `glimmer-pack build`: a copy of the runtime with the manifest's package appended.
#pragma once

#include <string>

#include "FieldValues.h"
#include "Photos.h"

namespace glimmer::pack {

struct BuildRequest {
    std::string Manifest;
    std::string Output;
    std::string Runtime;  // empty: glimmer-saver beside this program
    PhotoOptions Photos;
};

// The output is written to a temporary file beside it and renamed over it only when complete,
// so a failure, or an interrupt, leaves an existing output as it was.
Expected<Ok, ToolError> BuildScreenSaver(const BuildRequest& request);

// Removes the temporary output of a build under way; called by the signal watchdog, on its own
// thread, when a signal ends the program.
void RemovePendingOutput();

}  // namespace glimmer::pack
