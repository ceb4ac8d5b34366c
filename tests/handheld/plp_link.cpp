// The double's link layer (see plp_link.h).
#include "plp_link.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Sequence numbers wrap modulo 2048, which is what three bits in the first header byte plus eight
// in the second can carry.
constexpr int SEQUENCES = 2048;
// This is the most of our own data packets that may be unacked at once, and also how far past
// `expected` an incoming packet may be and still be kept for later.
constexpr int WINDOW = 8;
constexpr int64_t RESEND_MS = 1500;

// The type goes in the high four bits of the first header byte; bit 3 marks a second sequence
// byte, and the low three bits hold the low bits of the sequence.
enum packet_type { ACK = 0, DISCONNECT = 1, CONNECT = 2, DATA = 3 };

// Prints at most the first 48 bytes in hex, stamped with the clock modulo 100000 ms; a longer body
// ends with "..." and its full length.
void log_body(const plp_link *link, const char *direction, const std::string &body) {
    if (!link->verbose) {
        return;
    }
    fprintf(stderr, "tavhandheld: %lld %s", static_cast<long long>(monotonic_ms() % 100000), direction);
    for (size_t index = 0; index < body.size() && index < 48; index++) {
        fprintf(stderr, " %02x", static_cast<unsigned char>(body[index]));
    }
    fprintf(stderr, body.size() > 48 ? " ... (%zu)\n" : "\n", body.size());
}

