// The life of a link through ncpd: the port (our own ncpd started on a
// serial device, or a running one looked for), the wait for the handheld,
// the connection to its file server with the machine family from NCP$INFO
// (a Series 3 is refused: its file protocol is another), the remote
// commands' service, and the take-down, which ends our ncpd.
#include <cstring>
#include <ctime>

#include "ncpd_link.h"

namespace {

std::string where_text() {
    return ncpd.target.own_daemon ? ncpd.target.device
                                  : ncpd.target.address.host + ":" + std::to_string(ncpd.target.address.port);
}

}  // namespace

int reach_ncpd(const char *port_name, int32_t baud_rate) {
    if (ncpd.opened && ncpd.port_name == port_name && (!ncpd.target.own_daemon || ncpd_daemon_alive())) {
        return 0;  // the port an autobaud detection opened already
    }
    stop_ncpd_daemon();
    hang_up_services();
    ncpd = ncpd_state{};
    ncpd.port_name = port_name;
    ncpd.baud_rate = baud_rate;
    if (!parse_ncpd_port(port_name, &ncpd.target)) {
        set_ncpd_failure("the port name is no ncpd address", "write ncpd, ncpd:PORT or ncpd:HOST:PORT");
        return 110;  // the operating system's "open failed"
    }
    if (ncpd.target.own_daemon) {
        if (int started = start_ncpd_daemon(); started != 0) {
            return started;
        }
    } else {
        int fd = ncpd_dial(ncpd.target.address, 3000);
        if (fd < 0) {
            set_ncpd_failure("no ncpd answers on " + where_text(),
                             "start it (systemctl start ncpd), or name the serial device in TAVCOM");
            return 110;
        }
        ncpd_hang_up(&fd);
    }
    ncpd.opened = true;
    return 0;
}

namespace {

// The handheld's offset from UTC, from its machine information; without an
// answer, the PC's own.
void read_time_zone() {
    std::string reply;
    if (rpcs_request(0x64, "", &reply) == 0 && reply.size() >= 64) {
        message_reader reader(reply, 60);
        ncpd.tz_offset = static_cast<int32_t>(reader.u32());
        return;
    }
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    ncpd.tz_offset = static_cast<int32_t>(local.tm_gmtoff);
}

}  // namespace

int ncpd_open_port(const char *port_name, int32_t baud_rate) {
    if (baud_rate <= 0) {
        return 87;  // the operating system's "invalid parameter"
    }
    int result = reach_ncpd(port_name, baud_rate);
    return result != 0 ? result : check_link_code_pages();
}

int ncpd_detect_baud(const char *port_name, int32_t *baud_rate) {
    if (baud_rate == nullptr) {
        return LINK_ERROR_NO_BAUD_RATE;
    }
    int result = reach_ncpd(port_name, 0);
    std::string family;
    int fd = -1;
    if (result == 0) {
        result = wait_for_service("", &fd, &family);
    }
    ncpd_hang_up(&fd);
    int32_t speed = result == 0 ? ncpd_link_speed(ncpd.target.address, ncpd_request_timeout_ms()) : 0;
    if (speed <= 0) {
        if (result == 0) {
            set_ncpd_failure("ncpd on " + where_text() + " reported no speed", "give the speed with -b:N");
        }
        return LINK_ERROR_NO_BAUD_RATE;
    }
    *baud_rate = speed;
    ncpd.baud_rate = speed;
    return 0;
}

int ncpd_start(void) {
    if (!ncpd.opened) {
        return LINK_ERROR_TIMEOUT;
    }
    std::string family;
    int fd = -1;
    int result = wait_for_service("", &fd, &family);
    ncpd_hang_up(&fd);
    if (result == 0) {
        ncpd.started = true;
    }
    return result;
}

int ncpd_connect(void) {
    if (!ncpd.started) {
        return LINK_ERROR_TIMEOUT;
    }
    // The family first: a Series 3 has no file server of the Series 5's kind.
    std::string family;
    int fd = -1;
    int result = wait_for_service("", &fd, &family);
    ncpd_hang_up(&fd);
    if (result == 0 && family == "Series 5") {
        result = wait_for_service("SYS$RFSV", &ncpd.rfsv, &family);
    }
    if (result != 0) {
        return result;
    }
    if (family != "Series 5") {
        hang_up_services();
        set_ncpd_failure("the handheld on " + where_text() + " is a " +
                             (family.rfind("Series 3", 0) == 0 ? std::string("Series 3") : "\"" + family + "\""),
                         "only a Series 5 is served through ncpd for now");
        return LINK_ERROR_UNKNOWN_STATUS;
    }
    ncpd.rfsv_serial = 0;
    ncpd.connected = true;
    ncpd.current_dir = "C:\\";
    link_machine_family = MACHINE_FAMILY_SERIES_5;
    int32_t speed = ncpd_link_speed(ncpd.target.address, ncpd_request_timeout_ms());
    if (speed > 0) {
        link_baud_rate = speed;
    }
    read_time_zone();
    // What copies broken for good left on a handheld, in an earlier session too.
    load_leftovers();
    remove_leftovers();
    return 0;
}

int ncpd_start_rpc(void) {
    if (!ncpd.connected) {
        return LINK_ERROR_BREAK_CONNECTION;
    }
    ncpd.rpc_wanted = true;
    if (ncpd.rpcs >= 0) {
        return 0;
    }
    std::string family;
    return wait_for_service("SYS$RPCS", &ncpd.rpcs, &family);
}

int ncpd_prepare_rpc(void) {
    return ncpd.connected ? 0 : LINK_ERROR_BREAK_CONNECTION;
}

int ncpd_end_print_support(void) {
    return 0;
}

int ncpd_stop_rpc(void) {
    ncpd.rpc_wanted = false;
    ncpd_hang_up(&ncpd.rpcs);
    return 0;
}

int ncpd_disconnect(void) {
    hang_up_services();
    ncpd.connected = false;
    ncpd.rpc_wanted = false;
    stop_ncpd_daemon();
    return 0;
}

int ncpd_close_port(void) {
    ncpd_disconnect();
    ncpd.opened = false;
    ncpd.started = false;
    return 0;
}
