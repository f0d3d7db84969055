// The run's private folder for temporary files.
//
// Temporary files keep fixed names ("SSIMG.jpg", "SSSND.mp3", ...), so they live in a folder made
// for this run alone (mode 0700, under $TMPDIR or /tmp): two runs never share a file, and no
// other user can plant one. The folder is removed at exit; a program that ends on a signal
// calls RemoveTempFolder from its orderly shutdown, or AbandonTempFolder from its signal
// watchdog. A run killed outright (SIGKILL, a crash) cannot remove its folder: the folder holds a
// lock file that its run keeps locked, and the next run removes the folders whose lock is free.
#pragma once

#include <string>
#include <string_view>

namespace glimmer {

// The folder's path with a trailing '/'; made on the first call. Empty when it cannot be made
// (then every temporary file fails to open, which its user handles as a failed load).
std::string GetTempFolder();

// Removes the folder and everything in it; the next GetTempFolder makes a new one.
void RemoveTempFolder();

// The process is about to end on a signal: removes the folder and makes no new one. Called from
// the signal watchdog's thread while other threads may still be writing or reading files in the
// folder (their open files stay valid; new ones fail to open, as a failed load). Waits at most a
// moment for a thread that is making or removing the folder.
void AbandonTempFolder();

// Removes the private folders under $TMPDIR or /tmp that a run of ours made and left behind when
// it was killed: named like ours, owned by this user, with a lock file that no process holds. A
// folder without such a lock file is never touched. Returns how many were removed.
int RemoveStaleTempFolders();

// The extension as a temporary file name may carry it: a dot and word characters only, so a
// package's extension can never name another folder.
std::string SafeTempExtension(std::string_view extension);

// A file of the run's folder: prefix + the safe form of extension ("SSSND" + ".mp3").
std::string TempFileName(std::string_view prefix, std::string_view extension);

// Removes file; a file that does not exist is not an error.
void RemoveTempFile(const std::string& file);

}  // namespace glimmer
