/*
 * Checks the folders that validation needs: a MetaStock input folder, the output folder's
 * creation, and whether the output folder can be written. Each check returns an empty string on
 * success, or a reason that names the folder as the user typed it. FolderPath turns the typed text
 * into a path to test, and Shown turns it into the name used in messages.
 */
#include "app/window/DirectoryChecks.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/run/MsFolderTree.h"
#include "app/run/PathText.h"
#include "platform/FileSystem.h"

namespace vz::app {

namespace fs = std::filesystem;

namespace {

// Trailing separators are dropped but a lone one is kept, so a root path stays a root. For
// example, "data//" becomes "data", and an empty text becomes ".".
fs::path FolderPath(const std::string& dir) {
  std::string path = dir;
  while (path.size() > 1 && path.back() == kDirSeparator) path.pop_back();
  return path.empty() ? fs::path(".") : platform::PathFromUtf8(path);
}

std::string Shown(const std::string& dir) { return dir.empty() ? std::string("the current folder") : dir; }

}  // namespace

std::string MsDirectoryProblem(const std::string& dir) {
  const fs::path folder = FolderPath(dir);
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (!fs::exists(status)) return Shown(dir) + ": no such folder";
  if (!fs::is_directory(status)) return Shown(dir) + ": not a folder";
  // MASTER is enough: directories without EMASTER open too.
  bool master = false;
  // A listing error ends the loop and is reported after it. An entry whose type cannot be read is
  // skipped, and names compare lower-cased, so "Master" also counts.
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const std::string name = LowerAscii(platform::Utf8FromPath(it->path().filename()));
    master = master || name == "master";
  }
  if (ec) return Shown(dir) + ": cannot list the folder: " + ec.message();
  if (!master) return Shown(dir) + ": no MASTER file";
  return {};
}

std::string MsFoldersProblem(const std::vector<std::string>& folders, bool subfolders) {
  if (!subfolders) {
    for (const std::string& folder : folders)
      if (std::string why = MsDirectoryProblem(folder); !why.empty()) return why;
    return {};
  }
  return CheckMsFolders(folders, true).problem;
}

std::string CreateOutputProblem(const std::string& dir) {
  const fs::path folder = FolderPath(dir);
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (fs::exists(status) && !fs::is_directory(status)) return Shown(dir) + ": not a folder";
  // The result is judged by whether the folder exists afterwards, not by this call's error. A
  // folder that already existed, or that appeared meanwhile, therefore passes.
  fs::create_directories(folder, ec);
  std::error_code statusError;
  if (fs::is_directory(folder, statusError)) return {};
  return Shown(dir) + ": " + (ec ? ec.message() : std::string("not created"));
}

std::string WriteOutputProblem(const std::string& dir) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count() % 1000000;
  // Stamp 123456 with counter 0 gives ".vuzuz-write-test-123456-0.tmp". The counter keeps two
  // probes taken in the same tick apart.
  const fs::path probe =
      FolderPath(dir) / (".vuzuz-write-test-" + std::to_string(stamp) + "-" + std::to_string(counter++) + ".tmp");
  // One byte written through: a full disk refuses it, an empty file might pass.
  errno = 0;
  std::ofstream out(probe, std::ios::binary | std::ios::trunc);
  if (out) {
    out.put('\0');
    out.flush();
  }
  // errno is read before close and remove can overwrite it. If it is zero, the message falls back
  // to generic text.
  const int writeError = errno;
  const bool written = static_cast<bool>(out);
  out.close();
  std::error_code ec;
  // The probe is removed whether or not the write worked, and any failure to remove it is ignored.
  fs::remove(probe, ec);
  if (written) return {};
  return Shown(dir) + ": " + (writeError ? std::generic_category().message(writeError) : std::string("cannot write there"));
}

}  // namespace vz::app
