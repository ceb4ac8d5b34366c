// Temporary trees for tests: an emulated handheld's root (drive directories,
// info file) and plain files in it, removed again with their contents.
#pragma once

#include <string>

// Makes a fresh empty directory under the temporary directory; its path.
std::string make_temp_dir(const std::string &prefix = "tav");
// Makes an emulated handheld root with drive directories C and D (and the
// given info text as handheld.txt when not empty); its path.
std::string make_temp_handheld(const std::string &info_text = "");
// Writes bytes into a file, making the directories above it.
bool write_file(const std::string &path, const std::string &bytes);
// The bytes of a file; empty when it cannot be read.
std::string read_file(const std::string &path);
bool file_exists(const std::string &path);
// Removes a tree (links are removed, not followed).
void remove_tree(const std::string &path);