// The body is escaped so that a DLE ETX pair appears only at the end: DLE becomes DLE DLE and ETX
// becomes DLE EOT (a body byte 0x03 is sent as 10 04). The CRC is taken over the unescaped body,
// and its two bytes are sent unescaped.
void write_frame(plp_link *link, const std::string &body) {
    if (link->silent || link->fd < 0) {
        return;
    }
    log_body(link, ">", body);
    std::string frame = "\x16\x10\x02";
    for (char byte : body) {
        if (byte == 0x10) {
            frame += "\x10\x10";
        } else if (byte == 0x03) {
            frame += "\x10\x04";
        } else {
            frame.push_back(byte);
        }
    }
    frame += "\x10\x03";
    uint16_t crc = plp_crc(body);
    frame.push_back(static_cast<char>(crc >> 8));
    frame.push_back(static_cast<char>(crc & 0xFF));
    // The master is non-blocking: a frame that does not fit the pty now is
    // lost like one on a noisy line, and sent again or asked for again.
    size_t done = 0;
    while (done < frame.size()) {
        ssize_t wrote = write(link->fd, frame.data() + done, frame.size() - done);
        if (wrote > 0) {
            done += static_cast<size_t>(wrote);
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

// A sequence of 7 or less fits in one byte. For DATA 1108, 1108 & 7 = 4 and 1108 >> 3 = 138, so
// the header is 0x3C followed by 0x8A.
std::string header(int type, int sequence) {
    std::string head;
    if (sequence > 7) {
        head.push_back(static_cast<char>((type << 4) | 8 | (sequence & 7)));
        head.push_back(static_cast<char>(sequence >> 3));
    } else {
        head.push_back(static_cast<char>((type << 4) | sequence));
    }
    return head;
}

void send_ack(plp_link *link, int sequence) { write_frame(link, header(ACK, sequence)); }

// Hands on a payload that arrived in sequence.
void deliver(plp_link *link, int sequence, const std::string &payload) {
    link->last_good = sequence;
    link->expected = (sequence + 1) % SEQUENCES;
    if (link->on_data) {
        link->on_data(payload);
    }
}

// Nothing leaves while the link is down, so payloads queued before then wait in `waiting` until
// `came_up` and an ack call this. The resend timer restarts with each packet sent.
void fill_window(plp_link *link) {
    while (link->up && !link->waiting.empty() && link->unacked.size() < WINDOW) {
        std::string body = header(DATA, link->next_send) + link->waiting.front();
        link->waiting.pop_front();
        link->unacked.push_back({link->next_send, body});
        link->next_send = (link->next_send + 1) % SEQUENCES;
        write_frame(link, body);
        link->last_send_ms = monotonic_ms();
    }
}

// Both directions start again at sequence 1. The state is cleared before `on_reset` runs, so the
// callback sees empty queues. Forgetting an idle link, or forgetting twice, does not call it.
void forget(plp_link *link) {
    bool was_up = link->up || link->answered_connect;
    link->up = false;
    link->answered_connect = false;
    link->next_send = 1;
    link->expected = 1;
    link->last_good = 0;
    link->unacked.clear();
    link->waiting.clear();
    link->early.clear();
    link->resends = 0;
    if (was_up && link->on_reset) {
        link->on_reset();
    }
}

// Callers call `fill_window` after this, so payloads that `on_up` queues go out at once.
void came_up(plp_link *link) {
    link->up = true;
    link->answered_connect = false;
    if (link->on_up) {
        link->on_up();
    }
}

// Splits the header exactly as `header` builds it. A two-byte header cut short after its first
// byte is dropped.
void packet(plp_link *link, const std::string &body) {
    if (body.empty()) {
        return;
    }
    log_body(link, "<", body);
    unsigned char first = static_cast<unsigned char>(body[0]);
    int type = first >> 4;
    int sequence = first & 7;
    size_t start = 1;
    if ((first & 8) != 0) {
        if (body.size() < 2) {
            return;
        }
        sequence |= static_cast<unsigned char>(body[1]) << 3;
        start = 2;
    }
    switch (type) {
    case CONNECT: {
        // A repeated connect request restarts both sequences and drops anything still queued.
        forget(link);
        // An EPOC device answers the PC's request with connect, sequence 4,
        // and four bytes of its own.
        write_frame(link, std::string("\x24\xc2\x57\x5a\x5a", 5));
        // The link comes up only when the PC acks this answer, or when its data arrives.
        link->answered_connect = true;
        break;
    }
    case ACK:
        // The first ack after our answer completes the connect; it acks no data packet.
        if (link->answered_connect && !link->up) {
            came_up(link);
            fill_window(link);
            break;
        }
        // Acks are cumulative. An ack for sequence N drops N and every packet queued before it:
        // with 5, 6, 7 in flight, an ack of 6 leaves only 7. An ack matching nothing in flight
        // changes nothing.
        for (size_t index = 0; index < link->unacked.size(); index++) {
            if (link->unacked[index].sequence == sequence) {
                link->unacked.erase(link->unacked.begin(), link->unacked.begin() + static_cast<long>(index) + 1);
                link->resends = 0;
                link->last_send_ms = monotonic_ms();
                break;
            }
        }
        fill_window(link);
        break;
    case DISCONNECT:
        forget(link);
        break;
    case DATA:
        if (link->answered_connect && !link->up) {
            came_up(link);  // the ack of our answer was lost; data shows the link is up
        }
        // Data before any connect answer is dropped without an ack.
        if (!link->up) {
            return;
        }
        // The packet due is acked, then handed on, then any kept packets that now follow on are
        // handed on in turn.
        if (sequence == link->expected) {
            send_ack(link, sequence);
            deliver(link, sequence, body.substr(start));
            // Packets that came early follow in their order.
            for (auto early = link->early.find(link->expected); early != link->early.end();
                 early = link->early.find(link->expected)) {
                std::string payload = std::move(early->second);
                link->early.erase(early);
                deliver(link, link->expected, payload);
            }
        } else if (int ahead = (sequence - link->expected + SEQUENCES) % SEQUENCES; ahead < WINDOW) {
            // ncpd sometimes sends a packet of its window before the one
            // due (seen under load: 1109 before 1108), and then never sends
            // it again once it is acked: it is kept until its turn comes.
            link->early[sequence] = body.substr(start);
            send_ack(link, sequence);
        } else {
            // This covers a duplicate or a packet too far ahead. Acking the last good packet again
            // tells the PC where we stand.
            send_ack(link, link->last_good);
        }
        // This sends whatever `on_data` queued while the window was full.
        fill_window(link);
        break;
    default:
        break;
    }
}

} // namespace

int64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

uint16_t plp_crc(const std::string &body) {
    uint16_t crc = 0;
    for (char raw : body) {
        crc ^= static_cast<uint16_t>(static_cast<unsigned char>(raw) << 8);
        for (int bit = 0; bit < 8; bit++) {
            crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
        }
    }
    return crc;
}

// The frame state lives in the link, so a frame split across reads is put together across calls.
// Repeated SYN bytes keep waiting for the DLE.
void plp_link_feed(plp_link *link, const uint8_t *bytes, size_t count) {
    if (link->silent) {
        return;
    }
    enum { IDLE, SYN, SYN_DLE, BODY, BODY_DLE, CRC_HIGH, CRC_LOW };
    for (size_t index = 0; index < count; index++) {
        uint8_t byte = bytes[index];
        switch (link->frame_state) {
        case IDLE:
            link->frame_state = byte == 0x16 ? SYN : IDLE;
            break;
        case SYN:
            link->frame_state = byte == 0x10 ? SYN_DLE : byte == 0x16 ? SYN : IDLE;
            break;
        case SYN_DLE:
            // The body buffer is cleared only here, at the start of each new frame.
            link->frame_state = byte == 0x02 ? BODY : IDLE;
            link->frame.clear();
            break;
        case BODY:
            if (byte == 0x10) {
                link->frame_state = BODY_DLE;
            } else if (link->frame.size() < 4096) {
                link->frame.push_back(static_cast<char>(byte));
            } else {
                link->frame_state = IDLE;  // far longer than any packet: noise
            }
            break;
        case BODY_DLE:
            // DLE DLE restores 0x10, DLE EOT restores 0x03, and DLE ETX ends the body. Any other
            // byte after a DLE abandons the frame.
            if (byte == 0x10 || byte == 0x04) {
                link->frame.push_back(static_cast<char>(byte == 0x10 ? 0x10 : 0x03));
                link->frame_state = BODY;
            } else if (byte == 0x03) {
                link->frame_state = CRC_HIGH;
            } else {
                link->frame_state = IDLE;
            }
            break;
        case CRC_HIGH:
            link->crc_high = byte;
            link->frame_state = CRC_LOW;
            break;
        // This case reads the low CRC byte. A frame whose CRC does not match is dropped without an
        // ack, so the PC's own timer sends it again.
        default:
            link->frame_state = IDLE;
            if (((static_cast<uint16_t>(link->crc_high) << 8) | byte) == plp_crc(link->frame)) {
                packet(link, link->frame);
            } else if (link->verbose) {
                fprintf(stderr, "tavhandheld: frame with a bad CRC dropped\n");
            }
            break;
        }
    }
}

// Payloads are queued even while the link is down and go out once it comes up.
void plp_link_send(plp_link *link, const std::string &payload) {
    link->waiting.push_back(payload);
    fill_window(link);
}

// When 1.5 s pass with no send and no ack, every packet in flight is sent again in order.
// `resends` is cleared by any ack. The ninth round in a row without one forgets the link, just
// after sending that round.
void plp_link_tick(plp_link *link, int64_t now_ms) {
    if (link->silent || !link->up || link->unacked.empty() || now_ms - link->last_send_ms < RESEND_MS) {
        return;
    }
    for (const plp_link::in_flight &packet_sent : link->unacked) {
        write_frame(link, packet_sent.body);
    }
    link->last_send_ms = now_ms;
    if (++link->resends > 8) {
        forget(link);
    }
}

// Frame state 0 is IDLE, so half a frame read before the reset cannot join bytes read after it.
void plp_link_reset(plp_link *link) {
    link->frame_state = 0;
    link->frame.clear();
    forget(link);
}
