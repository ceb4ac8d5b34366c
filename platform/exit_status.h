// Process exit statuses: Linux keeps 8 bits, so a failure code whose low byte
// is 0 would read as success; such codes end with 255 instead.
#pragma once

inline int exit_status_from_code(int code) {
    if (code != 0 && (code & 0xFF) == 0) {
        return 255;
    }
    return code & 0xFF;
}
