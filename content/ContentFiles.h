#pragma once
// The designers' files (content/data/*.json) as the game reads them at start: the built-in copies,
// or a designer's folder (`--content-dir DIR`) so an edited file is played without a rebuild.
#include <string>
#include <string_view>
#include <vector>

namespace backlot::content {

// The content files by name, in the order they are read.
std::vector<std::string_view> ContentFileNames();

// Reads every content file and puts what they hold in play for the scenes built afterwards. With
// an empty `folder` the built-in copies are read. Otherwise each file is read from `folder` when it
// is there, and a file missing from it keeps its built-in copy (a designer copies only the file
// they edit); the start log names where each one came from. A folder that is not there, or a
// *.json in it that is no content file (a misspelt file name), is refused. False, with *error
// naming the file, the entry and the member, when any file is refused; nothing is put in play then.
bool LoadContent(const std::string& folder, std::string* error);

}  // namespace backlot::content
