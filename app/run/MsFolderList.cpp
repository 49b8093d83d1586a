/*
 * Moves the MetaStock folder list between three forms: the settings' msDir plus moreMsDirs, one
 * flat vector, and the window's ";"-joined field text. SplitFolderList trims entries and drops
 * empty ones, and JoinFolderList skips empty ones, so joining what was split gives a normalized
 * text.
 */
#include "app/run/MsFolderList.h"

namespace vz::app {

std::vector<std::string> ListedMsDirs(const TRunSettings& run) {
  std::vector<std::string> folders{run.msDir};
  folders.insert(folders.end(), run.moreMsDirs.begin(), run.moreMsDirs.end());
  return folders;
}

void SetListedMsDirs(TRunSettings& run, const std::vector<std::string>& folders) {
  run.msDir = folders.empty() ? std::string() : folders.front();
  // When the list is empty, both ends of the range are end(), so moreMsDirs is cleared and begin()
  // + 1 is never formed.
  run.moreMsDirs.assign(folders.empty() ? folders.end() : folders.begin() + 1, folders.end());
}

std::vector<std::string> SplitFolderList(const std::string& text) {
  std::vector<std::string> folders;
  size_t begin = 0;
  // The loop runs while begin <= size, so the text after the last separator is read too. For
  // example, "a; ;b;" yields "a" and "b", and then begin passes size + 1.
  while (begin <= text.size()) {
    size_t end = text.find(kFolderListSeparator, begin);
    if (end == std::string::npos) end = text.size();
    size_t first = begin;
    size_t last = end;
    while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
    if (last > first) folders.push_back(text.substr(first, last - first));
    begin = end + 1;
  }
  return folders;
}

std::string JoinFolderList(const std::vector<std::string>& folders) {
  std::string text;
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    if (!text.empty()) text += kFolderListSeparator;
    text += folder;
  }
  return text;
}

}  // namespace vz::app
