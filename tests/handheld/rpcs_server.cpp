// SYS$RPCS as a Series 5 serves it (RPCS32): one command byte and its
// arguments; the reply is a status byte (a signed EPOC error) and the
// results, except for QUERY_DRIVE, whose status byte comes last. Processes
// started or stopped here are kept for as long as the double runs.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <unistd.h>

#include "handheld_files.h"
#include "handheld_state.h"
#include "wire_bytes.h"

namespace {

// Command byte values for the switch in request; any other byte is answered with E_NOT_SUPPORTED,
// and QUIT_SERVER gets no reply at all.
enum rpcs_command {
    QUERY_NCP = 0x00, EXEC_PROG = 0x01, QUERY_DRIVE = 0x02, STOP_PROG = 0x03, QUERY_PROG = 0x04,
    GET_UNIQUEID = 0x07, GET_OWNERINFO = 0x08, GET_MACHINETYPE = 0x09, GET_CMDLINE = 0x0a, FUSER = 0x0b,
    GET_MACHINE_INFO = 0x64, CLOSE_HANDLE = 0x65, SET_TIME = 0x6b, QUIT_SERVER = 0xff
};
// Cap on state->processes: EXEC_PROG checks it before adding, so the list never grows past 256
// entries through this server.
constexpr size_t MOST_PROCESSES = 256;

// Keeps only the low byte of the signed error, so -1 goes out as 0xFF and -5 as 0xFB.
uint8_t status_byte(int32_t error) { return static_cast<uint8_t>(static_cast<int8_t>(error)); }

struct rpcs_session : server_session {
    // state->hostile is set from the control socket; each named kind bends one reply out of shape
    // for client tests.
    bool hostile(const char *kind) const { return state->hostile == kind; }

    // Linear search that returns the first match. The pointer points into state->processes, so any
    // push_back or erase makes it invalid.
    handheld_process *process_named(const std::string &id) {
        for (handheld_process &process : state->processes) {
            if (process.id == id) {
                return &process;
            }
        }
        return nullptr;
    }

    // Builds a fixed block whose fields end at byte 168, then pads it to 256 bytes. The name is
    // cut to 15 bytes and padded to 16, so it always ends in a NUL: "Series5" takes 7 bytes plus 9
    // NULs.
    void machine_info(wire_writer *out) {
        wire_writer info;
        info.u32(state->machine_type);
        info.u8(state->version);
        info.u8(0);
        info.u16(state->build);
        info.u32(0);
        info.u32(0);
        std::string name = state->machine_name.substr(0, 15);
        info.text(name);
        info.bytes.append(16 - name.size(), '\0');
        info.u32(640);  // display
        info.u32(240);
        info.u32(state->unique_id_low);
        info.u32(state->unique_id_high);
        // The 64-bit time is written as a low and then a high u32, the same split that SET_TIME
        // reads back.
        uint64_t now = static_cast<uint64_t>(handheld_local_us(state)) + EPOC_TO_UNIX_US;
        info.u32(static_cast<uint32_t>(now));
        info.u32(static_cast<uint32_t>(now >> 32));
        info.u32(44);  // country: United Kingdom
        info.u32(static_cast<uint32_t>(state->tz_offset));
        info.u32(0);   // DST zones
        info.u32(1);   // home zone
        // 86400 * 1000000 microseconds is one day before now.
        uint64_t inserted = now - 86400ull * 1000000;  // 72: main battery inserted a day ago
        info.u32(static_cast<uint32_t>(inserted));
        info.u32(static_cast<uint32_t>(inserted >> 32));
        info.u32(3);   // 80: main battery good
        info.u32(0);
        info.u32(0);
        info.u32(20);    // 92: mA
        info.u32(1000);  // 96: mAs
        info.u32(2600);  // 100: mV
        info.u32(3000);
        info.u32(3);     // 108: backup battery good
        info.u32(3000);
        info.u32(3200);
        info.u32(1);     // 120: external power
        info.u32(0);
        info.u32(0);
        info.u32(0);     // 132
        info.u32(8u << 20);  // 136: RAM
        info.u32(6u << 20);  // 140: ROM
        info.u32(4u << 20);  // 144: RAM max free
        info.u32(3u << 20);  // 148: RAM free
        info.u32(2u << 20);  // 152: RAM disk
        info.u32(65536);     // 156: registry
        info.u32(0);         // 160: ROM programmable
        info.u32(state->language);
        // Pads from byte 168 to 256. The hostile case below cuts the block to 40 bytes, just after
        // the two display fields.
        info.bytes.resize(256, '\0');
        if (hostile("machine-short")) {
            info.bytes.resize(40);
        }
        out->text(info.bytes);
    }

    // Joins the owner lines with 0x06 between them, so {"A","B"} gives "A\x06B". No lines give an
    // empty string.
    std::string owner_text() const {
        if (hostile("owner-long")) {
            return std::string(20000, 'O');
        }
        std::string text;
        for (size_t index = 0; index < state->owner.size(); index++) {
            text += (index > 0 ? "\x06" : "") + state->owner[index];
        }
        return text;
    }

    // Request layout: a 128-byte program field ending at its first NUL, a u8 length, then that
    // many argument bytes with one leading blank dropped. The process is always pushed, even when
    // the reader failed, and the caller pops it again.
    void exec_program(wire_reader &in) {
        std::string program = in.take(128);
        program = program.substr(0, program.find('\0'));
        uint32_t length = in.u8();
        std::string arguments = in.take(length);
        arguments = arguments.substr(0, arguments.find('\0'));
        if (!arguments.empty() && arguments[0] == ' ') {
            arguments.erase(0, 1);
        }
        size_t slash = program.find_last_of('\\');
        // The id takes the base name up to its first dot. Started with next_process at 3,
        // "C:\System\Apps\Word\Word.app" gives "Word.$3".
        std::string base = program.substr(slash == std::string::npos ? 0 : slash + 1);
        base = base.substr(0, base.find('.'));
        handheld_process process;
        // The counter also advances for a request that is popped later, so an id number is never
        // handed out twice.
        process.id = base + ".$" + std::to_string(state->next_process++);
        process.command_line = program;
        process.document = arguments;
        state->processes.push_back(process);
    }

