// What the double knows of the machine it plays: its root folder, what
// handheld.txt says (machine, owner, processes, clock, zone), the faults the
// tests switched on, and the server sessions it runs over NCP.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct handheld_process {
    std::string id;           // "Word.$42", as on the wire (CP1252)
    std::string command_line; // the program's path
    std::string document;     // its arguments
};

struct handheld_state {
    std::string root;
    bool sibo = false;
    uint32_t machine_type = 32;
    std::string machine_name = "SERIES5";
    uint32_t version = 1;
    uint32_t build = 0;
    uint32_t unique_id_high = 0, unique_id_low = 1;
    int32_t tz_offset = 0;  // seconds east of UTC
    uint32_t language = 1;
    std::vector<std::string> owner;   // CP1252 lines
    std::vector<handheld_process> processes;
    int next_process = 100;
    int64_t clock_offset_us = 0;  // the local clock = PC's UTC clock + tz + this
    std::string volume_names[26];
    bool stalled = false;
    std::string hostile = "off";
    bool verbose = false;
    // The command numbers of the file server's requests, in the order they
    // came (the "requests" control command reports and empties it).
    std::vector<uint16_t> file_requests;
};

// Reads root/handheld.txt (when a regular file) into the state.
void load_handheld_info(handheld_state *state);
// The handheld's local clock, microseconds since 1970.
int64_t handheld_local_us(const handheld_state *state);
// Microseconds from EPOC's day 0 (year 0) to 1970.
constexpr uint64_t EPOC_TO_UNIX_US = 0x00DCDDB30F2F8000ull;

// One server session on an NCP channel: gets each whole request message
// and answers through reply (none, one, or later from tick).
struct server_session {
    virtual ~server_session() = default;
    virtual void request(const std::string &message) = 0;
    virtual void tick() {}
    std::function<void(const std::string &)> reply;
    handheld_state *state = nullptr;
};

server_session *make_rfsv_session(handheld_state *state);
server_session *make_rpcs_session(handheld_state *state);
server_session *make_wprt_session(handheld_state *state);
server_session *make_link_session(handheld_state *state);
