#pragma once
// The list of MetaStock folders a run is given: the settings hold the first
// one apart (older versions store and read only that one), the window's
// field shows them all separated by ";", the Windows convention for lists
// of paths.
#include <string>
#include <vector>

#include "app/run/RunSettings.h"

namespace vz::app {

inline constexpr char kFolderListSeparator = ';';

// msDir, then moreMsDirs.
std::vector<std::string> ListedMsDirs(const TRunSettings& run);
// Sets msDir to the first folder (or "" for none) and moreMsDirs to the rest.
void SetListedMsDirs(TRunSettings& run, const std::vector<std::string>& folders);

// The folders of a field text: split at ";", each trimmed of blanks; empty
// entries dropped.
std::vector<std::string> SplitFolderList(const std::string& text);
// The field text of a list of folders.
std::string JoinFolderList(const std::vector<std::string>& folders);

}  // namespace vz::app
