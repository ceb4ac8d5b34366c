// SYS$WPRT as a Series 5 serves it: the PC polls with GET (0xF0), which is
// held until a job is there. A job is a file in <root>/print-jobs/ (CP1252
// text, pages cut by form feed, lines by LF), rendered into the page stream
// a Series 5 sends (page header, section start, clip, font, one text record
// per line, end of font, end of page) and sent in packets of at most 2000
// bytes: 0x2A while more follows, 0xFF for the last. A sent job's file is
// renamed to <name>.done; a cancelled one to <name>.cancelled.
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "plp_link.h"
#include "handheld_state.h"
#include "wire_bytes.h"

namespace {

// Any other command byte is answered with the single byte 0xFB.
enum wprt_command { INIT = 0x00, GET = 0xF0, CANCEL = 0xF1, STOP = 0xFF };
// Room for page-stream bytes in one packet. The 0x2A/0xFF marker comes on top, so a packet holds
// up to 2001 bytes.
constexpr size_t PACKET_ROOM = 2000;
constexpr int32_t PAGE_WIDTH = 11906, PAGE_HEIGHT = 16838, MARGIN = 1440, LINE_STEP = 240;
// While a GET is held, the folder is scanned at most once per this many milliseconds.
constexpr int64_t SCAN_MS = 100;

bool ends_with(const std::string &text, const std::string &end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Text is cut to 8191 bytes. Under 64 bytes it gets one length byte, length<<2, so 5 bytes give
// 0x14. Longer text gets a u16 of (length<<3)|1, so 100 bytes give 0x0321, sent as 21 03.
void counted_text(wire_writer *out, const std::string &text) {
    std::string piece = text.substr(0, 8191);
    if (piece.size() < 64) {
        out->u8(static_cast<uint32_t>(piece.size() << 2));
    } else {
        out->u16(static_cast<uint32_t>((piece.size() << 3) | 1));
    }
    out->text(piece);
}

// Splits at LF and drops a trailing CR from each line. The empty piece after a final newline is
// removed, so empty page text yields no text records.
std::string render_page(const std::string &page_text, uint32_t page, bool boxed, bool reversed) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= page_text.size()) {
        size_t cut = page_text.find('\n', at);
        std::string line = page_text.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        if (cut == std::string::npos) {
            break;
        }
        at = cut + 1;
    }
    if (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    wire_writer body;
    body.u8(0x00);
    // Page 1 is encoded as 5.
    body.u32((page << 2) | 1);
    body.u8(0x04);
    body.u32(MARGIN);
    body.u32(MARGIN);
    body.u32(PAGE_WIDTH - MARGIN);
    body.u32(PAGE_HEIGHT - MARGIN);
    body.u8(0x07);
    counted_text(&body, "Times New Roman");
    body.u8(0);
    body.u16(0);
    body.u32(0);    // style
    body.u32(200);  // 10 point
    body.u32(0);    // baseline offset
    // Reversed only changes the order of the records. Each y still comes from the line's own
    // index, so positions on the page stay the same.
    std::vector<size_t> order(lines.size());
    for (size_t index = 0; index < order.size(); index++) {
        order[index] = reversed ? order.size() - 1 - index : index;
    }
    for (size_t index : order) {
        // Blank lines get no record but keep their vertical slot.
        if (lines[index].empty()) {
            continue;
        }
        int32_t y = MARGIN + LINE_STEP * static_cast<int32_t>(index + 1);
        // Boxed lines get a box from y-200 to y+40 with baseline y, and the text is centred
        // between the margins.
        if (boxed) {
            body.u8(0x28);
            counted_text(&body, lines[index]);
            body.u32(MARGIN);
            body.u32(static_cast<uint32_t>(y - 200));
            body.u32(PAGE_WIDTH - MARGIN);
            body.u32(static_cast<uint32_t>(y + 40));
            body.u32(static_cast<uint32_t>(y));
            body.u8(1);  // centred
            body.u32(0);
        } else {
            body.u8(0x27);
            counted_text(&body, lines[index]);
            body.u32(MARGIN);
            body.u32(static_cast<uint32_t>(y));
        }
    }
    body.u8(0x08);
    body.u8(0x01);
    wire_writer head;
    head.u8(0x2A);
    // The length counts the two u32 page dimensions that follow as well as the body.
    head.u32(static_cast<uint32_t>(8 + body.bytes.size()));
    head.u32(PAGE_WIDTH);
    head.u32(PAGE_HEIGHT);
    return head.bytes + body.bytes;
}

// The packets of a job: each page starts a packet and ends one.
std::vector<std::string> render_job(const std::string &text, bool boxed, bool reversed) {
    // Splits at form feeds. Empty text still yields one empty page, so packets is never empty and
    // back() below has an element.
    std::vector<std::string> pages;
    size_t at = 0;
    while (true) {
        size_t cut = text.find('\f', at);
        pages.push_back(text.substr(at, cut == std::string::npos ? std::string::npos : cut - at));
        if (cut == std::string::npos) {
            break;
        }
        at = cut + 1;
    }
    if (pages.size() > 1 && pages.back().empty()) {
        pages.pop_back();  // a form feed at the end closes the last page
    }
    std::vector<std::string> packets;
    for (size_t page = 0; page < pages.size(); page++) {
        std::string stream = render_page(pages[page], static_cast<uint32_t>(page + 1), boxed, reversed);
        // A page never shares a packet with another page.
        for (size_t start = 0; start < stream.size(); start += PACKET_ROOM) {
            packets.push_back(std::string(1, '\x2A') + stream.substr(start, PACKET_ROOM));
        }
    }
    packets.back()[0] = '\xFF';
    return packets;
}

// waiting holds a GET that is still unanswered. packets and next_packet hold the rendered job
// being sent, and job_path is its file.
struct wprt_session : server_session {
    bool waiting = false;
    std::vector<std::string> packets;
    size_t next_packet = 0;
    std::string job_path;
    int64_t last_scan = 0;

