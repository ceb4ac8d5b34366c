// The console's one-shot shutdown, run by the termination handler when the
// process is ended abnormally: the command file is closed and the link taken
// down (no RPC stop, no port close).
#include "command_loop.h"
#include "event_semaphore.h"
#include "tavlnk.h"
#include "termination.h"

namespace {

int shutdown_done;

}  // namespace

void shut_down_link(void) {
    if (shutdown_done)
        return;
    shutdown_done = 1;
    close_command_file();
    link_disconnect();
    post_event_semaphore(link_stop_event);
    link_stop_print_server(link_print_handle);
}
