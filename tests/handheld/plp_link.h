// The PLP link layer as a Series 5 runs it on its serial line: frames
// (SYN DLE STX, body with DLE and ETX escaped, DLE ETX, CRC-16 high then
// low), packets (ack, disconnect, connect, data) with sequence numbers
// 0..2047 (above 7 in two bytes), an answer to the PC's connect request,
// each accepted data packet acked (one that comes ahead of its turn, within
// the window, is kept and handed on in order), and up to eight data packets of our own
// in flight, sent again when no ack comes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

struct plp_link {
    int fd = -1;  // the pty master, non-blocking
    bool silent = false;  // a pulled cable: nothing is sent, everything read is dropped
    bool verbose = false; // log packets to standard error

    // Called when the link is up (the PC acked our connect answer), with
    // each data payload that arrived in sequence, and when the link is reset.
    std::function<void()> on_up;
    std::function<void(const std::string &)> on_data;
    std::function<void()> on_reset;

    // internal state
    int frame_state = 0;
    std::string frame;
    uint8_t crc_high = 0;
    bool up = false;
    bool answered_connect = false;
    int next_send = 1;
    int expected = 1;
    int last_good = 0;
    struct in_flight {
        int sequence;
        std::string body;
    };
    std::deque<in_flight> unacked;
    std::deque<std::string> waiting;  // payloads not yet sent (window full)
    std::map<int, std::string> early;  // payloads that came ahead of their turn, by sequence
    int64_t last_send_ms = 0;
    int resends = 0;
};

// Feeds bytes read from the line.
void plp_link_feed(plp_link *link, const uint8_t *bytes, size_t count);
// Queues a data payload (an NCP fragment) for sending.
void plp_link_send(plp_link *link, const std::string &payload);
// Sends again what waits too long for its ack; call often.
void plp_link_tick(plp_link *link, int64_t now_ms);
// Forgets the link (the line was closed or dropped).
void plp_link_reset(plp_link *link);
int64_t monotonic_ms();
// CRC-16, polynomial 0x1021, start 0, most significant bit first.
uint16_t plp_crc(const std::string &body);
