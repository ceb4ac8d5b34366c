// The break-off test, elapsed time and speed line of the multi-file commands.
#include "command_progress.h"

#include "console_io.h"
#include "line_editor.h"

bool broken_off_by_user() {
    if (!console_is_terminal() || !console_key_waiting())
        return false;
    int key = console_read_key();
    if ((key == 0 || key == 224) && console_key_waiting())
        console_read_key();  // the second code of an extended key
    return key == KEY_ESCAPE;
}

double elapsed_seconds(time_t start) {
    time_t seconds = time(nullptr) - start;
    return seconds <= 0 ? 1.0 : static_cast<double>(seconds);
}

void print_speed(double seconds, double bytes) {
    console_printf("Total time %g sec, speed %g b/sec\r\n", seconds, bytes / seconds);
}
