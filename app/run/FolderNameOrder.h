#pragma once
// The order of sibling folders in a walk through a tree of MetaStock
// folders: by name without regard to case, the way a user reads a folder
// list. Each character is upper-cased on its own (simple case mapping), then
// the names compare code point by code point; names equal that way compare
// by their original characters, so the order is total and repeatable.
#include <string>

namespace vz::app {

// The simple upper-case of one code point (Latin, Greek, Cyrillic and the
// full-width Latin letters); others are returned unchanged.
char32_t SimpleUpper(char32_t c);

// True when the folder name `a` (UTF-8) comes before `b`.
bool FolderNameLess(const std::string& a, const std::string& b);

}  // namespace vz::app
