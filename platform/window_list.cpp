// The window-list entry on a Linux terminal: its title is set with the
// terminal's title sequence. A terminal's title cannot be read back, so the
// entry's title is the one this layer last wrote, the task title before that.
#include "window_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "console_io.h"
#include "printable_text.h"

namespace {

std::mutex entry_lock;
char entry_title[WINDOW_TITLE_SIZE];
bool entry_known = false;

}  // namespace

int query_task_title(char *title, size_t size) {
    if (title == nullptr || size == 0) {
        return 1;
    }
    snprintf(title, size, "%s", program_invocation_short_name);
    return 0;
}

int query_switch_entry(switch_entry *entry) {
    if (entry == nullptr || !console_is_terminal()) {
        return 1;
    }
    std::lock_guard<std::mutex> guard(entry_lock);
    if (!entry_known) {
        query_task_title(entry_title, sizeof entry_title);
        entry_known = true;
    }
    memcpy(entry->title, entry_title, sizeof entry_title);
    return 0;
}

int change_switch_entry(const switch_entry *entry) {
    if (entry == nullptr || !console_is_terminal()) {
        return 1;
    }
    std::lock_guard<std::mutex> guard(entry_lock);
    // The entry keeps the title as given, so that it reads back as set.
    snprintf(entry_title, sizeof entry_title, "%s", entry->title);
    entry_known = true;
    // Only what goes to the terminal shows its control characters as
    // escapes, so that none can end the title sequence early. The sequence
    // goes to the terminal even when standard output is redirected.
    std::string title = printable_text(entry_title);
    std::string sequence = "\033]0;" + title + "\007";
    console_write_to_terminal(sequence.data(), sequence.size());
    return 0;
}
