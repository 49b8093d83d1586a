/*
 * Lists a folder with FindFirstFileExW on the pattern folder\*, keeping subfolder names converted
 * to UTF-8 and noting a file named MASTER compared ordinally without regard to case. Reparse
 * points, "." and ".." are skipped, and anything that is neither a directory nor a reparse point
 * counts as a file.
 */
#include "platform/FolderListing.h"

#include <windows.h>

#include "platform/FileSystemWide.h"

namespace vz::platform {

namespace {

bool IsMasterName(const wchar_t* name) { return CompareStringOrdinal(name, -1, L"MASTER", -1, TRUE) == CSTR_EQUAL; }

}  // namespace

bool ListFolder(const std::string& folder, FolderListing& listing, std::string& why) {
  listing = FolderListing{};
  std::wstring pattern = WidePath(folder.empty() ? std::string(".") : folder);
  // Either kind of slash already at the end is kept as it is, so "C:\" becomes "C:\*" rather than
  // "C:\\*".
  if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // The listing stays empty, and the call still succeeds.
    if (code == ERROR_FILE_NOT_FOUND) return true;  // an empty drive root
    why = SystemReason(code);
    return false;
  }
  do {
    const wchar_t* name = data.cFileName;
    if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
    const DWORD attributes = data.dwFileAttributes;
    // Junctions and links are reparse points: not followed, not counted.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) listing.subfolders.push_back(Utf8Text(name, wcslen(name)));
    else if (IsMasterName(name)) listing.hasMaster = true;
  } while (FindNextFileW(find, &data));
  // The loop ends when FindNextFileW fails, and only ERROR_NO_MORE_FILES means the listing is
  // complete; any other code is reported as an error.
  const DWORD code = GetLastError();
  FindClose(find);
  if (code != ERROR_NO_MORE_FILES) {
    why = SystemReason(code);
    return false;
  }
  return true;
}

}  // namespace vz::platform
