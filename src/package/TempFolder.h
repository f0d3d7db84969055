// The run's private folder for temporary files.
//
// Temporary files keep fixed names ("SSIMG.jpg", "SSSND.mp3", ...), so they live in a folder made
// for this run alone (mode 0700, under $TMPDIR or /tmp): two runs never share a file, and no
// other user can plant one. The folder is removed at exit; a program that ends on a signal
// calls RemoveTempFolder from its orderly shutdown.
#pragma once

#include <string>

namespace glimmer {

// The folder's path with a trailing '/'; made on the first call. Empty when it cannot be made
// (then every temporary file fails to open, which its user handles as a failed load).
std::string GetTempFolder();

// Removes the folder and everything in it; the next GetTempFolder makes a new one.
void RemoveTempFolder();

}  // namespace glimmer
