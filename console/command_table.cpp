// The command table as data, in the byte order of its words (checked when
// the program is compiled, so that no look-up can ever meet an unsorted
// table), and the look-up by bisection. Each row carries its command's line
// of the help list and that line's place there. Handlers of one family live
// in one file: settings_commands.cpp, directory_commands.cpp,
// listing_commands.cpp, copy_commands.cpp, attribute_commands.cpp,
// machine_commands.cpp, backup_commands.cpp, install_commands.cpp.
#include "command_table.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "command_handlers.h"
#include "sorted_tables.h"

namespace {

// Bit 0 would stand for the command word itself, so the first argument is bit 1 (value 2) and the
// second bit 2 (value 4).
constexpr uint16_t FIRST_ARGUMENT = handheld_word(1);
constexpr uint16_t SECOND_ARGUMENT = handheld_word(2);

// word, handler, the words that name handheld files, help line, its place
constexpr command_entry command_table[] = {
    {";", handle_rem, 0, nullptr, 0},
    {"?", handle_help, 0, nullptr, 0},
    {"a:", handle_drive_letter, 0, nullptr, 0},
    {"b:", handle_drive_letter, 0, nullptr, 0},
    {"backup", handle_backup, FIRST_ARGUMENT, "  backup <psiondir> <pcdir>\n", 21},
    {"bye", handle_bye, 0, "  bye\n", 38},
    {"c:", handle_drive_letter, 0, nullptr, 0},
    {"cd", handle_cd, FIRST_ARGUMENT, "  cd <dir>\n", 12},
    {"cls", handle_cls, 0, "  cls\n", 33},
    {"d:", handle_drive_letter, 0, nullptr, 0},
    {"del", handle_del, FIRST_ARGUMENT, "  del|rm <psionfile>\n", 18},
    {"devs", handle_devs, 0, "  devs\n", 9},
    {"dir", handle_dir, FIRST_ARGUMENT, "  dir|ls\n", 10},
    {"dircnt", handle_dircnt, 0, "  dircnt\n", 11},
    {"echo", handle_echo, 0, "  echo <text>\n", 35},
    {"exit", handle_bye, 0, nullptr, 0},
    {"gattr", handle_gattr, FIRST_ARGUMENT, "  gattr <psionfile>\n", 7},
    {"get", handle_get, FIRST_ARGUMENT, "  get <psionfile>\n", 14},
    {"gtime", handle_gtime, FIRST_ARGUMENT, "  gtime <psionfile>\n", 5},
    {"help", handle_help, 0, nullptr, 0},
    {"inst", handle_install, SECOND_ARGUMENT, nullptr, 0},
    {"install", handle_install, SECOND_ARGUMENT, "  install <file.ctl> <psiondrive>\n", 23},
    {"kill", handle_kill, 0, "  kill <psdrive> <pid>\n", 28},
    {"lcd", handle_lcd, 0, "  lcd <dir>\n", 13},
    {"ls", handle_dir, FIRST_ARGUMENT, nullptr, 0},
    {"m:", handle_drive_letter, 0, nullptr, 0},
    {"mget", handle_mget, FIRST_ARGUMENT, "  mget <shellpattern>\n", 16},
    {"mkdir", handle_mkdir, FIRST_ARGUMENT, "  mkdir <psiondir>\n", 19},
    {"mput", handle_mput, 0, "  mput <shellpattern>\n", 17},
    {"owner", handle_owner, 0, "  owner\n", 29},
    {"prompt", handle_prompt, 0, "  prompt <on|off>\n", 24},
    {"ps", handle_ps, 0, "  ps <tavdrive>\n", 27},
    {"psion", handle_psion, 0, "  psion\n", 30},
    {"put", handle_put, SECOND_ARGUMENT, "  put <pcfile>\n", 15},
    {"pwd", handle_pwd, 0, "  pwd\n", 2},
    {"quit", handle_bye, 0, nullptr, 0},
    {"rem", handle_rem, 0, "  rem|;\n", 34},
    {"ren", handle_ren, FIRST_ARGUMENT | SECOND_ARGUMENT, "  ren <oldname> <newname>\n", 3},
    {"resp", handle_resp, 0, "  resp <y|n|q>\n", 26},
    {"restore", handle_restore, SECOND_ARGUMENT, "  restore <pcdir> <psiondir>\n", 22},
    {"rm", handle_del, FIRST_ARGUMENT, nullptr, 0},
    {"rmdir", handle_rmdir, FIRST_ARGUMENT, "  rmdir <psiondir>\n", 20},
    {"run", handle_run, FIRST_ARGUMENT, "  run <prog> <arg>\n", 31},
    {"sattr", handle_sattr, SECOND_ARGUMENT, "  sattr [[-|+]rhsa] <psionfile>\n", 8},
    {"snumb", handle_snumb, 0, "  snumb <on|off>\n", 25},
    {"synct", handle_synct, 0, "  synct\n", 32},
    {"test", handle_test, FIRST_ARGUMENT, "  test <psionfile>\n", 6},
    {"touch", handle_touch, FIRST_ARGUMENT, "  touch <psionfile>\n", 4},
};

// The row count, fixed when the program is compiled; the bisection and the order check both take
// it as the table's length.
constexpr size_t command_count = sizeof command_table / sizeof command_table[0];

// Evaluated while compiling for the static_assert below. Each word must compare strictly greater
// than the one before it, so a duplicated word fails the check as surely as a misplaced one.
constexpr bool words_in_order() {
    for (size_t i = 1; i < command_count; ++i)
        if (compare_bytes(command_table[i - 1].word, command_table[i].word) >= 0)
            return false;
    return true;
}
static_assert(words_in_order(), "the command table must be written in the byte order of its words");

// The key is the bare word string and the element is a row. The match is exact, so "CD" is not
// found; the command loop lower-cases the command word before the look-up.
int compare_word(const void *key, const void *entry) {
    return strcmp(static_cast<const char *>(key), static_cast<const command_entry *>(entry)->word);
}

}  // namespace

int get_command_count() {
    return static_cast<int>(command_count);
}

const command_entry *get_command_entry(int index) {
    // An index below 0 or at the row count or beyond gives nullptr, so a caller can walk the table
    // until it gets none.
    return index >= 0 && static_cast<size_t>(index) < command_count ? &command_table[index] : nullptr;
}

// Bisection over the sorted rows; the result is nullptr when no row holds the word.
const command_entry *find_command(const char *word) {
    return static_cast<const command_entry *>(
        bsearch(word, command_table, command_count, sizeof(command_entry), compare_word));
}

void convert_handheld_words(const command_entry *entry, int count, char **words) {
    // The loop starts at 1, so the command word is never touched. It stops before 16 because
    // handheld_words has only 16 bits. Words beyond the count are not read.
    for (int i = 1; i < count && i < 16; ++i) {  // 16: the bits of handheld_words
        // Unmarked words, such as PC paths or texts, are skipped. For example, "put a.txt name" on
        // row put (bit 2 only) upper-cases "name" and leaves "a.txt", while ren, whose bits are 1
        // and 2 (value 6), converts both of its names.
        if ((entry->handheld_words & (1u << i)) == 0)
            continue;
        // The words are changed in place, so the handler sees the upper-cased text.
        for (char *c = words[i]; *c != '\0'; ++c)
            *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    }
}
