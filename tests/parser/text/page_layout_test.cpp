// The Page Layout section and its page header and footer.
#include <gtest/gtest.h>

#include "kit_word.h"
#include "text/paragraph.h"
#include "text/page_layout_section.h"
#include "parser_support.h"
#include "trace_support.h"

namespace {

// Holds one read's outputs; the destructor frees whatever section the read left, so each test
// releases it however its assertions end.
struct read_page {
    status_code status;
    page_layout_section *section = nullptr;
    uint32_t length = 0;
    std::vector<std::string> warnings;
    ~read_page() { free_page_layout_section(section); }
};

// Serialises the plan with the test kit and appends the sections it deferred after the page layout
// section itself, then returns the finished bytes.
kit::bytes page_bytes(const kit::page_layout_plan &plan) {
    kit::writer w;
    kit::deferred_sections deferred;
    kit::write_page_layout_section(w, plan, deferred);
    deferred.write(w);
    return w.finish();
}

void read_section(read_page &r, const kit::bytes &data) {
    buffer_ptr b = make_buffer(data);
    diagnostics_capture capture;
    // Reads from the start of the written bytes; the warnings are collected while the capture is
    // still alive.
    r.status = read_page_layout_section(b.get(), 0, 0, &r.length, &r.section);
    r.warnings = warning_texts(capture);
}

}  // namespace

TEST(PageLayout, HeadersWithoutContentKeepTheDefaults) {
    kit::page_layout_plan plan;
    // A negative first page number is kept as given, as the check below shows, and so is the
    // landscape flag.
    plan.first_page = -1;
    plan.landscape = 1;
    read_page r;
    read_section(r, page_bytes(plan));
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.length, 53u);
    EXPECT_EQ(r.section->first_page_number, -1);
    // With no header content in the plan, the margins, the height and both headers' base layouts
    // come out at the reader's defaults, and neither header gets a text.
    EXPECT_NEAR(r.section->left_margin, 3.175f, 1e-3);
    EXPECT_NEAR(r.section->page_height, 29.7f, 1e-3);
    EXPECT_EQ(r.section->landscape, 1);
    for (const page_header *h : {r.section->header, r.section->footer}) {
        EXPECT_EQ(h->text, nullptr);
        EXPECT_EQ(h->base_character->font_size, 10.0f);
        EXPECT_EQ(h->base_paragraph->linespacing, 10.0f);
    }
}

TEST(PageLayout, AHeaderWithContentHasItsTextOnItsOwnBaseLayouts) {
    kit::page_layout_plan plan;
    plan.header = kit::header_with({"Top"}, 0);
    plan.header.character.bold();
    plan.header.paragraph.horizontal_justify(1);
    plan.footer = kit::header_with({"Bottom"});
    // The footer is read by the same reader as the header, so its unknown has_content value and
    // its nonzero zero bytes warn as Page header. With the unknown dimensions id as well, the
    // parse still succeeds and reads the width.
    plan.footer.has_content = 2;
    plan.footer.zero_bytes = {0, 7, 0};
    plan.dimensions_id = 0x12345678;
    plan.width = 10;
    read_page r;
    read_section(r, page_bytes(plan));
    ASSERT_EQ(r.status, STATUS_OK);
    // The three warnings are expected in exactly this order.
    EXPECT_EQ(r.warnings, (std::vector<std::string>{
                              "Page header has_content flag unknown value (assumed default)",
                              "Page Header unknown value in zero bytes section",
                              "Page layout section page dimensions marker not found"}));
    EXPECT_EQ(r.section->header->on_first_page, 0);
    const paragraph *top = list_at<paragraph>(r.section->header->text->paragraphs, 0);
    EXPECT_STREQ(top->text, "Top");
    EXPECT_EQ(top->base_character->bold, 1);
    EXPECT_EQ(top->base_paragraph->horizontal_justify, 1);
    EXPECT_STREQ(list_at<paragraph>(r.section->footer->text->paragraphs, 0)->text, "Bottom");
    EXPECT_NEAR(r.section->page_width, 10.0f, 1e-3);
}

TEST(PageLayout, AFileEndingInsideTheFooterFails) {
    kit::page_layout_plan plan;
    plan.header = kit::header_with({"Top"});
    plan.footer = kit::header_with({"Bottom"});
    kit::bytes whole = page_bytes(plan);
    read_page r;
    // Keeps only the first 90 bytes, which cut the file inside the footer.
    read_section(r, kit::bytes(whole.begin(), whole.begin() + 90));
    EXPECT_EQ(r.status, STATUS_BAD_DATA);
    // A failed read leaves no section and a length of zero.
    EXPECT_EQ(r.section, nullptr);
    EXPECT_EQ(r.length, 0u);
    EXPECT_EQ(r.warnings.back(), "Reading of Page Section failed");
    // The header reader's failure is reported just before the section's own.
    EXPECT_EQ(r.warnings[r.warnings.size() - 2], "Reading of Page Header failed");
}
