/*
 * Lists a folder with readdir, keeping subfolder names and noting a regular file whose name is
 * "master" in any letter case. Entries that are neither directories nor regular files, symbolic
 * links among them, are skipped, and so are "." and "..".
 */
#include "platform/FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace vz::platform {

namespace {

bool IsMasterName(const char* name) {
  static constexpr char kMaster[] = "master";
  // The loop also covers the terminating NUL, so "MASTER" matches but "masters" does not; a
  // shorter name stops at its own NUL before reading past it.
  for (size_t i = 0; i < sizeof kMaster; ++i) {
    const char c = name[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kMaster[i]) return false;
  }
  return true;
}

}  // namespace

bool ListFolder(const std::string& folder, FolderListing& listing, std::string& why) {
  listing = FolderListing{};
  std::string base = folder.empty() ? std::string(".") : folder;
  DIR* dir = opendir(base.c_str());
  if (!dir) {
    why = std::strerror(errno);
    return false;
  }
  if (base.back() != '/') base += '/';
  // errno is cleared before each readdir, because readdir reports both the end of the listing and
  // an error by returning null.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      // Some file systems do not tell the type in the listing.
      struct stat st {};
      if (lstat((base + name).c_str(), &st) != 0) continue;
      // When the type is not in the listing, lstat supplies it without following links, and
      // anything other than a directory or regular file is classed as a link so that it is
      // ignored.
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
    }
    if (type == DT_DIR) listing.subfolders.emplace_back(name);
    else if (type == DT_REG && IsMasterName(name)) listing.hasMaster = true;
    errno = 0;
  }
  const int readError = errno;
  closedir(dir);
  if (readError != 0) {
    why = std::strerror(readError);
    return false;
  }
  return true;
}

}  // namespace vz::platform
