// Sets the title of the program's window-list entry. The first change
// remembers the task title; a title that someone else has set since our last
// change is left alone, so the user's own title wins.
#include "window_title.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "window_list.h"

namespace {

char saved_title[WINDOW_TITLE_SIZE];
// The spooler sets the title from its main thread and its job thread.
std::mutex title_lock;

}  // namespace

int set_window_title(const char *title) {
    std::lock_guard<std::mutex> guard(title_lock);
    if (saved_title[0] == '\0') {
        query_task_title(saved_title, sizeof saved_title);
    }
    switch_entry entry{};
    if (query_switch_entry(&entry) != 0) {
        return 1;
    }
    if (strcasecmp(entry.title, saved_title) != 0) {
        return 1;
    }
    snprintf(entry.title, sizeof entry.title, "%s", title == nullptr ? "" : title);
    int result = change_switch_entry(&entry);
    if (result == 0) {
        memcpy(saved_title, entry.title, sizeof saved_title);
    }
    return result;
}
