// The print server through ncpd: a thread polls the handheld's SYS$WPRT
// with GET, joins each job's packets, and when the job's last packet came
// hands its text (wprt_text.h) to the job thread through a pipe, whose
// reading end is the print handle the spooler reads as it reads any print
// data. A job larger than JOB_LIMIT, or one the handheld cancels, is
// dropped; after a drop the thread connects again, once a second, until it
// is stopped.
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "ncpd_link.h"
#include "threads.h"
#include "wprt_text.h"

namespace {

constexpr size_t JOB_LIMIT = 16u << 20;
const std::string NOTHING_PACKET("\x2a\x2a\x09\x00\x00\x00\x82\x2e\x00\x00\xc6\x41\x00\x00\x00", 15);

struct print_server {
    std::thread thread;
    std::atomic<bool> stop{false};
    int pipe_write = -1;
    device_handle handle = 0;
    bool running = false;
};
print_server server;
std::mutex server_lock;  // start and stop: the termination handler may stop it too

// Waits up to ms, ending early at a stop.
void pause_unless_stopped(uint32_t ms) {
    for (uint32_t waited = 0; waited < ms && !server.stop; waited += 50) {
        sleep_ms(50);
    }
}

// Writes the text into the pipe, waiting while the job thread catches up.
void hand_over(const std::string &text) {
    size_t done = 0;
    while (done < text.size() && !server.stop) {
        ssize_t put = write(server.pipe_write, text.data() + done, text.size() - done);
        if (put > 0) {
            done += static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        }
        pollfd item{server.pipe_write, POLLOUT, 0};
        poll(&item, 1, 100);
    }
}

// Opens SYS$WPRT and says hello (INIT 2.0); the socket, or -1.
int open_printer_service() {
    int fd = -1;
    std::string family;
    if (ncpd_open_service(ncpd.target.address, "SYS$WPRT", ncpd_request_timeout_ms(), &fd, &family) !=
        NCPD_SERVICE_OK) {
        return -1;
    }
    std::string answer;
    if (ncpd_send(fd, std::string("\x00\x02\x00", 3), ncpd_request_timeout_ms()) != NCPD_IO_OK ||
        ncpd_receive(fd, &answer, ncpd_request_timeout_ms(), &server.stop) != NCPD_IO_OK || answer.empty() ||
        answer[0] != 0) {
        ncpd_hang_up(&fd);
    }
    return fd;
}

void poll_jobs() {
    int fd = -1;
    std::string job;
    while (!server.stop) {
        if (fd < 0) {
            fd = open_printer_service();
            if (fd < 0) {
                pause_unless_stopped(1000);
                continue;
            }
        }
        if (ncpd_send(fd, std::string(1, '\xf0'), ncpd_request_timeout_ms()) != NCPD_IO_OK) {
            ncpd_hang_up(&fd);
            job.clear();
            continue;
        }
        // GET is answered when the handheld has print data: waited for
        // without end, but in slices that look at the stop request.
        std::string packet;
        ncpd_io got = NCPD_IO_TIMEOUT;
        while (got == NCPD_IO_TIMEOUT && !server.stop) {
            got = ncpd_receive(fd, &packet, 1000, &server.stop);
        }
        if (got == NCPD_IO_STOPPED || server.stop) {
            break;
        }
        if (got != NCPD_IO_OK) {
            ncpd_hang_up(&fd);  // dropped, or out of step: a fresh connection, the job lost
            job.clear();
            continue;
        }
        if (packet == NOTHING_PACKET || packet.empty() ||
            (packet[0] != '\x2a' && packet[0] != '\xff')) {
            job.clear();
            continue;
        }
        if (job.size() + packet.size() - 1 > JOB_LIMIT) {
            ncpd_send(fd, std::string(1, '\xf1'), ncpd_request_timeout_ms());
            ncpd_hang_up(&fd);
            job.clear();
            continue;
        }
        job.append(packet, 1, std::string::npos);
        if (packet[0] == '\xff') {
            hand_over(wprt_job_text(job));
            job.clear();
        }
    }
    ncpd_hang_up(&fd);
}

}  // namespace

int ncpd_prepare_print_server(void) {
    return 0;
}

int ncpd_start_print_server(const char *port_name, int32_t baud_rate, device_handle *print_handle) {
    if (print_handle == nullptr || baud_rate <= 0) {
        return 87;  // the operating system's "invalid parameter"
    }
    std::lock_guard<std::mutex> guard(server_lock);
    if (server.running) {
        return 99;  // the operating system's "device in use"
    }
    int result = reach_ncpd(port_name, baud_rate);
    int fd = -1;
    std::string family;
    if (result == 0) {
        result = wait_for_service("SYS$WPRT", &fd, &family);
    }
    ncpd_hang_up(&fd);
    if (result != 0) {
        return result;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return 4;  // the operating system's "too many open files"
    }
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    device_handle handle = 0;
    if (device_adopt(ends[0], &handle) != 0) {
        close(ends[0]);
        close(ends[1]);
        return 4;
    }
    device_set_read_timeout(handle, static_cast<uint32_t>(100 * link_read_timeout_unit + 100));
    server.stop = false;
    server.pipe_write = ends[1];
    server.handle = handle;
    server.running = true;
    server.thread = std::thread(poll_jobs);
    *print_handle = handle;
    return check_link_code_pages();
}

int ncpd_stop_print_server(device_handle print_handle) {
    std::lock_guard<std::mutex> guard(server_lock);
    if (!server.running) {
        return print_handle == 0 ? 0 : device_close(print_handle);
    }
    server.stop = true;
    if (server.thread.joinable()) {
        server.thread.join();
    }
    close(server.pipe_write);
    server.pipe_write = -1;
    server.running = false;
    int result = device_close(server.handle);
    server.handle = 0;
    stop_ncpd_daemon();
    return result;
}
