// The Word Status section: every flag bit, the unknown bits and a wrong
// initial byte that only warn, and a section cut short.
#include <gtest/gtest.h>

#include "kit_word.h"
#include "parser_support.h"
#include "trace_support.h"
#include "text/word_status_section.h"

TEST(WordStatus, EveryFlagIsReadAndUnknownBitsWarn) {
    // The plan sets every known flag and also unknown bits, a wrong initial byte, a cursor
    // position and a display size.
    kit::status_plan plan{3, 0xFF, 0xFF, 1, 0, 0xFF, 0x1234, 750};
    buffer_ptr b = make_buffer(kit::word_status_section(plan));
    diagnostics_capture capture;
    word_status_section *s = nullptr;
    uint32_t length = 0;
    // The section is read from offset 0, and its length of 14 bytes is returned through the length
    // pointer.
    ASSERT_EQ(read_word_status_section(b.get(), 0, 0, &length, &s), STATUS_OK);
    EXPECT_EQ(length, 14u);
    EXPECT_EQ(warning_texts(capture),
              (std::vector<std::string>{
                  "Word status section initial byte unknown value (ignored)",
                  "Word status section first byte of display flags contains unknown flags (ignored)",
                  "Word status section second byte of display flags contains unknown flags (ignored)",
                  "Word status section operational flags contains unknown flags (ignored)"}));
    // Each unknown-flags warning comes with a debug line giving the stray bits in hex.
    for (const char *debug : {"Unknown flags: 90", "Unknown flags: fc", "Unknown flags: f7"})
        EXPECT_TRUE(capture.contains(debug)) << debug;
    // All nine display flags are read as set despite the unknown bits around them.
    EXPECT_EQ(s->show_tabs + s->show_spaces + s->show_paragraph_ends + s->show_line_breaks +
                  s->show_hard_minus + s->show_hard_space + s->show_full_pictures +
                  s->show_full_graphs + s->fit_lines_to_screen,
              9);
    EXPECT_EQ(s->show_top_toolbar, 1);
    EXPECT_EQ(s->show_side_toolbar, 0);
    EXPECT_EQ(s->cursor_position, 0x1234u);
    EXPECT_EQ(s->display_size, 750u);
    free_word_status_section(s);
}

TEST(WordStatus, ASectionCutShortFails) {
    kit::bytes whole = kit::word_status_section({});
    // Only the first 10 of the section's 14 bytes are kept, so a later long read runs past the
    // end.
    buffer_ptr b = make_buffer(kit::bytes(whole.begin(), whole.begin() + 10));
    diagnostics_capture capture;
    word_status_section *s = nullptr;
    // A null length pointer is accepted, and on failure no section is handed back.
    EXPECT_EQ(read_word_status_section(b.get(), 0, 0, nullptr, &s), STATUS_BAD_DATA);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(warning_texts(capture), (std::vector<std::string>{
                                          "Trying long read past the end of the file",
                                          "Reading of Word Status Section failed"}));
}
