#pragma once
// The directory checks of validation, each with the reason a user can act
// on: which folder, and what is wrong with it.
#include <string>
#include <vector>

namespace vz::app {

// Empty when `dir` holds a MASTER file (the name matched without regard to
// case, as a plain file; EMASTER is optional); else why not, naming the folder.
// An empty `dir` is the current directory.
std::string MsDirectoryProblem(const std::string& dir);

// Empty when the listed MetaStock folders can be read: without subfolders
// each one holds a MASTER file (MsDirectoryProblem); with them each one is a
// folder and its tree holds at least one MetaStock folder. Else why not,
// naming the first folder that fails.
std::string MsFoldersProblem(const std::vector<std::string>& folders, bool subfolders);

// Creates the output folder with its missing parents. Empty when done (or it
// existed), else why not, naming the folder.
std::string CreateOutputProblem(const std::string& dir);

// Empty when a file can be created in the folder; else the system's reason,
// naming the folder. Checked before the input is read, so that an output
// folder that cannot take the archives fails at once, not after the read.
std::string WriteOutputProblem(const std::string& dir);

}  // namespace vz::app
