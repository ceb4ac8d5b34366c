// A Series 5 on the far end of a pseudo-terminal, with the real plptools ncpd
// between it and the tests: the test double tavhandheld (tests/handheld/)
// plays the handheld on the pty's master side, and /usr/sbin/ncpd, with the
// modem shim tavmodemshim preloaded, runs the serial side on the pty slave
// and offers the handheld's servers on a loopback TCP port. Tests of the
// link library's ncpd backend and of plptools' own clients use this.
//
// The root folder the double serves is laid out like the emulated handheld:
//   C/, D/, ...      drives, one-letter folders (either case); a drive is a
//                    real folder of the root, never a link
//   handheld.txt     key = value lines: machine_type, machine_name, version,
//                    build, unique_id ("high low"), tz_offset (seconds),
//                    language, owner (repeatable, one line each), process
//                    (repeatable: "Name$pid arguments"; on the wire the id is
//                    "Name.$pid", a name that holds ".$" already is sent as
//                    it stands), clock (seconds since 1970 the clock shows
//                    when the double starts; it then runs with the PC's)
//   print-jobs/      print jobs for SYS$WPRT (below); made when absent
// Names on disk are UTF-8 and travel as CP1252; a name with no CP1252 form
// is left out of listings. Read-only is the owner's write permission;
// hidden, system and archive are the decimal number in the extended
// attribute user.psion.attributes (a file without it is archived). Times on
// the wire are the handheld's local microseconds since EPOC's day 0
// (Unix time + tz_offset + 0x00DCDDB30F2F8000 us). Every path stays beneath
// its drive folder: "..", "." and links are refused (links are not listed).
//
// Print jobs: a regular file dropped into <root>/print-jobs/ is one job
// (the oldest name first, in name order). Its bytes are CP1252 text: pages
// are separated by form feed (0x0c), lines by LF (a CR before LF is dropped).
// The double renders each page as a Series 5 would (a page header, 0x00
// section start, 0x04 clip, 0x07 font "Times New Roman" 200 twips, one 0x27
// text record per line at x 1440, y 1440 + 240 * line, 0x08, 0x01 end of
// page) and sends the stream in pieces of at most 2000 bytes over several
// 0x2A packets, the last page ending in the 0xFF packet. A sent job's file
// is renamed to <name>.done in the same folder, so a test can wait for it.
// Job files named "*.boxed" use 0x28 boxed text (centred) instead of 0x27,
// and "*.reversed" send each page's lines in reverse drawing order.
#pragma once

#include <string>

struct handheld_link_options {
    std::string root;               // the folder the double serves (above)
    std::string family = "series5"; // "series5" (NCP version 6) or "sibo" (NCP says Series 3)
    int baud = 115200;
    bool start_ncpd = true;         // false: only the double on a pty; the test hands the pty
                                    // path to a program that starts ncpd itself
};

struct handheld_link; // opaque

// Starts the double on a fresh pseudo-terminal and (start_ncpd) the real
// /usr/sbin/ncpd on the pty slave with the modem shim preloaded, listening on
// a free loopback port; returns once ncpd has the handheld connected (bounded
// wait, about 60 s), or nullptr with the reason in *why (why may be null).
handheld_link *start_handheld_link(const handheld_link_options &options, std::string *why);

// ncpd's TCP port on 127.0.0.1 (0 when start_ncpd was false).
int handheld_link_port(const handheld_link *link);
// The pty slave path the double serves.
std::string handheld_link_pty(const handheld_link *link);
// Path of the built shim .so (for LD_PRELOAD into an ncpd a program starts).
std::string handheld_link_shim(void);
// Path of the file whose existence makes the shim report the lines dropped
// (PLPSHIM_DOWN_FILE for an ncpd a program starts itself).
std::string handheld_link_down_file(const handheld_link *link);

// Faults.
// Cable pulled: the double goes silent (reads and drops what arrives, sends
// nothing) and the shim reports DSR low; ncpd then drops every client socket.
void handheld_link_drop(handheld_link *link);
// Cable back; with ncpd, returns true once ncpd has the handheld again
// (bounded wait, about 60 s); without ncpd, true at once.
bool handheld_link_restore(handheld_link *link);
// on: the double keeps the link (acks packets) but answers no server
// request; off: it answers again (requests that arrived meanwhile are lost).
void handheld_link_stall(handheld_link *link, bool on);
// Subsequent replies lie, until "off". Kinds:
//   "dir-overlong-name"  READ_DIR/REMOTE_ENTRY: an entry's long-name length
//                        far past the end of the reply
//   "dir-bad-length"     READ_DIR: an entry record cut off in its fixed part
//   "dir-slash-name"     READ_DIR: names "a\b", "c/d", "..", "x\x1by" (ESC)
//                        and "tab\there" beside the real entries
//   "read-overlong"      READ_FILE: more bytes than were asked for
//   "file-grows"         READ_FILE: the file never ends (each read returns
//                        the full count; REMOTE_ENTRY keeps the real size)
//   "machine-short"      RPCS GET_MACHINE_INFO: status 0 and 40 bytes
//   "huge-listing"       READ_DIR: after the real entries, 100000 more
//                        ("fileNNNNNN.txt", packed as many as fit a reply)
//   "bad-status"         RFSV replies carry status -1000 (outside EPOC's)
//   "owner-long"         RPCS GET_OWNERINFO: 20000 bytes of owner text
//   "small-transfers"    READ_FILE asking for more than 2000 bytes, and
//                        WRITE_FILE of more than 2000, are refused (-6), as
//                        by a handheld whose buffers are that small
//   "off"                honest replies again
void handheld_link_hostile(handheld_link *link, const std::string &kind);

// Asks the double: "processes" gives "ok" and the process ids, separated by
// blanks; "requests" gives "ok" and the command numbers (hex, "29" for
// CREATE_FILE) of the file server's requests since the last "requests";
// "ping" gives "ok". Empty when the double did not answer.
std::string handheld_link_ask(handheld_link *link, const std::string &command);
// What the double ("double") or ncpd ("ncpd") wrote to its log so far.
std::string handheld_link_log(const handheld_link *link, const std::string &which);

// Ends ncpd and the double, removes the temporaries (not the root).
void stop_handheld_link(handheld_link *link);
