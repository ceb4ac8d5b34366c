/* A preload library that lets plptools' ncpd run on a pseudo-terminal. ncpd
 * reads the modem status lines about once a second and ends the link when
 * that fails or DSR is low; a Linux pty answers TIOCMGET with ENOTTY. On pty
 * slaves (character majors 136-143) this answers TIOCMGET with DSR, CTS and
 * DCD plus the DTR and RTS last set, and takes TIOCMSET, TIOCMBIS and
 * TIOCMBIC; every other ioctl, and every other descriptor, goes to the real
 * one. While the file named by PLPSHIM_DOWN_FILE exists, the lines read as
 * dropped (DSR, CTS and DCD low): a pulled cable. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

static int output_lines = TIOCM_DTR | TIOCM_RTS;

static int is_pty_slave(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
        return 0;
    }
    unsigned int major_number = major(info.st_rdev);
    return major_number >= 136 && major_number <= 143;
}

static int cable_pulled(void) {
    const char *down = getenv("PLPSHIM_DOWN_FILE");
    return down != NULL && down[0] != '\0' && access(down, F_OK) == 0;
}

int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    if ((request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC) &&
        argument != NULL && is_pty_slave(fd)) {
        int *lines = (int *)argument;
        int wanted = TIOCM_DTR | TIOCM_RTS;
        switch (request) {
        case TIOCMGET:
            *lines = (output_lines & wanted) | (cable_pulled() ? 0 : TIOCM_DSR | TIOCM_CTS | TIOCM_CAR);
            break;
        case TIOCMSET:
            output_lines = *lines & wanted;
            break;
        case TIOCMBIS:
            output_lines |= *lines & wanted;
            break;
        default:
            output_lines &= ~(*lines & wanted);
            break;
        }
        return 0;
    }
    static int (*real_ioctl)(int, unsigned long, ...) = NULL;
    if (real_ioctl == NULL) {
        real_ioctl = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
        if (real_ioctl == NULL) {
            return -1;
        }
    }
    return real_ioctl(fd, request, argument);
}
