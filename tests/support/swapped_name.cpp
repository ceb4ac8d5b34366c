// The name swapper and the search for left temporaries of swapped_name.h.
#include "swapped_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

// The thread takes its own copies of both names, so it does not rely on the caller's strings after
// the constructor returns; stop_ and exchanges_ are declared before thread_, so they are set up
// before the thread starts.
name_swapper::name_swapper(const std::string &name, const std::string &other)
    : thread_([this, name, other] {
          while (!stop_.load()) {
              // Only exchanges that succeed are counted; a failing call, for example when one name
              // is missing, just repeats.
              if (renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0) {
                  exchanges_++;
              }
          }
      }) {}

name_swapper::~name_swapper() {
    // The loop checks the flag between exchanges, so the join waits for at most one more rename
    // call.
    stop_.store(true);
    thread_.join();
}

std::string temporaries_in_tree(const std::string &directory) {
    std::string found;
    DIR *listing = opendir(directory.c_str());
    if (listing == nullptr) {
        return found;
    }
    // Recurses depth-first; a directory that cannot be opened adds nothing.
    while (dirent *entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        std::string path = directory + "/" + name;
        struct stat status {};
        // lstat does not follow links, so a link to a directory is tested by name and never
        // descended.
        if (lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            found += temporaries_in_tree(path);
        } else if (name.rfind(".tavlnk-", 0) == 0 || name.rfind(".tavrix-", 0) == 0) {
            found += path + " ";
        }
    }
    closedir(listing);
    return found;
}
