// The row of the emulated handheld in the backend table: the last row, for
// a port name no other row takes; its port opens only a name that contains
// a "/" and names a folder of the PC, laid out as the README's section "The
// emulated handheld" says.
#include "link_emulator.h"

namespace {

bool selects_folder(const char *port_name) {
    return port_name != nullptr;
}

}  // namespace

const link_backend emulated_backend = {
    "emulated",
    selects_folder,
    emulated_open_port,
    emulated_detect_baud,
    emulated_start,
    emulated_connect,
    emulated_start_rpc,
    emulated_prepare_rpc_1,
    emulated_prepare_rpc_2,
    emulated_prepare_rpc_3,
    emulated_end_print_support,
    emulated_stop_rpc,
    emulated_disconnect,
    emulated_close_port,
    emulated_prepare_print_server,
    emulated_start_print_server,
    emulated_stop_print_server,
    emulated_copy_to_psion,
    emulated_copy_from_psion,
    emulated_set_dir,
    emulated_get_dir,
    emulated_list_dir,
    emulated_begin_walk,
    emulated_end_walk,
    emulated_get_machine_info,
    emulated_get_owner_info,
    emulated_get_process_list,
    emulated_kill_process,
    emulated_run_program,
    emulated_set_clock,
    &emulated_file_ops,
};