    std::string folder() const { return state->root + "/print-jobs"; }

    // Creates the folder if it is missing. Dot names, .done and .cancelled files and anything that
    // lstat does not show as a regular file are skipped. The sorted first name wins, so "a" goes
    // before "b". Reading stops once 8 MiB is reached, which can overrun by up to one buffer. An
    // unreadable file renders as one empty page.
    bool take_job() {
        mkdir(folder().c_str(), 0755);
        DIR *jobs = opendir(folder().c_str());
        if (jobs == nullptr) {
            return false;
        }
        std::vector<std::string> names;
        while (dirent *item = readdir(jobs)) {
            std::string name = item->d_name;
            struct stat info {};
            if (name[0] == '.' || ends_with(name, ".done") || ends_with(name, ".cancelled") ||
                lstat((folder() + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
                continue;
            }
            names.push_back(name);
        }
        closedir(jobs);
        if (names.empty()) {
            return false;
        }
        std::sort(names.begin(), names.end());
        job_path = folder() + "/" + names.front();
        std::string text;
        if (FILE *file = fopen(job_path.c_str(), "rb")) {
            char buffer[4096];
            size_t got;
            while ((got = fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (8u << 20)) {
                text.append(buffer, got);
            }
            fclose(file);
        }
        packets = render_job(text, ends_with(names.front(), ".boxed"), ends_with(names.front(), ".reversed"));
        next_packet = 0;
        return true;
    }

    void finish_job(const char *suffix) {
        if (!job_path.empty()) {
            // The rename moves the file out of the scan, so the job is not taken again.
            rename(job_path.c_str(), (job_path + suffix).c_str());
        }
        job_path.clear();
        packets.clear();
        next_packet = 0;
    }

    // Answers a held GET with one packet, loading a job first when none is loaded. The file is
    // renamed .done as soon as its last packet is taken, before the reply goes out.
    void send_next() {
        if (!waiting) {
            return;
        }
        if (next_packet >= packets.size()) {
            int64_t now = monotonic_ms();
            if (now - last_scan < SCAN_MS) {
                return;
            }
            last_scan = now;
            if (!take_job()) {
                return;
            }
        }
        waiting = false;
        std::string packet = packets[next_packet++];
        if (next_packet >= packets.size()) {
            finish_job(".done");
        }
        reply(packet);
    }

    void request(const std::string &message) override {
        wire_reader in(message);
        uint32_t command = in.u8();
        if (!in.ok) {
            return;
        }
        switch (command) {
        case INIT: {
            wire_writer out;
            out.u8(0);
            out.u16(2);
            reply(out.bytes);
            break;
        }
        case GET:
            waiting = true;
            // Clearing last_scan lets this GET scan the folder at once.
            last_scan = 0;
            send_next();
            break;
        case CANCEL:
            // Only a partly sent job is renamed .cancelled. A finished job has already been
            // renamed and its next_packet reset to 0.
            if (next_packet > 0) {
                finish_job(".cancelled");
            }
            waiting = false;
            reply(std::string(1, '\0'));
            break;
        case STOP:
            // STOP drops the held GET and sends no reply.
            waiting = false;
            break;
        default:
            reply(std::string(1, static_cast<char>(0xFB)));  // not supported
            break;
        }
    }

    // Called repeatedly, so a held GET is answered once a job file appears.
    void tick() override { send_next(); }
};

} // namespace

server_session *make_wprt_session(handheld_state *state) {
    server_session *session = new wprt_session;
    session->state = state;
    return session;
}
