// The character-run walk: the order of layout changes around a paragraph's
// runs, the text between them through the writer's table, and the closing
// change with its flag.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ascii_writer.h"
#include "character_run_walk.h"

namespace {

// Each change is written as [from>to flags], layouts named by their font size.
void record_change(FILE *out, const character_layout *from, const character_layout *to,
                   int *flags) {
    fprintf(out, "[%g>%g %d]", static_cast<double>(from->font_size),
            static_cast<double>(to->font_size), *flags);
    if (to->bold) *flags |= RUN_FLAG_WRITER;
}

struct walked_paragraph {
    paragraph p{};
    walked_paragraph(const char *text, std::initializer_list<std::pair<uint32_t, float>> runs) {
        p.text = strdup(text);
        complete_paragraph(&p);
        p.base_character->font_size = 1;
        for (const auto &[length, size] : runs) {
            in_line_layout run{new_default_character_layout(), length};
            run.layout->font_size = size;
            run.layout->bold = size == 3;
            add_list_element(p.in_lines, &run);
        }
    }
    ~walked_paragraph() { free_paragraph_contents(&p); }

    std::string walk(bool close) const {
        character_layout *base = new_default_character_layout();
        base->font_size = 0;
        char *text = nullptr;
        size_t size = 0;
        FILE *out = open_memstream(&text, &size);
        walk_character_runs(out, &p, base, base, ascii_character_table, record_change, close);
        fclose(out);
        std::string result(text, size);
        free(text);
        free_character_layout(base);
        return result;
    }
};

}  // namespace

TEST(CharacterRunWalk, ChangesAroundEveryRun) {
    struct walk_case {
        const char *text;
        std::initializer_list<std::pair<uint32_t, float>> runs;
        bool close;
        std::string expected;
    };
    walk_case cases[] = {
        {"abc", {}, true, "[0>1 0][1>1 0]abc[1>0 2]"},  // steps 2 and 4 both change
        {"abc", {{1, 2}, {3, 3}}, true, "[0>2 0]a[2>3 0]bc[3>0 3]"},
        {"abcd", {{2, 2}}, false, "[0>2 0]ab[2>1 0]cd"},
        {"ab", {{9, 2}}, false, "[0>2 0]ab"},
    };
    for (const walk_case &c : cases) {
        walked_paragraph w(c.text, c.runs);
        EXPECT_EQ(w.walk(c.close), c.expected) << c.text;
    }
}
