// clear_status_line.
#include "status_line.h"

#include "console_io.h"

// The empty argument padded by %79s gives the blanks, and the carriage return puts the cursor back
// at the line's start.
void clear_status_line() {
    console_printf("%79s\r", "");
}
