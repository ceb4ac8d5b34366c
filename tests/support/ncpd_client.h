// A bare client of ncpd's TCP sockets for tests: messages framed with a
// big-endian u32 length, the control-mode strings (NCP$INFO, a service
// name), and bounded waits for each reply. It lets a test see exactly what a
// client of ncpd sees (EOF on a drop, "No Psion Connected", the replies of
// the handheld's servers).
#pragma once

#include <string>

// Connects to ncpd on 127.0.0.1:port; the socket, or -1.
int ncpd_connect(int port);
// Sends one message (the length prefix is added).
bool ncpd_send(int fd, const std::string &message);
// Receives one message within timeout_ms: 1 with it in *message, 0 at EOF
// (ncpd closed the socket), -1 on a time-out or error. Messages longer than
// longest bytes count as an error.
int ncpd_receive(int fd, std::string *message, int timeout_ms, size_t longest = 1 << 20);
// Connects and asks ncpd what it has: "Series 5", "Series 3", or the text
// ncpd answered instead ("No Psion Connected\n"), or "" when nothing came.
std::string ncpd_info(int port, int timeout_ms = 3000);
// Connects to a service ("SYS$RFSV", ...): the socket in data mode, or -1
// with ncpd's answer (e.g. "NAK", "No Psion Connected\n") in *answer.
int ncpd_open_service(int port, const std::string &service, std::string *answer = nullptr, int timeout_ms = 20000);
