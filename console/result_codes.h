// Result codes the console itself gives or treats specially, beside the link
// library's own codes (1 to 27, tavlnk.h) and the handheld's (negative).
#pragma once

#include "tavlnk.h"

enum : int {
    COMMAND_LEAVE = -1,       // bye, quit, exit
    ERROR_BREAK = 100,        // broken off by the user
    ERROR_EA_WRITE = 101,     // extended attribute not written
    ERROR_EA_RESTORE = 102,   // extended attribute not read
    ERROR_FOLDER_LOOP = 103,  // a folder that leads back into one a walk is inside
    ERROR_LINK_OUT_OF_TREE = 104,  // a link in a backup's PC tree that leads out of it
    ERROR_FOLDER_WALKED = 105,     // a folder that the walk entered already by another path
};
