// Every Word and TextEd document of the kit, as HTML 3.2 and HTML 4.0
// pages through the real tavdoc, read by a real HTML parser as a browser
// would: each page declares its character set, nests (no misnested or stray
// tag: html5lib reports no error but for the old doctype) and shows the
// document's text. The kit's seed files, its sample letter, the document of
// every property, random documents and the documents shaped as real ones (a
// letter, a manual, an OPL program).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "html_test_support.h"
#include "kit_documents.h"

namespace {

std::vector<std::pair<std::string, kit::bytes>> kit_documents() {
    std::vector<std::pair<std::string, kit::bytes>> documents = kit::realistic_text_files();
    documents.push_back({"sample letter", kit::sample_letter()});
    documents.push_back({"every property", kit::every_property_word()});
    for (uint32_t seed = 1; seed <= 12; seed++)
        documents.push_back({"random " + std::to_string(seed), kit::word_file(kit::random_word(seed))});
    for (auto &[name, file] : kit::word_seed_files()) documents.push_back({name, std::move(file)});
    return documents;
}

}  // namespace

// Every one converts (none of these seeds is one the parser refuses), so
// that a page that tavdoc failed to write counts as a failure, not as a
// page with nothing to check.
TEST(HtmlKitPages, EveryDocumentOfTheKitParsesWithoutErrorsInBothVersions) {
    html_page_batch pages;  // one run of the HTML parser for all pages
    size_t checked = 0;
    for (const auto &[name, file] : kit_documents()) {
        SCOPED_TRACE(name);
        for (const char *type : {"HTML3", "HTML4"}) {
            program_result r = run_tavdoc({"-s", "-T", type}, as_text(file));
            EXPECT_EQ(r.exit_code, 0) << type << ": " << r.err;
            if (r.exit_code != 0) continue;
            check_html_page_soon(file, type, r.out);
            checked++;
        }
    }
    // Three documents shaped as real ones, the sample letter, the document
    // of every property, twelve random documents and six seed files, each
    // in both versions.
    EXPECT_EQ(checked, 2u * (3 + 1 + 1 + 12 + 6));
}
