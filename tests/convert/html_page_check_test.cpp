// The check of HTML pages by a real HTML parser, which the writer tests lean
// on: one run of the parser reads a whole batch of pages, each page is held
// against its own document, and a page that differs is named by its place.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "html_test_support.h"

namespace {

const kit::bytes &two_paragraphs() {
    static const kit::bytes document = kit::word_file(kit::word_with({"Hello", "there"}));
    return document;
}

std::string page_of_two_paragraphs() {
    return run_tavdoc({}, as_text(two_paragraphs())).out;
}

// Three pages of the document in one batch; the one at place altered (from
// 1, none for 0) has a word of its text changed.
void check_batch_with_altered_page(int altered) {
    html_page_batch pages;
    for (int place = 1; place <= 3; place++) {
        std::string page = page_of_two_paragraphs();
        if (place == altered) page.replace(page.find("there"), 5, "where");
        check_html_page_soon(two_paragraphs(), "HTML3", page);
    }
}

}  // namespace

TEST(HtmlPageCheck, ABatchHoldsEveryPageAgainstItsDocument) {
    check_batch_with_altered_page(0);
    EXPECT_NONFATAL_FAILURE(check_batch_with_altered_page(2), "page 2 of 3");
    EXPECT_NONFATAL_FAILURE(check_batch_with_altered_page(3), "page 3 of 3");
}

TEST(HtmlPageCheck, OneRunOfTheParserReadsManyPagesInTheirOrder) {
    const std::vector<parsed_html_page> seen = parse_html_pages(
        {"<P>one</P>", "<TITLE>t</TITLE><P>two<SCRIPT>x</SCRIPT></P>", "<P>three</P>"});
    ASSERT_EQ(seen.size(), 3u);
    for (const parsed_html_page &p : seen) EXPECT_TRUE(p.parsed);
    EXPECT_EQ(seen[0].body, "one");
    EXPECT_EQ(seen[1].body, "twox");
    EXPECT_EQ(seen[1].title, "t");
    EXPECT_TRUE(seen[1].tags.count("script"));
    EXPECT_FALSE(seen[2].tags.count("script"));
    EXPECT_EQ(seen[2].body, "three");
}
