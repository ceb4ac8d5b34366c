// What the caller of a parse will read of the model, so that the readers
// can leave out what nobody reads: a conversion to plain text has no use for
// the layouts of character runs. The parse entry sets them for the time of
// one parse; outside a parse, and by default, everything is read.
#pragma once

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
    // The paragraph texts held by the model. Without them a paragraph keeps
    // where its text lies in the input, which the caller keeps as long as
    // the model and reads the texts from when it writes them.
    bool texts_in_model = true;
};

// What the current parse is to give (everything outside a parse).
const parse_needs &current_parse_needs();
void set_parse_needs(const parse_needs &needs);
