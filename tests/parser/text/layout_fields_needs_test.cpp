// A parse for a writer that reads some fields of the layouts (the needs of
// its row): a run whose codes change only fields the writer does not read
// takes the paragraph's own character layout, runs that agree in all that
// is read share one layout, and a paragraph whose layout is not read whole
// takes its alignment beside its bullet where the needs ask for it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit_word.h"
#include "parsed_file.h"
#include "text/paragraph.h"
#include "text/word_file.h"

namespace {

// Keeps the input buffer alongside the parse. Members are destroyed in reverse order, so the file
// is released before the buffer it was read from.
struct parsed_word {
    buffer_ptr input;
    psion_file_ptr file;
    // Paragraph i of the parsed Word file. The cast assumes the parse produced a Word file; the
    // tests here check only that a file came back.
    const paragraph *at(uint32_t i) const {
        return list_at<paragraph>(static_cast<const word_file *>(file->file)->paragraphs, i);
    }
    // Run r's layout pointer. The tests compare these pointers to see which runs share one record,
    // so they compare identity and not value.
    const character_layout *run(uint32_t p, uint32_t r) const {
        return list_at<in_line_layout>(at(p)->in_lines, r)->layout;
    }
};

// Parses for a writer with the given needs, with messages captured at the given verbosity. A
// failing status is reported through EXPECT and does not stop the helper, so callers still check
// that the file is not null.
parsed_word parse_with(const kit::bytes &data, const parse_needs &needs, int level = MESSAGE_WARNING) {
    parsed_word result{make_buffer(data), nullptr};
    // The capture spans the whole parse. Passing MESSAGE_DEBUG makes the parse a traced one, as
    // the second test below relies on.
    diagnostics_capture quiet(level);
    psion_file *f = nullptr;
    EXPECT_EQ(parse_psion_file_for(result.input.get(), needs, &f), STATUS_OK);
    // Takes ownership of whatever the parse gave, null included, so a failed parse leaves file
    // empty.
    result.file.reset(f);
    return result;
}

// Needs that read only italic, bold and underline. Every other parse_needs member keeps its
// default. The lambda is called at once so the constant can be initialised in one expression.
const parse_needs attributes_only = [] {
    parse_needs needs;
    needs.character_fields = CHARACTER_FIELD_ITALIC | CHARACTER_FIELD_BOLD | CHARACTER_FIELD_UNDERLINE;
    return needs;
}();

// Lets each run's codes be written inline in a brace list. The captureless lambdas below convert
// to this function pointer.
kit::codes with(void (*set)(kit::codes &)) {
    kit::codes c;
    set(c);
    return c;
}

// One paragraph of seven runs of a letter each.
kit::bytes seven_runs() {
    kit::word_plan plan = kit::word_with({"abcdefg"});
    // Runs 0, 1 and 5 set only colour, size, font or background. Run 4 sets italic to 0, which is
    // the style's value, plus strikethrough. Runs 2 and 3 are both italic, and run 3 also sets
    // colours. Run 6 sets bold and underline.
    plan.layout->paragraphs[0].runs = {
        {1, with([](kit::codes &c) { c.text_color(200, 0, 0); }), 0},
        {1, with([](kit::codes &c) { c.font_size(30).font("Courier New", 2); }), 0},
        {1, with([](kit::codes &c) { c.italic(); }), 0},
        {1, with([](kit::codes &c) { c.italic().text_color(0, 200, 0).background_color(1, 2, 3); }), 0},
        {1, with([](kit::codes &c) { c.italic(0).strikethrough(); }), 0},  // italic as the style has it
        {1, with([](kit::codes &c) { c.background_color(9, 9, 9); }), 0},
        {1, with([](kit::codes &c) { c.bold().underline(); }), 0},
    };
    return kit::word_file(plan);
}

}  // namespace

