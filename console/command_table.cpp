// The command table as data, its sorting at start-up and the look-up by
// bisection. Handlers of one family live in one file: settings_commands.cpp,
// directory_commands.cpp, listing_commands.cpp, copy_commands.cpp,
// attribute_commands.cpp, machine_commands.cpp, backup_commands.cpp,
// install_commands.cpp.
#include "command_table.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "command_handlers.h"

namespace {

constexpr uint16_t FIRST_ARGUMENT = handheld_word(1);
constexpr uint16_t SECOND_ARGUMENT = handheld_word(2);

command_entry command_table[] = {
    {"pwd", handle_pwd, 0},
    {"ren", handle_ren, FIRST_ARGUMENT | SECOND_ARGUMENT},
    {"touch", handle_touch, FIRST_ARGUMENT},
    {"gtime", handle_gtime, FIRST_ARGUMENT},
    {"test", handle_test, FIRST_ARGUMENT},
    {"gattr", handle_gattr, FIRST_ARGUMENT},
    {"sattr", handle_sattr, SECOND_ARGUMENT},
    {"devs", handle_devs, 0},
    {"dir", handle_dir, FIRST_ARGUMENT},
    {"ls", handle_dir, FIRST_ARGUMENT},
    {"dircnt", handle_dircnt, 0},
    {"cd", handle_cd, FIRST_ARGUMENT},
    {"lcd", handle_lcd, 0},
    {"get", handle_get, FIRST_ARGUMENT},
    {"put", handle_put, SECOND_ARGUMENT},
    {"mget", handle_mget, FIRST_ARGUMENT},
    {"mput", handle_mput, 0},
    {"del", handle_del, FIRST_ARGUMENT},
    {"rm", handle_del, FIRST_ARGUMENT},
    {"mkdir", handle_mkdir, FIRST_ARGUMENT},
    {"rmdir", handle_rmdir, FIRST_ARGUMENT},
    {"prompt", handle_prompt, 0},
    {"bye", handle_bye, 0},
    {"quit", handle_bye, 0},
    {"exit", handle_bye, 0},
    {"cls", handle_cls, 0},
    {"ps", handle_ps, 0},
    {"kill", handle_kill, 0},
    {"owner", handle_owner, 0},
    {"psion", handle_psion, 0},
    {"run", handle_run, FIRST_ARGUMENT},
    {"synct", handle_synct, 0},
    {"?", handle_help, 0},
    {"help", handle_help, 0},
    {"backup", handle_backup, FIRST_ARGUMENT},
    {"restore", handle_restore, SECOND_ARGUMENT},
    {"a:", handle_drive_letter, 0},
    {"b:", handle_drive_letter, 0},
    {"c:", handle_drive_letter, 0},
    {"d:", handle_drive_letter, 0},
    {"m:", handle_drive_letter, 0},
    {"rem", handle_rem, 0},
    {";", handle_rem, 0},
    {"echo", handle_echo, 0},
    {"resp", handle_resp, 0},
    {"install", handle_install, SECOND_ARGUMENT},
    {"inst", handle_install, SECOND_ARGUMENT},
    {"snumb", handle_snumb, 0},
    {"", nullptr, 0},
};

int command_count;

int compare_entries(const void *a, const void *b) {
    return strcmp(static_cast<const command_entry *>(a)->word, static_cast<const command_entry *>(b)->word);
}

int compare_word(const void *key, const void *entry) {
    return strcmp(static_cast<const char *>(key), static_cast<const command_entry *>(entry)->word);
}

}  // namespace

void sort_command_table() {
    command_count = 0;
    while (command_table[command_count].word[0] != '\0')
        ++command_count;
    qsort(command_table, command_count, sizeof(command_entry), compare_entries);
}

int get_command_count() {
    return command_count;
}

const command_entry *find_command(const char *word) {
    return static_cast<const command_entry *>(
        bsearch(word, command_table, command_count, sizeof(command_entry), compare_word));
}

void convert_handheld_words(const command_entry *entry, int count, char **words) {
    for (int i = 1; i < count && i < 16; ++i) {  // 16: the bits of handheld_words
        if ((entry->handheld_words & (1u << i)) == 0)
            continue;
        for (char *c = words[i]; *c != '\0'; ++c)
            *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    }
}
