// The one kept double and ncpd of a test program (kept_handheld_link.h).
#include "kept_handheld_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_files.h"

namespace {

// Shared by every call: the root, the started link, and why starting failed. A non-empty why stops
// any further start.
struct kept_state {
    std::string root;
    handheld_link *link = nullptr;
    std::string why;
};

kept_state &state() {
    static kept_state kept;
    return kept;
}

class kept_link_end : public ::testing::Environment {
public:
    void TearDown() override {
        stop_handheld_link(state().link);
        state().link = nullptr;
        if (!state().root.empty()) {
            remove_tree(state().root);
        }
    }
};
// Registering at static initialization makes gtest run TearDown once after all tests, which stops
// the kept link and removes its root.
const ::testing::Environment *const registered = ::testing::AddGlobalTestEnvironment(new kept_link_end);

}  // namespace

std::string make_temp_handheld_root() {
    std::string root = make_temp_dir_with_extended_attributes("handheld");
    mkdir((root + "/C").c_str(), 0755);
    mkdir((root + "/D").c_str(), 0755);
    return root;
}

handheld_link *kept_handheld_link(const char *info, std::string *why) {
    kept_state &kept = state();
    // Starts only on the first call. Later calls return the stored link and reason whether the
    // start worked or not, and their info is ignored.
    if (kept.link == nullptr && kept.why.empty()) {
        kept.root = make_temp_handheld_root();
        write_file(kept.root + "/handheld.txt", info);
        handheld_link_options options;
        options.root = kept.root;
        kept.link = start_handheld_link(options, &kept.why);
        // Ensures why is never empty on a failure, so the failed start is not tried again.
        if (kept.link == nullptr && kept.why.empty()) {
            kept.why = "the double did not start";
        }
    }
    if (why != nullptr) {
        *why = kept.why;
    }
    return kept.link;
}

const std::string &kept_handheld_root() {
    return state().root;
}