TEST(LayoutFieldsNeeds, RunsThatDifferOnlyInWhatIsNotReadShareOneLayout) {
    // Only the three attributes are read, so the codes that set colour, font, size, background or
    // strikethrough count for nothing.
    const parsed_word parsed = parse_with(seven_runs(), attributes_only);
    ASSERT_NE(parsed.file, nullptr);
    const character_layout *own = parsed.at(0)->base_character;
    // None of these four runs changes a read field (run 4's italic 0 equals the paragraph's), so
    // each takes the paragraph's own record itself.
    for (uint32_t r : {0u, 1u, 4u, 5u}) EXPECT_EQ(parsed.run(0, r), own) << r;
    // Runs 2 and 3 agree on italic and differ only in colour and background, which are not read,
    // so they share one record.
    EXPECT_EQ(parsed.run(0, 2), parsed.run(0, 3));
    EXPECT_NE(parsed.run(0, 2), own);
    const character_layout *italic = parsed.run(0, 2);
    EXPECT_EQ(italic->italic, 1);
    // What is not read stays the paragraph's.
    EXPECT_EQ(italic->color->green, own->color->green);
    EXPECT_EQ(italic->background_color->red, own->background_color->red);
    EXPECT_EQ(italic->font_size, own->font_size);
    // Run 6 names no italic, so its italic stays the paragraph's 0 while bold and underline are
    // set.
    const character_layout *bold = parsed.run(0, 6);
    EXPECT_EQ(bold->bold, 1);
    EXPECT_EQ(bold->underline, 1);
    EXPECT_EQ(bold->italic, 0);
}

TEST(LayoutFieldsNeeds, TheWholeParseAndATracedOneKeepEveryField) {
    // One parse reads every field through the default needs. The other reads only the attributes
    // but is traced, and tracing keeps every field even so.
    for (const auto &[what, needs, level] :
         {std::tuple{"whole", parse_needs{}, MESSAGE_WARNING}, std::tuple{"traced", attributes_only, MESSAGE_DEBUG}}) {
        SCOPED_TRACE(what);
        const parsed_word parsed = parse_with(seven_runs(), needs, level);
        ASSERT_NE(parsed.file, nullptr);
        const character_layout *own = parsed.at(0)->base_character;
        EXPECT_EQ(parsed.run(0, 0)->color->red, 200);
        EXPECT_EQ(parsed.run(0, 1)->font_size, 30);
        EXPECT_EQ(parsed.run(0, 3)->color->green, 200);
        EXPECT_EQ(parsed.run(0, 4)->strikethrough, 1);
        EXPECT_EQ(parsed.run(0, 5)->background_color->red, 9);
        // No run takes the paragraph's record. Run 4 differs through strikethrough and run 5
        // through its background, since both fields are kept here.
        for (uint32_t r = 0; r < 7; r++) EXPECT_NE(parsed.run(0, r), own) << r;
    }
}

TEST(LayoutFieldsNeeds, ABackgroundColourAloneIsTheParagraphsLayoutWhereItIsNotRead) {
    parse_needs needs;
    // Every field is read except the background colour.
    needs.character_fields = CHARACTER_FIELDS_ALL & ~CHARACTER_FIELD_BACKGROUND_COLOR;
    const parsed_word parsed = parse_with(seven_runs(), needs);
    ASSERT_NE(parsed.file, nullptr);
    const character_layout *own = parsed.at(0)->base_character;
    // Run 5 sets only the background, so it takes the paragraph's own record.
    EXPECT_EQ(parsed.run(0, 5), own);
    EXPECT_NE(parsed.run(0, 0), own);
    EXPECT_EQ(parsed.run(0, 0)->color->red, 200);
    EXPECT_EQ(parsed.run(0, 3)->color->green, 200);
    // Run 3 keeps its text colour, but its background stays the paragraph's because that field is
    // not read.
    EXPECT_EQ(parsed.run(0, 3)->background_color->red, own->background_color->red);
}

