#pragma once
// One look at a folder for the walk through a tree of MetaStock folders:
// its subfolders and whether it holds a MASTER file, from a single listing.
// Links, junctions and other reparse points are neither followed nor
// listed, so a walk cannot loop or leave the tree.
#include <string>
#include <vector>

namespace vz::platform {

struct FolderListing {
  std::vector<std::string> subfolders;  // names (UTF-8), in the order the system lists them
  bool hasMaster = false;               // a regular file named MASTER, any case
};

// Lists `folder` (UTF-8, with or without a trailing separator). False, with
// the system's reason in `why`, when it cannot be listed.
bool ListFolder(const std::string& folder, FolderListing& listing, std::string& why);

}  // namespace vz::platform
