// tavspl, the handheld's print server: starts the link library's print
// server and the job thread, shows the banner, and watches the keyboard until
// Alt-X or a failed job; then stops the print server and shows the failure.
#include <cstdlib>
#include <unistd.h>

#include "console_io.h"
#include "exit_status.h"
#include "spooler.h"
#include "termination.h"
#include "threads.h"
#include "window_title.h"

namespace {

// How long the end waits for the job thread to finish its last pass.
constexpr uint32_t JOB_THREAD_END_WAIT_MS = 5000;

// Alt-X ends the loop. A terminal sends it as ESC and x together; typed by
// hand the two come apart (ESC alone, then x), and they count the same.
void run_keyboard_loop() {
    uint32_t failures = 0;
    bool after_escape = false;
    do {
        query_event_semaphore(job_error_event, &failures);
        while (console_key_waiting()) {
            int key = read_key();
            if (key == ALT_X_KEY || (after_escape && (key == 'x' || key == 'X'))) {
                post_event_semaphore(stop_request_event);
                return;
            }
            after_escape = key == 27;
        }
        sleep_ms(100);
    } while (failures == 0);
    post_event_semaphore(stop_request_event);
}

}  // namespace

int main(int argc, char **argv) {
    if (!link_check_version(LINK_LIBRARY_IDENTIFICATION)) {
        // sic: the blanks before the colons
        console_printf("\r\nSorry. Wrong TavLnk version. Should be :\r\n %s.\r\nBut found version : %d.%d\r\n",
                       LINK_LIBRARY_IDENTIFICATION, (link_get_version() >> 8) & 0xFF, link_get_version() & 0xFF);
        return exit_status_from_code(-1);
    }
    install_termination_handler(stop_spooler);
    int result = set_up_spooler(argc, argv);
    if (result == LINK_ERROR_NO_LOCALE_TABLES) {
        show_spooler_error(result);
        console_puts("\aWarning !!!. No national language translation.\r\n");  // sic
        result = 0;
    } else if (result != 0) {
        show_spooler_error(result);
        // The link library's line on the port, its backend and what to do.
        if (link_failure_text()[0] != '\0')
            console_printf("%s\r\n", link_failure_text());
        return exit_status_from_code(result);
    }
    int thread_result = start_job_thread();
    if (thread_result == 0) {
        print_spooler_banner();
        console_printf("\r\nPrinter %s, printer port %s, job timeout %ld sec.\r\n", printer_type, printer_port,
                       static_cast<long>(job_timeout_ms / 1000));
        console_printf("Serial port %s, baud %ld.\r\n\r\n", link_port_name, static_cast<long>(link_baud_rate));
        set_window_title("Tavrix (ready)");
        run_keyboard_loop();
    } else {
        result = thread_result;
    }
    link_stop_print_server(link_print_handle);
    // The job thread ends within a pass once its data stream is closed; the
    // process must not exit under it (exit handlers close the converter).
    bool thread_ended = wait_for_job_thread(JOB_THREAD_END_WAIT_MS) == 0;
    console_clear_status_line();
    int error = job_error;
    if (error != 0) {
        show_spooler_error(error);
        result = error;
    } else {
        console_puts("\r\n");
    }
    if (!thread_ended) {
        console_restore();
        _exit(exit_status_from_code(result));
    }
    return exit_status_from_code(result);
}
