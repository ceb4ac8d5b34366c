// The title of the link tools' window-list entry (the terminal's title):
// "Tavrix (connected)", "Tavrix (ready)" and the like.
#pragma once

// Sets the title, cut to 63 characters, unless the user or another program
// has given the entry another title since the last change. Returns the
// window-list call's result (nonzero when the title was not set).
int set_window_title(const char *title);
