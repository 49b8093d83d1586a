#pragma once
// The MetaStock folders a run reads: the listed folders, and with
// "Include subfolders" every folder below each of them that holds a MASTER
// file. Order: each listed folder in turn; within its tree the folder
// itself first, then its subfolders depth-first, siblings by name without
// regard to case. Links, junctions and other reparse points below a listed
// folder are not followed. A folder reached twice (listed twice, or inside
// another listed tree) is taken once, at its first place.
#include <string>
#include <vector>

namespace vz::app {

struct MsFolderSearch {
  // The folders found, each ending with the directory separator.
  std::vector<std::string> folders;
  // Why the search failed ("" when it did not), naming the folder: a listed
  // folder that is missing, a folder of a tree that cannot be listed, a
  // listed tree without any MetaStock folder.
  std::string problem;
  // The failure is a listed folder that does not exist.
  bool missing = false;
  // Folders listed while searching (for the cost of a walk).
  size_t listed = 0;
};

// `listed` as the settings hold them (ending with the separator; "" is the
// current folder). Without `subfolders` the listed folders are taken as they
// are, less repeats.
MsFolderSearch FindMsFolders(const std::vector<std::string>& listed, bool subfolders);

// Only whether FindMsFolders would fail: each listed tree is walked until
// its first MetaStock folder, so the check costs little on a large tree.
// `folders` then holds those first folders.
MsFolderSearch CheckMsFolders(const std::vector<std::string>& listed, bool subfolders);

}  // namespace vz::app
