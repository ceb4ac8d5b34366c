// tavrix: the FTP-like console to a Psion handheld over a serial cable.
#include "startup.h"

int main(int argc, char **argv) {
    return run_console(argc, argv);
}
