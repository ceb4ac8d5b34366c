// Temporary files for tests: fresh directories under the temporary directory
// (by hand or removed with their contents when a temporary_directory ends),
// and whole files written, read and removed.
#pragma once

#include <string>

// Makes a fresh empty directory under the temporary directory; its path
// (empty when it could not be made).
std::string make_temp_dir(const std::string &prefix = "tav");

// The same on a file system with user extended attributes: under the
// temporary directory, or, where that has none, under the current directory.
std::string make_temp_dir_with_extended_attributes(const std::string &prefix = "tav");

// A fresh directory that is removed with everything in it at the end of the scope.
class temporary_directory {
  public:
    temporary_directory();
    ~temporary_directory();
    temporary_directory(const temporary_directory &) = delete;
    temporary_directory &operator=(const temporary_directory &) = delete;

    const std::string &path() const { return path_; }
    // The path of a name inside the directory.
    std::string file(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Writes bytes into a file, replacing it and making the directories above it.
bool write_file(const std::string &path, const std::string &bytes);
// The bytes of a file; empty when it cannot be read.
std::string read_file(const std::string &path);
bool file_exists(const std::string &path);
// Removes a tree (links are removed, not followed).
void remove_tree(const std::string &path);
