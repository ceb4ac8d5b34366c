// Emulated handheld roots for the tests.
#include "handheld_root.h"

#include <sys/stat.h>

// An empty root means the temporary directory could not be made; it is returned as is, with no
// drives or info file.
std::string make_temp_handheld(const std::string &info_text) {
    std::string root = make_temp_dir("handheld");
    if (root.empty()) {
        return root;
    }
    mkdir((root + "/C").c_str(), 0755);
    mkdir((root + "/D").c_str(), 0755);
    if (!info_text.empty()) {
        write_file(root + "/handheld.txt", info_text);
    }
    return root;
}
