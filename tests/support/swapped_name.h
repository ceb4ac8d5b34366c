// A drive that changes under the program, for the tests of what the emulated
// handheld may reach: a thread that keeps exchanging two names (one an entry
// inside the drive, the other a link to an entry outside it), and the search
// for temporary files that a copy left behind.
#pragma once

#include <atomic>
#include <string>
#include <thread>

// Exchanges the two names over and over, as fast as it can, from its start
// to its end; each exchange is one step, so either name is always there.
class name_swapper {
  public:
    name_swapper(const std::string &name, const std::string &other);
    ~name_swapper();
    name_swapper(const name_swapper &) = delete;
    name_swapper &operator=(const name_swapper &) = delete;

    // How many exchanges took place so far.
    long exchanges() const { return exchanges_.load(); }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<long> exchanges_{0};
    std::thread thread_;
};

// The paths of the copies' temporaries (".tavlnk-..." and ".tavrix-...")
// anywhere in a tree, links not followed, separated by blanks.
std::string temporaries_in_tree(const std::string &directory);