// Without whole paragraph layouts a paragraph takes its bullet and, where
// asked, its alignment; nothing else of its codes.
TEST(LayoutFieldsNeeds, AParagraphTakesItsAlignmentBesideItsBulletWhereAsked) {
    kit::word_plan plan = kit::word_with({"centred", "bulleted and right", "indented", "left as its style"});
    auto &elements = plan.layout->paragraphs;
    // Paragraph 0 centres and indents. Paragraph 1 aligns right and has a bullet. Paragraph 2 only
    // indents. Paragraph 3 repeats the style's alignment 0 and adds top space.
    elements[0].paragraph.horizontal_justify(1).indent_left(2.0);
    elements[1].paragraph.horizontal_justify(2).bullet(
        kit::bullet_bytes(12, '>', true, kit::color_bytes(0, 0, 255), kit::font_bytes("Arial", 1)));
    elements[2].paragraph.indent_left(3.0);
    elements[3].paragraph.horizontal_justify(0).top_space(4);
    const kit::bytes data = kit::word_file(plan);
    for (bool alignment : {true, false}) {
        SCOPED_TRACE(alignment ? "with the alignment" : "the bullet alone");
        parse_needs needs;
        // Paragraph layouts are not read whole. Only the bullet, and the alignment when
        // paragraph_alignment is set, are taken from the codes.
        needs.whole_paragraph_layouts = false;
        needs.paragraph_alignment = alignment;
        const parsed_word parsed = parse_with(data, needs);
        ASSERT_NE(parsed.file, nullptr);
        const paragraph_layout *normal = static_cast<const word_file *>(parsed.file->file)->styles->normal->paragraph;
        const paragraph_layout *centred = parsed.at(0)->base_paragraph;
        const paragraph_layout *bulleted = parsed.at(1)->base_paragraph;
        EXPECT_EQ(centred->horizontal_justify, alignment ? 1 : normal->horizontal_justify);
        // The indent is never taken, even when the alignment is.
        EXPECT_EQ(centred->indent_left, normal->indent_left);
        if (!alignment) {
            // With nothing taken, the centred paragraph gets the style's record itself, not an
            // equal copy.
            EXPECT_EQ(centred, normal);
        }
        EXPECT_EQ(bulleted->horizontal_justify, alignment ? 2 : normal->horizontal_justify);
        // The bullet is taken in both passes, whether or not the alignment is asked for.
        EXPECT_EQ(bulleted->bullet->on, 1);
        EXPECT_EQ(bulleted->bullet->character, '>');
        // An indent alone takes nothing, so the paragraph keeps the style's record.
        EXPECT_EQ(parsed.at(2)->base_paragraph, normal);
        EXPECT_EQ(parsed.at(3)->base_paragraph, normal);  // the style's own alignment
    }
}

// A bullet or an alignment taken alone goes onto the whole of base's
// layout, not onto what else the codes set; codes that move the alignment
// and move it back leave the paragraph its style's layout.
TEST(LayoutFieldsNeeds, ABulletOrAlignmentAloneKeepsTheRestOfTheStylesLayout) {
    kit::word_plan plan = kit::word_with({"bulleted and moved", "right and spaced", "there and back"});
    auto &elements = plan.layout->paragraphs;
    elements[0]
        .paragraph.indent_left(2.5)
        .top_space(6)
        .top_border(kit::border_bytes(1, 2, kit::color_bytes(9, 9, 9)))
        .bullet(kit::bullet_bytes(10, '*', false, kit::color_bytes(0, 255, 0), kit::font_bytes("Arial", 1)));
    // Only the alignment 2 should survive from these codes. The line spacing and bottom space are
    // dropped.
    elements[1].paragraph.linespacing(20).horizontal_justify(2).bottom_space(7);
    // The alignment moves to 2 and back to 0. The net alignment equals the style's, and the right
    // indent is not read.
    elements[2].paragraph.horizontal_justify(2).horizontal_justify(0).indent_right(1.5);
    const kit::bytes data = kit::word_file(plan);
    parse_needs needs;
    needs.whole_paragraph_layouts = false;
    needs.paragraph_alignment = true;
    const parsed_word parsed = parse_with(data, needs);
    ASSERT_NE(parsed.file, nullptr);
    const paragraph_layout *normal = static_cast<const word_file *>(parsed.file->file)->styles->normal->paragraph;
    // The following checks rely on the style aligning left. Otherwise the moved-back alignment
    // would differ from the style's.
    ASSERT_EQ(normal->horizontal_justify, 0);
    const paragraph_layout *bulleted = parsed.at(0)->base_paragraph;
    EXPECT_EQ(bulleted->bullet->on, 1);
    EXPECT_EQ(bulleted->bullet->character, '*');
    EXPECT_EQ(bulleted->bullet->color->green, 255);
    // The indent, top space and border set by paragraph 0's codes are all dropped. The bullet goes
    // onto the style's values.
    EXPECT_EQ(bulleted->indent_left, normal->indent_left);
    EXPECT_EQ(bulleted->top_space, normal->top_space);
    EXPECT_EQ(bulleted->top_border->kind, normal->top_border->kind);
    EXPECT_EQ(bulleted->top_border->thickness, normal->top_border->thickness);
    // Paragraph 0 sets no alignment, so it keeps the style's even though alignment is read.
    EXPECT_EQ(bulleted->horizontal_justify, normal->horizontal_justify);
    const paragraph_layout *right = parsed.at(1)->base_paragraph;
    EXPECT_EQ(right->horizontal_justify, 2);
    EXPECT_EQ(right->linespacing, normal->linespacing);
    EXPECT_EQ(right->bottom_space, normal->bottom_space);
    EXPECT_EQ(right->bullet->on, normal->bullet->on);
    // There and back yields no change, so no new record is made.
    EXPECT_EQ(parsed.at(2)->base_paragraph, normal);
}
