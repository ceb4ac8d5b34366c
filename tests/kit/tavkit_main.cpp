// tavkit: the test kit on the command line. "tavkit seeds DIR" writes the
// kit's seed files into DIR; other file kinds add their commands to the table.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kit.h"
#include "kit_documents.h"
#include "kit_picture.h"
#include "kit_sheet.h"
#include "kit_word.h"

namespace {

bool write_file(const std::string &path, const kit::bytes &data) {
    FILE *out = fopen(path.c_str(), "wb");
    if (out == nullptr) {
        perror(path.c_str());
        return false;
    }
    bool ok = fwrite(data.data(), 1, data.size(), out) == data.size();
    if (fclose(out) != 0 || !ok) {
        perror(path.c_str());
        return false;
    }
    return true;
}

int write_seeds(const char *directory) {
    // The Word and TextEd documents, the pictures and the sheets are whole
    // files with tests of their own (every cut of them included), so they
    // are kept apart from the table of skeleton seeds; so are the small
    // picture files that a careless converter would pay far more for than
    // their size, some of which are refused.
    for (const auto &seeds : {kit::seed_files(), kit::word_seed_files(), kit::picture_seed_files(),
                              kit::costly_picture_files(false), kit::sheet_seed_files()}) {
        for (const auto &[name, data] : seeds) {
            if (!write_file(std::string(directory) + "/" + name, data)) {
                return 1;
            }
        }
    }
    return 0;
}

int write_letter(const char *path) {
    return write_file(path, kit::sample_letter()) ? 0 : 1;
}

// The benchmark's shapes at 8 MB of text, for the tests that bound the
// converter's peak: made by this program, so that the test program that
// starts the converter stays small (a child's peak counts its parent's
// memory up to the start of the program).
int write_long_paragraphs(const char *path) {
    return write_file(path, kit::word_of_long_paragraphs(8 << 20)) ? 0 : 1;
}

int write_short_paragraphs(const char *path) {
    return write_file(path, kit::word_of_short_paragraphs(8 << 20)) ? 0 : 1;
}

// Realistic picture files and the costly ones at full size, for measuring
// and sweeps over every image type.
int write_pictures(const char *directory) {
    for (const auto &files : {kit::realistic_picture_files(), kit::costly_picture_files(true)}) {
        for (const auto &[name, data] : files) {
            if (!write_file(std::string(directory) + "/" + name, data)) return 1;
        }
    }
    return 0;
}

// Documents shaped as real ones, for looking at the writers' output.
int write_documents(const char *directory) {
    for (const auto &[name, data] : kit::realistic_text_files()) {
        if (!write_file(std::string(directory) + "/" + name, data)) return 1;
    }
    return 0;
}

int write_varied_paragraphs(const char *path) {
    return write_file(path, kit::word_of_varied_paragraphs(8 << 20)) ? 0 : 1;
}

int write_dense_varied_paragraphs(const char *path) {
    return write_file(path, kit::word_of_dense_varied_paragraphs(8 << 20)) ? 0 : 1;
}

// Sheet files of the shapes that bound the converter, named by their shape:
// the far corner and a large account sheet, the hostile shapes, or both.
int write_sheet_files(const char *directory, bool large, bool hostile) {
    std::vector<std::pair<std::string, kit::sheet_plan>> sheets;
    if (large) {
        sheets.push_back({"far corner", kit::far_corner_sheet()});
        sheets.push_back({"account sheet", kit::realistic_large_sheet(16384)});
    }
    if (hostile)
        for (auto &shape : kit::hostile_sheet_shapes()) sheets.push_back(std::move(shape));
    for (const auto &[name, plan] : sheets) {
        std::string file = name;
        for (char &c : file) c = c == ' ' ? '-' : c;
        if (!write_file(std::string(directory) + "/" + file + ".shd", kit::sheet_file(plan))) return 1;
    }
    return 0;
}

int write_sheets(const char *directory) {
    return write_sheet_files(directory, true, true);
}

int write_large_sheets(const char *directory) {
    return write_sheet_files(directory, true, false);
}

int write_hostile_sheets(const char *directory) {
    return write_sheet_files(directory, false, true);
}

int write_european_paragraphs(const char *path) {
    return write_file(path, kit::word_of_european_paragraphs(8 << 20)) ? 0 : 1;
}

// The degenerate documents of about 20 MB, for measuring how far their
// conversions stay within their bound.
int write_paragraph_ends(const char *path) {
    return write_file(path, kit::word_of_empty_paragraphs(20 << 20)) ? 0 : 1;
}

int write_layout_only_paragraphs(const char *path) {
    return write_file(path, kit::word_of_layout_only_paragraphs(600000)) ? 0 : 1;
}

int write_tab_paragraphs(const char *path) {
    return write_file(path, kit::word_of_tab_paragraphs(800000)) ? 0 : 1;
}

struct command {
    const char *word;
    const char *usage;
    int (*run)(const char *argument);
};

const command commands[] = {
    {"seeds", "seeds DIR     write the seed files into DIR", write_seeds},
    {"letter", "letter FILE   write the sample Word letter to FILE", write_letter},
    {"long", "long FILE     write 8 MB of text in long paragraphs (Word) to FILE",
     write_long_paragraphs},
    {"short", "short FILE    write 8 MB of text in short, formatted paragraphs (Word) to FILE",
     write_short_paragraphs},
    {"pictures", "pictures DIR  write realistic and costly picture files into DIR", write_pictures},
    {"sheets", "sheets DIR    write the Sheet files of the far corner, an account sheet and hostile shapes into DIR",
     write_sheets},
    {"large-sheets", "large-sheets DIR    the same, the far corner and the account sheet alone",
     write_large_sheets},
    {"hostile-sheets", "hostile-sheets DIR  the same, the hostile shapes alone", write_hostile_sheets},
    {"documents", "documents DIR  write a realistic letter, manual and OPL program into DIR",
     write_documents},
    {"varied",
     "varied FILE   write 8 MB of text in paragraphs whose layouts hardly repeat (Word) to FILE",
     write_varied_paragraphs},
    {"dense-varied",
     "dense-varied FILE  write 8 MB of text like varied, from another seed, with more runs "
     "and tabs (Word) to FILE",
     write_dense_varied_paragraphs},
    {"european",
     "european FILE  write 8 MB of text like varied, from a third seed, whose text is not "
     "all ASCII (Word) to FILE",
     write_european_paragraphs},
    {"ends", "ends FILE     write a Word file of 20 MB of paragraph ends alone to FILE",
     write_paragraph_ends},
    {"layout-only",
     "layout-only FILE  write a Word file of 600000 paragraphs without text, each with codes "
     "of its own, to FILE",
     write_layout_only_paragraphs},
    {"tabs",
     "tabs FILE     write a Word file of 800000 paragraphs of a tab, each with three tabs of "
     "its own, to FILE",
     write_tab_paragraphs},
};

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3) {
        for (const command &c : commands) {
            if (strcmp(argv[1], c.word) == 0) {
                return c.run(argv[2]);
            }
        }
    }
    fprintf(stderr, "usage:\n");
    for (const command &c : commands) {
        fprintf(stderr, "  tavkit %s\n", c.usage);
    }
    return 2;
}
