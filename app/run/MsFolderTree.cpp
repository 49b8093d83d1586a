#include "app/run/MsFolderTree.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "app/run/FolderNameOrder.h"
#include "app/run/PathText.h"
#include "platform/FileSystem.h"
#include "platform/FolderListing.h"

namespace vz::app {

namespace fs = std::filesystem;

namespace {

std::string Shown(const std::string& dir) { return dir.empty() ? std::string("the current folder") : dir; }

// The folder text as a path without its trailing separator ("x/" would not
// name a file called x).
fs::path FolderPath(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && (path.back() == '/' || path.back() == kDirSeparator)) path.pop_back();
  return path.empty() ? fs::path(".") : platform::PathFromUtf8(path);
}

// What tells two folder texts apart as folders: the folder's canonical path
// where it can be had, else the text made absolute; without regard to case
// where file names are.
std::string FolderKey(const std::string& folder) {
  std::error_code ec;
  const fs::path given = FolderPath(folder);
  fs::path key = fs::canonical(given, ec);
  if (ec) key = fs::absolute(given, ec).lexically_normal();
  std::string text = platform::Utf8FromPath(key);
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return kCaseSensitiveFileNames ? text : LowerAscii(text);
}

class TFolderWalk {
public:
  TFolderWalk(MsFolderSearch& search, bool firstOnly) : search_(search), firstOnly_(firstOnly) {}

  void Take(const std::string& folder) {
    if (seen_.insert(FolderKey(folder)).second) search_.folders.push_back(folder);
  }

  // Walks the tree of one listed folder; false when a folder of it cannot
  // be listed. `found` counts its MetaStock folders, repeats included.
  bool Walk(const std::string& top, size_t& found) {
    found = 0;
    std::vector<std::string> pending{top};
    platform::FolderListing listing;
    while (!pending.empty()) {
      const std::string folder = std::move(pending.back());
      pending.pop_back();
      std::string why;
      ++search_.listed;
      if (!platform::ListFolder(folder, listing, why)) {
        search_.problem = Shown(folder) + ": cannot list the folder: " + why;
        return false;
      }
      if (listing.hasMaster) {
        ++found;
        Take(folder);
        if (firstOnly_) return true;
      }
      std::sort(listing.subfolders.begin(), listing.subfolders.end(), FolderNameLess);
      for (auto it = listing.subfolders.rbegin(); it != listing.subfolders.rend(); ++it)
        pending.push_back(folder + *it + kDirSeparator);
    }
    return true;
  }

private:
  MsFolderSearch& search_;
  const bool firstOnly_;
  std::set<std::string> seen_;
};

}  // namespace

namespace {

MsFolderSearch Search(const std::vector<std::string>& listed, bool subfolders, bool firstOnly) {
  MsFolderSearch search;
  TFolderWalk walk(search, firstOnly);
  for (const std::string& folder : listed) {
    std::error_code ec;
    const fs::path path = FolderPath(folder);
    if (!fs::is_directory(path, ec)) {
      const bool exists = fs::exists(fs::symlink_status(path, ec));
      search.problem = Shown(folder) + (exists ? ": not a folder" : ": no such folder");
      search.missing = !exists;
      return search;
    }
    if (!subfolders) {
      walk.Take(folder);
      continue;
    }
    size_t found = 0;
    if (!walk.Walk(folder, found)) return search;
    if (found == 0) {
      search.problem = Shown(folder) + ": no folder in it holds a MASTER file";
      return search;
    }
  }
  return search;
}

}  // namespace

MsFolderSearch FindMsFolders(const std::vector<std::string>& listed, bool subfolders) {
  return Search(listed, subfolders, false);
}

MsFolderSearch CheckMsFolders(const std::vector<std::string>& listed, bool subfolders) {
  return Search(listed, subfolders, true);
}

}  // namespace vz::app
