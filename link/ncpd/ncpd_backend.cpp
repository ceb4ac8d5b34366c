// The row of a Series 5 reached through plptools' ncpd in the backend table:
// the port names "ncpd", "ncpd:PORT", "ncpd:HOST:PORT" (a running ncpd), a
// serial device under /dev and "COMn" (an ncpd the library starts).
#include "ncpd_link.h"

namespace {

bool selects_ncpd(const char *port_name) {
    return parse_ncpd_port(port_name, nullptr);
}

}  // namespace

const link_backend ncpd_backend = {
    "ncpd",
    selects_ncpd,
    ncpd_open_port,
    ncpd_detect_baud,
    ncpd_start,
    ncpd_connect,
    ncpd_start_rpc,
    ncpd_prepare_rpc,
    ncpd_prepare_rpc,
    ncpd_prepare_rpc,
    ncpd_end_print_support,
    ncpd_stop_rpc,
    ncpd_disconnect,
    ncpd_close_port,
    ncpd_prepare_print_server,
    ncpd_start_print_server,
    ncpd_stop_print_server,
    ncpd_copy_to_psion,
    ncpd_copy_from_psion,
    ncpd_set_dir,
    ncpd_get_dir,
    ncpd_list_dir,
    ncpd_begin_walk,
    ncpd_end_walk,
    ncpd_get_machine_info,
    ncpd_get_owner_info,
    ncpd_get_process_list,
    ncpd_kill_process,
    ncpd_run_program,
    ncpd_set_clock,
    &ncpd_file_ops,
};
