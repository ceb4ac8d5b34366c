// The table of backends and the library's calls on a handheld: each call goes
// to the backend that the port name chose when the port was opened (the
// emulated handheld until then), and the file operations the programs call
// through link_file_ops go to that backend's own.
#include "link_internal.h"

namespace {

// The rows, in the order their port names are tried: the emulated handheld
// takes every name that no other row takes (and opens only a folder).
const link_backend *const backends[] = {&ncpd_backend, &emulated_backend};

const link_backend *active = &emulated_backend;

// Chooses the backend for a port name; false when none serves it. A new
// port forgets the last failure line.
bool choose_backend(const char *port_name) {
    set_link_failure("");
    for (const link_backend *backend : backends) {
        if (backend->selects(port_name)) {
            active = backend;
            return true;
        }
    }
    return false;
}

const file_operations &files() {
    return *active->file_ops;
}

int stat_file(const char *path, file_info *info) { return files().stat_file(path, info); }
int delete_file(const char *path) { return files().delete_file(path); }
int make_dir(const char *path) { return files().make_dir(path); }
int query_volume(const char *drive, volume_info *info) { return files().query_volume(drive, info); }
int set_file_time(const char *path, int64_t mtime) { return files().set_file_time(path, mtime); }
int set_attributes(const char *path, int32_t set_mask, int32_t clear_mask) {
    return files().set_attributes(path, set_mask, clear_mask);
}
int rename_file(const char *old_path, const char *new_path) { return files().rename_file(old_path, new_path); }
char *attribute_text(int32_t attributes, char *text) { return files().attribute_text(attributes, text); }
int remove_dir(const char *path) { return files().remove_dir(path); }

}  // namespace

file_operations link_file_ops = {
    {}, stat_file, delete_file, make_dir, query_volume, nullptr,
    set_file_time, set_attributes, rename_file, nullptr, attribute_text, remove_dir,
};

const char *link_backend_name(void) {
    return active->name;
}

int link_open_port(const char *port_name, int32_t baud_rate) {
    create_link_stop_event();
    choose_backend(port_name);
    return active->open_port(port_name, baud_rate);
}

int link_detect_baud(const char *port_name, int32_t *baud_rate) {
    choose_backend(port_name);
    return active->detect_baud(port_name, baud_rate);
}

int link_start(void) { return active->start(); }
int link_connect(void) { return active->connect(); }
int link_start_rpc(void) { return active->start_rpc(); }
int link_prepare_rpc_1(void) { return active->prepare_rpc_1(); }
int link_prepare_rpc_2(void) { return active->prepare_rpc_2(); }
int link_prepare_rpc_3(void) { return active->prepare_rpc_3(); }
int link_end_print_support(void) { return active->end_print_support(); }
int link_stop_rpc(void) { return active->stop_rpc(); }
int link_disconnect(void) { return active->disconnect(); }
int link_close_port(void) { return active->close_port(); }

int link_prepare_print_server(void) {
    create_link_stop_event();
    return active->prepare_print_server();
}

int link_start_print_server(const char *port_name, int32_t baud_rate, device_handle *print_handle) {
    create_link_stop_event();
    choose_backend(port_name);
    return active->start_print_server(port_name, baud_rate, print_handle);
}

int link_stop_print_server(device_handle print_handle) { return active->stop_print_server(print_handle); }

int link_copy_to_psion(const char *pc_path, const char *psion_path) {
    return active->copy_to_psion(pc_path, psion_path);
}
int link_copy_from_psion(const char *psion_path, const char *pc_path) {
    return active->copy_from_psion(psion_path, pc_path);
}
int link_set_dir(const char *path) { return active->set_dir(path); }
int link_get_dir(char *buffer) { return active->get_dir(buffer); }
int link_list_dir(const char *pattern) { return active->list_dir(pattern); }
void link_begin_walk(void) { active->begin_walk(); }
void link_end_walk(void) { active->end_walk(); }

int link_get_machine_info(machine_info *info) { return active->get_machine_info(info); }
int link_get_owner_info(char *text) { return active->get_owner_info(text); }
int link_get_process_list(char drive, process_entry *list, int32_t capacity, int32_t *count) {
    return active->get_process_list(drive, list, capacity, count);
}
int link_kill_process(const char *name) { return active->kill_process(name); }
int link_run_program(const char *program, const char *arguments) {
    return active->run_program(program, arguments);
}
int link_set_clock(const uint32_t *clock) { return active->set_clock(clock); }