    void request(const std::string &message) override {
        wire_reader in(message);
        uint32_t command = in.u8();
        if (!in.ok) {
            return;
        }
        wire_writer out;
        switch (command) {
        case QUERY_NCP:
            out.u8(0);
            out.u8(2);
            out.u8(0);
            break;
        case EXEC_PROG:
            if (state->processes.size() >= MOST_PROCESSES) {
                out.u8(status_byte(E_IN_USE));
                break;
            }
            exec_program(in);
            // A short request removes the entry just pushed and answers E_ARGUMENT.
            out.u8(in.ok ? 0 : status_byte(E_ARGUMENT));
            if (!in.ok) {
                state->processes.pop_back();
            }
            break;
        case QUERY_DRIVE: {
            uint32_t letter = in.u8();
            // Lower and upper case letters map to the same index: both 'c' and 'C' give 2.
            int drive = static_cast<int>(letter) - (letter >= 'a' ? 'a' : 'A');
            int fd = open_drive(state, drive);
            if (!in.ok || fd < 0) {
                out.u8(status_byte(E_NOT_READY));
                break;
            }
            // The drive is opened only to prove it exists. The reply lists each process as id NUL
            // document NUL, and the status byte 0 comes last.
            close(fd);
            for (const handheld_process &process : state->processes) {
                out.text(process.id);
                out.u8(0);
                out.text(process.document);
                out.u8(0);
            }
            out.u8(0);
            break;
        }
        case STOP_PROG: case QUERY_PROG: {
            // Without a NUL, everything after the command byte is taken as the id. QUERY_PROG only
            // reports whether the id exists.
            std::string id = in.until_nul();
            if (!in.ok) {
                id = message.substr(1);
            }
            auto found = std::find_if(state->processes.begin(), state->processes.end(),
                                      [&id](const handheld_process &process) { return process.id == id; });
            if (found == state->processes.end()) {
                out.u8(status_byte(E_NOT_FOUND));
                break;
            }
            if (command == STOP_PROG) {
                state->processes.erase(found);
            }
            out.u8(0);
            break;
        }
        case GET_UNIQUEID: {
            std::string drive = in.until_nul();
            // An empty name gives fd -1, and the test below then stops before reading drive[0].
            int fd = drive.size() >= 1 ? open_drive(state, toupper(static_cast<unsigned char>(drive[0])) - 'A') : -1;
            // A Series 5 has no drive M: (that is how a client tells it from a Sibo).
            if (fd < 0 || toupper(static_cast<unsigned char>(drive[0])) == 'M') {
                if (fd >= 0) {
                    close(fd);
                }
                out.u8(status_byte(E_NOT_FOUND));
                break;
            }
            close(fd);
            out.u8(0);
            // The id is 0x1000 plus the drive index, so "c:" gives 0x1002.
            out.u32(0x1000u + static_cast<uint32_t>(toupper(static_cast<unsigned char>(drive[0])) - 'A'));
            break;
        }
        case GET_OWNERINFO:
            out.u8(0);
            out.text(owner_text());
            break;
        case GET_MACHINETYPE:
            out.u8(0);
            // Only the low 16 bits of machine_type are sent here, while machine info sends all 32.
            out.u16(state->machine_type);
            break;
        case GET_CMDLINE: {
            handheld_process *process = process_named(in.until_nul());
            if (process == nullptr) {
                out.u8(status_byte(E_NOT_FOUND));
                break;
            }
            out.u8(0);
            // The program path stored by EXEC_PROG, ending in a NUL.
            out.text(process->command_line);
            out.u8(0);
            break;
        }
        case FUSER: {
            std::string file = in.until_nul();
            std::string users;
            for (const handheld_process &process : state->processes) {
                // Matches are exact, so an empty name matches nothing. The status is 0 even when
                // the list of ids is empty.
                if (!file.empty() && process.document == file) {
                    users += (users.empty() ? "" : "\x06") + process.id;
                }
            }
            out.u8(0);
            out.text(users);
            break;
        }
        case GET_MACHINE_INFO:
            out.u8(0);
            machine_info(&out);
            break;
        // Acknowledged without doing anything.
        case CLOSE_HANDLE:
            out.u8(0);
            break;
        case SET_TIME: {
            uint64_t low = in.u32();
            uint64_t high = in.u32();
            if (!in.ok) {
                out.u8(status_byte(E_ARGUMENT));
                break;
            }
            // The two u32 halves form one 64-bit microsecond count. Subtracting EPOC_TO_UNIX_US
            // undoes the shift that machine_info adds.
            int64_t wanted = static_cast<int64_t>((low | (high << 32)) - EPOC_TO_UNIX_US);
            // Shifts the offset by the gap between the wanted time and the current local reading:
            // a reading of 1000 and a wanted time of 1500 add 500.
            state->clock_offset_us += wanted - handheld_local_us(state);
            out.u8(0);
            break;
        }
        case QUIT_SERVER:
            return;
        default:
            out.u8(status_byte(E_NOT_SUPPORTED));
            break;
        }
        reply(out.bytes);
    }
};

} // namespace

// Returns a new heap session with its state set; the caller keeps the pointer.
server_session *make_rpcs_session(handheld_state *state) {
    server_session *session = new rpcs_session;
    session->state = state;
    return session;
}
