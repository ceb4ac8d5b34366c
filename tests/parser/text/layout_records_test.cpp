// The layout records: their defaults, deep copies that share nothing with
// the source, and the comparators.
#include <gtest/gtest.h>

#include <cstring>

#include "text/character_layout.h"
#include "text/paragraph_layout.h"

TEST(LayoutRecords, DefaultsAreExactlyAsStated) {
    character_layout *c = new_default_character_layout();
    // A sum of 0 and an AND of 255 each test all three components in one expression.
    EXPECT_EQ(c->color->red + c->color->green + c->color->blue, 0);
    EXPECT_EQ(c->background_color->red & c->background_color->green & c->background_color->blue,
              255);
    EXPECT_EQ(c->font_size, 10.0f);
    EXPECT_STREQ(c->font->name, "Times New Roman");
    EXPECT_EQ(c->font->screen_font, SCREEN_FONT_SERIF);
    paragraph_layout *p = new_default_paragraph_layout();
    EXPECT_EQ(p->vertical_justify, 1);
    EXPECT_EQ(p->linespacing, 10.0f);
    EXPECT_EQ(p->bullet->on, 0);
    EXPECT_EQ(p->bullet->character, 0x95);
    EXPECT_EQ(p->bullet->indent, 1);
    EXPECT_EQ(p->bullet->font->screen_font, SCREEN_FONT_MONOSPACE);
    for (const border *b : {p->left_border, p->right_border, p->top_border, p->bottom_border}) {
        EXPECT_EQ(b->kind, BORDER_NONE);
        EXPECT_EQ(b->thickness, 1.0f);
    }
    EXPECT_FLOAT_EQ(p->tabs->standard, 0.64f);
    EXPECT_EQ(get_list_length(p->tabs->extras), 0u);
    free_character_layout(c);
    free_paragraph_layout(p);
}

TEST(LayoutRecords, CopiesShareNothingWithTheirSource) {
    paragraph_layout *source = new_default_paragraph_layout();
    // One extra tab is added so the copy has a list element whose storage must not be shared.
    tab extra{2.0f, 1};
    add_list_element(source->tabs->extras, &extra);
    paragraph_layout *copy = clone_paragraph_layout(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(compare_paragraph_layout(source, copy), 0);
    // The copy owns its own tab list and its own font name buffer, not pointers into the source.
    EXPECT_NE(copy->tabs->extras, source->tabs->extras);
    EXPECT_NE(copy->bullet->font->name, source->bullet->font->name);
    // Changing the copy's list and border colour must leave the source's values as they were.
    add_list_element(copy->tabs->extras, &extra);
    copy->left_border->color->red = 9;
    EXPECT_EQ(get_list_length(source->tabs->extras), 1u);
    EXPECT_EQ(source->left_border->color->red, 0);
    // The comparator answers 1 for layouts that differ and 0 for equal ones.
    EXPECT_EQ(compare_paragraph_layout(source, copy), 1);
    free_paragraph_layout(copy);
    free_paragraph_layout(source);
    // Both free functions accept null.
    free_paragraph_layout(nullptr);
    free_character_layout(nullptr);
}

TEST(LayoutRecords, Comparators) {
    character_layout *a = new_default_character_layout();
    character_layout *b = new_default_character_layout();
    EXPECT_EQ(compare_character_layout(a, b), 0);
    // A null on either side compares as different, even two nulls.
    EXPECT_EQ(compare_character_layout(a, nullptr), 1);
    EXPECT_EQ(compare_character_layout(nullptr, nullptr), 1);
    b->font->name[0] = 't';  // names differing only in case differ
    EXPECT_EQ(compare_character_layout(a, b), 1);
    free_character_layout(a);
    free_character_layout(b);

    paragraph_layout *p = new_default_paragraph_layout();
    paragraph_layout *q = new_default_paragraph_layout();
    // The comparator ignores these two fields. That is why layout_decoder_test checks them one by
    // one.
    q->linespacing_exact = 1;
    q->wrap_to_fit_cell_limits = 1;
    EXPECT_EQ(compare_paragraph_layout(p, q), 0);
    // on_next_page is compared, so setting it makes the layouts differ.
    q->on_next_page = 1;
    EXPECT_EQ(compare_paragraph_layout(p, q), 1);
    free_paragraph_layout(p);
    free_paragraph_layout(q);
}
