// Small accessors of the link library's channel state that several console
// routines share: the last error the handheld reported on each channel.
#pragma once

#include "tavlnk.h"

inline int32_t &file_channel_error() {
    return link_channels[link_file_channel].last_error;
}

inline int32_t &rpc_channel_error() {
    return link_channels[link_rpc_channel].last_error;
}

inline int32_t &print_channel_error() {
    return link_channels[link_print_channel].last_error;
}
