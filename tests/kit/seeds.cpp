// Seed files of the kit: one small valid file per kind the kit can write,
// used as the fuzzers' starting corpus and by tests that want a whole file.
// A new file kind adds its rows here.
#include "kit.h"

namespace kit {

namespace {

// An application document holding only its application id section.
bytes application_skeleton(uint32_t uid3, const char *name) {
    document d(uid3);
    d.section(section_application_id).raw(application_id(uid3, name));
    return d.finish();
}

}  // namespace

std::vector<std::pair<std::string, bytes>> seed_files() {
    return {
        {"word-skeleton.wrd", application_skeleton(uid_word, "Word.app")},
        {"texted-skeleton.txt", application_skeleton(uid_texted, "TextEd.app")},
        {"sheet-skeleton.shd", application_skeleton(uid_sheet, "Sheet.app")},
        {"sketch-skeleton.skt", application_skeleton(uid_sketch, "Paint.app")},
        {"mbm-header.mbm", header(uid_document, uid_mbm, 0)},
        {"clipart-header.clp", writer{}.u32(uid_clipart).data},
    };
}

}  // namespace kit
