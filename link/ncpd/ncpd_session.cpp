// The link through ncpd (ncpd_link.h): which ncpd a port name means, the
// bounds of every wait, the wait for a handheld with its status line, the
// requests of the file server and of the remote commands with their
// time-outs, and what follows a drop: the sockets are opened again within
// the bounded wait and the caller told to retry, or the link is broken.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

#include "console_io.h"
#include "ncpd_link.h"
#include "printable_text.h"
#include "threads.h"

ncpd_state ncpd;

namespace {

// The handheld's clock counts from EPOC's day 0, 1 January of year 0.
constexpr uint64_t EPOC_TO_UNIX_US = 0x00DCDDB30F2F8000ULL;
constexpr int SECONDS = 1000;
// A request the handheld did not answer in time: the operating system's
// "timed out", which ends the command but not the session (the link's own
// time-out code would end the console), so that the next command finds the
// handheld once it answers again.
constexpr int REQUEST_TIMED_OUT = 640;

int seconds_from_environment(const char *name, int fallback) {
    const char *text = getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    long value = strtol(text, nullptr, 10);
    return value < 1 ? 1 : value > 3600 ? 3600 : static_cast<int>(value);
}

bool all_digits(const std::string &text) {
    if (text.empty() || text.size() > 5) {
        return false;
    }
    for (char c : text) {
        if (!isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// The handheld's error codes as a Series 5 sends them: 0 down to -43.
bool known_psion_status(int32_t status) {
    return status <= 0 && status >= -43;
}

// Opens the services again after the handheld dropped; 0 once they are back
// within the bounded wait, else a link code with the failure line set.
int reopen_services() {
    hang_up_services();
    std::string family;
    int result = wait_for_service("SYS$RFSV", &ncpd.rfsv, &family);
    if (result == 0 && ncpd.rpc_wanted) {
        result = wait_for_service("SYS$RPCS", &ncpd.rpcs, &family);
    }
    if (result != 0) {
        hang_up_services();
        return result;
    }
    ncpd.rfsv_serial = 0;
    remove_leftovers();  // what a broken copy left
    return 0;
}

// The link went away under a request: back within the wait, the request is
// to be made again; else the link is broken.
int lost_link() {
    int result = reopen_services();
    return result == 0 ? LINK_ERROR_RETRY : LINK_ERROR_BREAK_CONNECTION;
}

// A request's socket that is out of step (a time-out, a reply that answers
// something else) is closed; the next request opens it again.
int out_of_step(int *fd, int code) {
    ncpd_hang_up(fd);
    return code;
}

}  // namespace

bool parse_ncpd_port(const char *port_name, ncpd_target *target) {
    if (port_name == nullptr) {
        return false;
    }
    std::string name = port_name;
    ncpd_target parsed;
    if (name == "ncpd" || name.rfind("ncpd:", 0) == 0) {
        std::string rest = name.size() > 4 ? name.substr(5) : "";
        size_t colon = rest.rfind(':');
        std::string port = colon == std::string::npos ? rest : rest.substr(colon + 1);
        if (colon != std::string::npos) {
            parsed.address.host = rest.substr(0, colon);
            std::string &host = parsed.address.host;
            if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
                host = host.substr(1, host.size() - 2);  // an IPv6 address in brackets
            }
            if (host.empty() || host.find_first_of("[]") != std::string::npos) {
                return false;
            }
        }
        if (!port.empty()) {
            if (!all_digits(port) || atoi(port.c_str()) < 1 || atoi(port.c_str()) > 65535) {
                return false;
            }
            parsed.address.port = atoi(port.c_str());
        }
    } else if (name.size() > 3 && strncasecmp(name.c_str(), "COM", 3) == 0 && all_digits(name.substr(3))) {
        int number = atoi(name.c_str() + 3);
        if (number < 1) {
            return false;
        }
        parsed.own_daemon = true;
        parsed.device = "/dev/ttyS" + std::to_string(number - 1);
    } else if (name.rfind("/dev/", 0) == 0 && name.size() > 5) {
        struct stat info {};
        if (stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            return false;  // a folder is the emulated handheld's
        }
        parsed.own_daemon = true;
        parsed.device = name;
    } else {
        return false;
    }
    if (target != nullptr) {
        *target = parsed;
    }
    return true;
}

int ncpd_request_timeout_ms(void) {
    return seconds_from_environment("TAVNCPD_TIMEOUT", 20) * SECONDS;
}

int ncpd_wait_ms(void) {
    return seconds_from_environment("TAVNCPD_WAIT", 30) * SECONDS;
}

void set_ncpd_failure(const std::string &what, const std::string &advice) {
    set_link_failure(what + " (port \"" + printable_text(ncpd.port_name.c_str()) + "\", backend ncpd): " + advice);
}

int wait_for_service(const char *service, int *fd, std::string *family_text) {
    *fd = -1;
    auto started = std::chrono::steady_clock::now();
    int wait = ncpd_wait_ms();
    std::string where = ncpd.target.own_daemon ? ncpd.target.device
                                               : ncpd.target.address.host + ":" + std::to_string(ncpd.target.address.port);
    bool status_shown = false;
    ncpd_service_result last = NCPD_SERVICE_NO_PSION;
    for (;;) {
        int elapsed = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
        int left = wait - elapsed;
        int timeout = ncpd_request_timeout_ms();
        last = ncpd_open_service(ncpd.target.address, service, left > 0 && left < timeout ? left : timeout, fd,
                                 family_text);
        if (last == NCPD_SERVICE_OK || last == NCPD_SERVICE_REFUSED || last == NCPD_SERVICE_BAD_REPLY) {
            break;
        }
        if (ncpd.target.own_daemon && !ncpd_daemon_alive()) {
            break;
        }
        if (left <= 0) {
            break;
        }
        if (!status_shown && elapsed >= 1000) {
            console_printf("Waiting for the handheld on %s (at most %d s)...\r", printable_text(where.c_str()).c_str(),
                           wait / SECONDS);
            status_shown = true;
        }
        sleep_ms(left < 1000 ? static_cast<uint32_t>(left) : 1000);
    }
    if (status_shown) {
        console_clear_status_line();
    }
    switch (last) {
    case NCPD_SERVICE_OK:
        return 0;
    case NCPD_SERVICE_REFUSED:
        set_ncpd_failure(std::string("the handheld refused the service ") + service, "is its link on?");
        return LINK_ERROR_BREAK_CONNECTION;
    case NCPD_SERVICE_BAD_REPLY:
        set_ncpd_failure("ncpd on " + where + " gave an answer that is none", "is it plptools' ncpd?");
        return LINK_ERROR_BAD_NCP_PACKET;
    default:
        break;
    }
    if (ncpd.target.own_daemon && !ncpd_daemon_alive()) {
        set_ncpd_failure("ncpd ended on " + where, "is the device free and a serial port?");
        return LINK_ERROR_BREAK_CONNECTION;
    }
    if (last == NCPD_SERVICE_UNREACHABLE) {
        set_ncpd_failure("no ncpd answered on " + where,
                         "is ncpd running (systemctl start ncpd), or name the serial device in TAVCOM");
        return LINK_ERROR_BREAK_CONNECTION;
    }
    set_ncpd_failure("no handheld answered on " + where + " within " + std::to_string(wait / SECONDS) + " s",
                     "is the cable in and the handheld's link on?");
    return LINK_ERROR_TIMEOUT;
}

void hang_up_services(void) {
    ncpd_hang_up(&ncpd.rfsv);
    ncpd_hang_up(&ncpd.rpcs);
}

int ensure_rfsv(void) {
    if (!ncpd.connected) {
        return LINK_ERROR_BREAK_CONNECTION;
    }
    if (ncpd.rfsv >= 0) {
        return 0;
    }
    return reopen_services() == 0 ? 0 : LINK_ERROR_BREAK_CONNECTION;
}

int rfsv_requests(uint16_t command, const std::vector<std::string> &arguments, std::vector<std::string> *replies) {
    replies->clear();
    if (int ready = ensure_rfsv(); ready != 0) {
        return ready;
    }
    int timeout = ncpd_request_timeout_ms();
    uint16_t first = ncpd.rfsv_serial;
    for (const std::string &argument : arguments) {
        std::string request;
        put_u16(&request, command);
        put_u16(&request, ncpd.rfsv_serial++);
        request += argument;
        ncpd_io sent = ncpd_send(ncpd.rfsv, request, timeout);
        if (sent == NCPD_IO_BAD) {
            return LINK_ERROR_PACKET_TOO_BIG;
        }
        if (sent != NCPD_IO_OK) {
            return lost_link();
        }
    }
    for (size_t index = 0; index < arguments.size(); index++) {
        std::string reply;
        ncpd_io got = ncpd_receive(ncpd.rfsv, &reply, timeout);
        if (got == NCPD_IO_TIMEOUT) {
            set_ncpd_failure("the handheld did not answer within " + std::to_string(timeout / SECONDS) + " s",
                             "is it busy or switched off?");
            return out_of_step(&ncpd.rfsv, REQUEST_TIMED_OUT);
        }
        if (got == NCPD_IO_BAD) {
            return out_of_step(&ncpd.rfsv, LINK_ERROR_BAD_RFSV_RESPONSE);
        }
        if (got != NCPD_IO_OK) {
            return lost_link();
        }
        message_reader reader(reply);
        uint16_t kind = reader.u16();
        uint16_t serial = reader.u16();
        int32_t status = static_cast<int32_t>(reader.u32());
        if (reader.failed || kind != 0x11 || serial != static_cast<uint16_t>(first + index)) {
            return out_of_step(&ncpd.rfsv, LINK_ERROR_BAD_RFSV_RESPONSE);
        }
        if (!known_psion_status(status)) {
            return out_of_step(&ncpd.rfsv, LINK_ERROR_BAD_RFSV_RESPONSE);
        }
        if (status != 0) {
            // The replies still on their way are read first, so the socket stays in step.
            for (size_t rest = index + 1; rest < arguments.size(); rest++) {
                std::string ignored;
                if (ncpd_receive(ncpd.rfsv, &ignored, timeout) != NCPD_IO_OK) {
                    ncpd_hang_up(&ncpd.rfsv);
                    break;
                }
            }
            return report_psion_error(CALL_ON_FILE, status);
        }
        replies->push_back(std::move(reply));
    }
    return 0;
}

int rfsv_request(uint16_t command, const std::string &arguments, std::string *reply, size_t *results_at) {
    std::vector<std::string> replies;
    int result = rfsv_requests(command, {arguments}, &replies);
    reply->clear();
    *results_at = 8;
    if (result == 0) {
        *reply = std::move(replies.front());
    }
    return result;
}

int rpcs_request(uint8_t command, const std::string &arguments, std::string *reply, bool status_last) {
    reply->clear();
    if (int ready = ensure_rfsv(); ready != 0) {
        return ready;
    }
    if (ncpd.rpcs < 0) {
        std::string family;
        if (int opened = wait_for_service("SYS$RPCS", &ncpd.rpcs, &family); opened != 0) {
            return opened;
        }
    }
    int timeout = ncpd_request_timeout_ms();
    std::string request(1, static_cast<char>(command));
    request += arguments;
    ncpd_io sent = ncpd_send(ncpd.rpcs, request, timeout);
    if (sent == NCPD_IO_BAD) {
        return LINK_ERROR_PACKET_TOO_BIG;
    }
    if (sent != NCPD_IO_OK) {
        return lost_link();
    }
    std::string answer;
    ncpd_io got = ncpd_receive(ncpd.rpcs, &answer, timeout);
    if (got == NCPD_IO_TIMEOUT) {
        set_ncpd_failure("the handheld did not answer within " + std::to_string(timeout / SECONDS) + " s",
                         "is it busy or switched off?");
        return out_of_step(&ncpd.rpcs, REQUEST_TIMED_OUT);
    }
    if (got == NCPD_IO_BAD) {
        return out_of_step(&ncpd.rpcs, LINK_ERROR_END_OF_BUFFER);
    }
    if (got != NCPD_IO_OK) {
        return lost_link();
    }
    if (answer.empty()) {
        return LINK_ERROR_END_OF_BUFFER;
    }
    int8_t status = static_cast<int8_t>(status_last ? answer.back() : answer.front());
    if (status != 0) {
        return report_psion_error(CALL_ON_RPC, status);
    }
    *reply = status_last ? answer.substr(0, answer.size() - 1) : answer.substr(1);
    return 0;
}

int64_t psion_time_to_unix(uint64_t psion_us) {
    if (psion_us < EPOC_TO_UNIX_US) {
        return 0;
    }
    return static_cast<int64_t>((psion_us - EPOC_TO_UNIX_US) / 1000000u) - ncpd.tz_offset;
}

uint64_t unix_to_psion_time(int64_t seconds) {
    int64_t local = seconds + ncpd.tz_offset;
    return EPOC_TO_UNIX_US + (local > 0 ? static_cast<uint64_t>(local) * 1000000u : 0);
}

uint64_t local_us_to_psion(uint64_t local_us) {
    return EPOC_TO_UNIX_US + local_us;
}

uint64_t psion_to_local_us(uint64_t psion_us) {
    return psion_us > EPOC_TO_UNIX_US ? psion_us - EPOC_TO_UNIX_US : 0;
}

std::string absolute_psion_path(const std::string &path) {
    if (path.find('/') != std::string::npos || path.find('\0') != std::string::npos) {
        return "";
    }
    std::string whole = path;
    if (!(whole.size() >= 2 && whole[1] == ':' && isalpha(static_cast<unsigned char>(whole[0])))) {
        std::string current = ncpd.current_dir.empty() ? "C:\\" : ncpd.current_dir;
        whole = !whole.empty() && whole[0] == '\\' ? current.substr(0, 2) + whole : current + whole;
    }
    whole[0] = static_cast<char>(toupper(static_cast<unsigned char>(whole[0])));
    if (whole.size() == 2) {
        whole += "\\";
    }
    if (whole[2] != '\\') {
        return "";  // "C:name": relative to a drive's own directory, which a Series 5 has not
    }
    // "." and ".." are no names here: a path never leaves the folder it names.
    size_t start = 3;
    while (start < whole.size()) {
        size_t end = whole.find('\\', start);
        std::string name = whole.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (name == "." || name == "..") {
            return "";
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return whole;
}

bool plain_psion_name(const std::string &name) {
    return !name.empty() && name != "." && name != ".." && name.size() < sizeof(dir_entry{}.name) &&
           name.find_first_of(std::string("\\/:\0", 4)) == std::string::npos;
}
