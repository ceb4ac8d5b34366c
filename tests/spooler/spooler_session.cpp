// tavspl runs for the spooler tests (see spooler_session.h).
#include "spooler_session.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "handheld_root.h"

spooler_run *start_spooler(const std::vector<std::string> &options, const std::vector<std::string> &env,
                           bool make_port) {
    // The run is heap-allocated and belongs to the caller, who must hand it to free_spooler_run to
    // end the program and remove both temporary trees.
    auto *run = new spooler_run{};
    run->root = make_temp_handheld();
    run->work = make_temp_dir("spooler");
    if (make_port) {
        // An empty LPT1 in tavspl's working directory stands for the printer port.
        write_file(run->work + "/LPT1", "");
    }
    // The caller's env entries are appended after these defaults, so an entry for the same name
    // comes later in the list.
    std::vector<std::string> environment = {"TAVCOM=" + run->root, "LC_ALL=C.UTF-8", "TAVLNK_FAULTS=",
                                            "TAVBAUD=", "TAVCP=", "TAVPTYPE=", "TAVJOBTIMEOUT=",
                                            // never the real ncpd on a serial port of the machine
                                            "TAVNCPD=/nonexistent/ncpd"};
    environment.insert(environment.end(), env.begin(), env.end());
    // The session can be null when the start failed; wait_for_banner checks for that before
    // reading output.
    run->session = start_pty_session(TAVSPL_PATH, options, environment, run->work);
    return run;
}

bool wait_for_banner(spooler_run *run) {
    // Both texts are awaited in order, each with its own START_WAIT_MS bound, so the wait can
    // reach twice that.
    return run->session != nullptr && wait_for_output(run->session, ", baud ", START_WAIT_MS) &&
           wait_for_output(run->session, "Waiting...", START_WAIT_MS);
}

bool send_print_data(spooler_run *run, const std::string &bytes) {
    // With O_NONBLOCK, opening a FIFO for writing fails at once when nothing is reading it, so
    // this returns false instead of hanging.
    int fifo = open((run->root + "/print").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo < 0) {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = write(fifo, bytes.data() + done, bytes.size() - done);
        // A full FIFO gives EAGAIN; the write is retried every 10 ms until the reader drains it.
        if (put < 0 && errno == EAGAIN) {
            usleep(10000);
            continue;
        }
        // Any other error, or a write of nothing, stops the loop; the short count then makes the
        // result false.
        if (put <= 0) {
            break;
        }
        done += static_cast<size_t>(put);
    }
    close(fifo);
    return done == bytes.size();
}

int end_with_alt_x(spooler_run *run) {
    send_keys(run->session, "\033x");
    if (!wait_for_exit(run->session, EXIT_WAIT_MS)) {
        return -1;
    }
    return exit_code(run->session);
}

void free_spooler_run(spooler_run *run) {
    if (run == nullptr) {
        return;
    }
    // The session ends before the trees are removed.
    free_pty_session(run->session);
    remove_tree(run->root);
    remove_tree(run->work);
    delete run;
}

std::string screen_text(spooler_run *run) {
    return strip_terminal_controls(run->session->output);
}
