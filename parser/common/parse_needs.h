// What the caller of a parse will read of the model, so that the readers
// can leave out what nobody reads: a conversion to plain text has no use for
// the layouts of character runs. The parse entry sets them for the time of
// one parse; outside a parse, and by default, everything is read.
#pragma once

// The fields of a run's character layout, as bits of parse_needs's
// character_fields.
enum character_field : unsigned {
    CHARACTER_FIELD_SIZE = 1u << 0,
    CHARACTER_FIELD_ITALIC = 1u << 1,
    CHARACTER_FIELD_BOLD = 1u << 2,
    CHARACTER_FIELD_SUPER_SUB = 1u << 3,
    CHARACTER_FIELD_UNDERLINE = 1u << 4,
    CHARACTER_FIELD_STRIKETHROUGH = 1u << 5,
    CHARACTER_FIELD_TEXT_COLOR = 1u << 6,
    CHARACTER_FIELD_BACKGROUND_COLOR = 1u << 7,
    CHARACTER_FIELD_FONT = 1u << 8,
    CHARACTER_FIELDS_ALL = (1u << 9) - 1,
};

struct parse_needs {
    // The character layouts of the paragraphs' runs (the in-line elements
    // of a Layout section). Without them the runs are still checked, so
    // that every warning stands as it would, but no paragraph gets any.
    bool character_runs = true;
    // The paragraph layouts whole. Without them a paragraph whose codes list
    // is read at once takes its style's or type's layout with no more than
    // the list's bullet: the list is still checked, so that every warning
    // and failure stands as it would.
    bool whole_paragraph_layouts = true;
    // Without whole paragraph layouts, whether a paragraph takes the
    // alignment (horizontal justification) its list sets beside the bullet.
    bool paragraph_alignment = true;
    // The fields of the runs' character layouts that the caller reads. A
    // run whose codes list is read at once takes the others from the
    // paragraph's character layout, so that runs which differ only in what
    // nobody reads share one layout (and may be written as one). Lists read
    // field by field (those that report) still give every field.
    unsigned character_fields = CHARACTER_FIELDS_ALL;
    // Whether the Text section's split notes which paragraphs hold a page
    // break (paragraph_has_page_break then need not look for one).
    bool page_breaks = true;
    // The paragraph texts held by the model. Without them a paragraph keeps
    // where its text lies in the input, which the caller keeps as long as
    // the model and reads the texts from when it writes them.
    bool texts_in_model = true;
};

// What the current parse is to give (everything outside a parse).
const parse_needs &current_parse_needs();
void set_parse_needs(const parse_needs &needs);
