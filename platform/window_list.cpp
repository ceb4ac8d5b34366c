// The window-list entry on a Linux terminal: its title is set with the
// terminal's title sequence. A terminal's title cannot be read back, so the
// entry's title is the one this layer last wrote, the task title before that.
#include "window_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "console_io.h"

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
    // Only what goes to the terminal loses its control characters, which
    // would end the title sequence early.
    char title[WINDOW_TITLE_SIZE];
    memcpy(title, entry_title, sizeof title);
    for (char *at = title; *at != '\0'; at++) {
        if (static_cast<unsigned char>(*at) < 32 || *at == 127) {
            *at = ' ';
        }
    }
    char sequence[WINDOW_TITLE_SIZE + 8];
    int length = snprintf(sequence, sizeof sequence, "\033]0;%s\007", title);
    console_write(sequence, static_cast<size_t>(length));
    return 0;
}
