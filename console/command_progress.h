// What the multi-file commands share while they run: the break-off test
// between files (ESC ends the command), the elapsed time of a command in
// whole seconds and the speed line at its end.
#pragma once

#include <ctime>

// True when the user broke off with ESC: a waiting key is read, and any other
// key is dropped. Only a terminal is asked: piped input holds the answers to
// the questions still to come.
bool broken_off_by_user();

// Seconds since start, an elapsed time of 0 counting as 1.
double elapsed_seconds(time_t start);

// "Total time %g sec, speed %g b/sec\r\n".
void print_speed(double seconds, double bytes);
