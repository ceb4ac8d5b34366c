// Word and TextEd seed files: small valid documents that between them reach
// every reader and every layout code, for the fuzzer's starting corpus.
#include "kit_word.h"

namespace kit {

namespace {

// Builds one character codes list with every character code, including the three unknown settings
// 0x18, 0x1B and 0x23 and code_24, so a reader of the list meets each character id once.
codes every_character_code() {
    codes c;
    c.unknown_setting(0x18).text_color(200, 0, 0).background_color(255, 255, 200)
        .unknown_setting(0x1B).font_size(12).italic().bold().super_sub(1).underline()
        .strikethrough().font("Courier New", 2).unknown_setting(0x23).code_24();
    return c;
}

// Every paragraph code in one list: four borders of different kinds, thicknesses and colours (only
// the right one with last byte 1), a bullet in the Symbol font, and three extra tabs of kinds 1 to
// 3.
codes every_paragraph_code() {
    codes c;
    c.paragraph_background(240, 240, 240).indent_left(1).indent_right(0.5).indent_first_line(0.3)
        .horizontal_justify(3).vertical_justify(2).linespacing(12).linespacing_exact()
        .top_space(4).bottom_space(2).on_one_page().together_with().on_next_page(0)
        .no_widow_protection(0).wrap_to_fit(0).border_distance(0.2)
        .top_border(border_bytes(1, 1, color_bytes(0, 0, 0)))
        .bottom_border(border_bytes(2, 2, color_bytes(0, 0, 128)))
        .left_border(border_bytes(3, 0.5, color_bytes(0, 128, 0)))
        .right_border(border_bytes(4, 1.5, color_bytes(128, 0, 0), 1))
        .bullet(bullet_bytes(10, 0x95, true, color_bytes(0, 0, 0), font_bytes("Symbol", 1)))
        .standard_tabs(1.27).extra_tab(2, 1).extra_tab(5, 2).extra_tab(8, 3);
    return c;
}

bytes word_with_every_code() {
    word_plan plan = word_with({"Every code", "Objects and types"});
    style_plan style{"Fancy", style_removable, 2, every_character_code(), every_paragraph_code()};
    plan.styles = styles_with({style});
    plan.layout->paragraphs[0].paragraph = every_paragraph_code();
    // "Every code" is 10 characters plus its paragraph end, so the runs of 5 and 6 cover all 11;
    // the second run is of type 1, an object run.
    plan.layout->paragraphs[0].runs = {{5, every_character_code(), 0}, {6, {}, 1}};
    paragraph_type_plan type{3, every_paragraph_code(), 255, every_character_code()};
    plan.layout->types.push_back(type);
    // With its runs cleared, the second paragraph takes paragraph type 3's layout unchanged.
    plan.layout->paragraphs[1].type = 3;
    plan.layout->paragraphs[1].runs.clear();
    plan.page.header = header_with({"Header line"}, 0);
    plan.page.footer = header_with({"Footer line"});
    plan.page.header.paragraph = every_paragraph_code();
    plan.page.footer.character = every_character_code();
    plan.entries = {{0x10000999, 0}};
    return word_file(plan);
}

bytes word_without_layout() {
    word_plan plan = word_with({"No layout", "at all"});
    plan.layout.reset();
    return word_file(plan);
}

bytes texted_with_header() {
    texted_file_plan plan = texted_with({"TextEd body", "second line"});
    plan.page.header = header_with({"Header"});
    // These jumptable entries go before the body's own; the file-level password entry carries the
    // value 16.
    plan.body.entries = {{texted_replacement, 0}, {texted_unknown, 0}};
    plan.entries = {{section_password, 16}};
    return texted_file(plan);
}

}  // namespace

// Word seeds end in .wrd, TextEd ones in .txt; the two hostile shapes are kept small (24 tabs by
// 24 paragraphs, 128 empty paragraphs).
std::vector<std::pair<std::string, bytes>> word_seed_files() {
    return {
        {"letter.wrd", sample_letter()},
        {"word-every-code.wrd", word_with_every_code()},
        {"word-no-layout.wrd", word_without_layout()},
        {"texted-page-lines.txt", texted_with_header()},
        {"word-shared-tabs.wrd", word_with_shared_tabs(24, 24)},
        {"word-empty-paragraphs.wrd", word_of_empty_paragraphs(128)},
    };
}

}  // namespace kit
