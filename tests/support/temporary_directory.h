// Test helper: a fresh directory under the system's temporary directory,
// removed with everything in it when the helper ends, and small file helpers.
#pragma once

#include <string>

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

// Writes bytes to a file, replacing it; false on failure.
bool write_whole_file(const std::string &path, const std::string &bytes);
// The bytes of a file; empty when it cannot be read.
std::string read_whole_file(const std::string &path);
