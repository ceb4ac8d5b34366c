// The machine commands through ncpd, over the handheld's remote command
// server (RPCS32): machine information from its 256-byte reply, the owner
// text (lines separated by 0x06), the processes of a drive, stopping and
// starting programs, and the clock. Every count and length is checked
// against the reply; texts are cut to the programs' buffers.
#include <cstring>

#include "ncpd_link.h"

namespace {

// The remote command server's command codes used below; each is passed as the command of
// rpcs_request.
enum : uint8_t {
    RPCS_EXEC_PROG = 0x01,
    RPCS_QUERY_DRIVE = 0x02,
    RPCS_STOP_PROG = 0x03,
    RPCS_GET_OWNERINFO = 0x08,
    RPCS_GET_MACHINE_INFO = 0x64,
    RPCS_SET_TIME = 0x6b,
};

// GET_MACHINE_INFO replies shorter than this are refused, so the fixed offsets read below (up to
// byte 168) and the 16 bytes copied from offset 56 stay inside the reply.
constexpr size_t MACHINE_INFO_SIZE = 256;
// EXEC_PROG's program field.
constexpr size_t PROGRAM_FIELD = 128;

// Reads the four-byte word at that offset through message_reader; the callers check the reply's
// size first, so the read stays in range.
uint32_t word_at(const std::string &bytes, size_t at) {
    message_reader reader(bytes, at);
    return reader.u32();
}

// A process id on the wire ("Word.$42") as the programs show it ("Word$42"), and back.
std::string shown_process(const std::string &wire) {
    // Example: "Word.$42" has ".$" at 4, so "Word" and "$42" are joined as "Word$42"; a name
    // without ".$" passes unchanged.
    size_t mark = wire.find(".$");
    return mark == std::string::npos ? wire : wire.substr(0, mark) + wire.substr(mark + 1);
}

// A name already in wire form stays as it is; otherwise a dot goes before the last "$", so
// "Word$42" becomes "Word.$42", and a name with no "$" is sent unchanged.
std::string wire_process(const std::string &shown) {
    if (shown.find(".$") != std::string::npos) {
        return shown;
    }
    size_t mark = shown.rfind('$');
    return mark == std::string::npos ? shown : shown.substr(0, mark) + "." + shown.substr(mark);
}

}  // namespace

int ncpd_get_machine_info(machine_info *info) {
    if (info == nullptr) {
        return LINK_ERROR_END_OF_BUFFER;
    }
    std::string reply;
    if (int result = rpcs_request(RPCS_GET_MACHINE_INFO, "", &reply); result != 0) {
        return result;
    }
    if (reply.size() < MACHINE_INFO_SIZE) {
        return LINK_ERROR_END_OF_BUFFER;
    }
    *info = machine_info{};
    info->machine_type = static_cast<uint16_t>(word_at(reply, 0));
    info->version = static_cast<uint8_t>(reply[4]);  // the ROM's major version
    // The build is a 16-bit value with its low byte at 6 and its high byte at 7.
    info->build = static_cast<uint16_t>(static_cast<uint8_t>(reply[6]) | (static_cast<uint8_t>(reply[7]) << 8));
    // The name field is 16 bytes and may end early at a zero byte; strnlen cuts there, or keeps
    // all 16 when there is none.
    std::string name = reply.substr(16, 16);
    copy_text(info->machine_name, sizeof info->machine_name, name.substr(0, strnlen(name.data(), name.size())));
    info->unique_id_low = word_at(reply, 40);
    info->unique_id_high = word_at(reply, 44);
    uint32_t clock[2];
    // The clock comes as two words at 48 and 52: they are joined, turned from the handheld's clock
    // value into local microseconds since 1970, and split back into the two words machine_info
    // holds.
    split_clock_words(psion_to_local_us(join_clock_words(word_at(reply, 48), word_at(reply, 52))), clock);
    info->clock_low = clock[0];
    info->clock_high = clock[1];
    info->tz_offset = static_cast<int32_t>(word_at(reply, 60));
    info->language = static_cast<int32_t>(word_at(reply, 164));
    // The offset read here is kept in ncpd.tz_offset for the rest of the backend.
    ncpd.tz_offset = info->tz_offset;
    return 0;
}

int ncpd_get_owner_info(char *text) {
    if (text == nullptr) {
        return LINK_ERROR_END_OF_BUFFER;
    }
    std::string reply;
    if (int result = rpcs_request(RPCS_GET_OWNERINFO, "", &reply); result != 0) {
        return result;
    }
    // The owner text ends at its first zero byte, or at the reply's end when there is none.
    std::string owner = reply.substr(0, strnlen(reply.data(), reply.size()));
    for (char &c : owner) {
        if (c == 0x06) {
            c = '\n';
        }
    }
    copy_text(text, LINK_OWNER_TEXT_SIZE, owner);
    return 0;
}

int ncpd_get_process_list(char drive, process_entry *list, int32_t capacity, int32_t *count) {
    if (count != nullptr) {
        *count = 0;
    }
    if (list == nullptr || count == nullptr) {
        return LINK_ERROR_END_OF_BUFFER;
    }
    std::string reply;
    // QUERY_DRIVE's status comes last, so status_last is set and the whole reply holds the name
    // and argument pairs.
    if (int result = rpcs_request(RPCS_QUERY_DRIVE, std::string(1, drive), &reply, true); result != 0) {
        return result;
    }
    message_reader reader(reply);
    int32_t filled = 0;
    // Each process is two zero-ended texts, its name then its arguments; entries past capacity are
    // not read, and a pair cut short fails the call with *count left at 0.
    while (reader.left() > 0 && filled < capacity) {
        std::string name = reader.take_zero_ended();
        std::string arguments = reader.take_zero_ended();
        if (reader.failed) {
            return LINK_ERROR_END_OF_BUFFER;
        }
        list[filled] = process_entry{};
        copy_text(list[filled].name, sizeof list[filled].name, shown_process(name));
        copy_text(list[filled].arguments, sizeof list[filled].arguments, arguments);
        filled++;
    }
    *count = filled;
    return 0;
}

int ncpd_kill_process(const char *name) {
    if (name == nullptr) {
        return report_psion_error(CALL_ON_RPC, -1);
    }
    std::string wire = wire_process(name);
    std::string reply;
    return rpcs_request(RPCS_STOP_PROG, wire + std::string(1, '\0'), &reply);
}

int ncpd_run_program(const char *program, const char *arguments) {
    std::string path = program == nullptr ? "" : program;
    std::string text = arguments == nullptr ? "" : arguments;
    // The path must leave at least one zero in the 128-byte field; the length byte counts the
    // leading space too, so 250 bytes of arguments give 251.
    if (path.empty() || path.size() >= PROGRAM_FIELD || text.size() > 250) {
        return report_psion_error(CALL_ON_RPC, -28);
    }
    std::string request = path;
    // The path is padded with zeros to the whole field; the length byte, a space, the arguments
    // and a closing zero follow.
    request.resize(PROGRAM_FIELD, '\0');
    request += static_cast<char>(text.size() + 1);
    request += ' ';
    request += text;
    request += '\0';
    std::string reply;
    return rpcs_request(RPCS_EXEC_PROG, request, &reply);
}

int ncpd_set_clock(const uint32_t *clock) {
    if (clock == nullptr) {
        return LINK_ERROR_END_OF_BUFFER;
    }
    // The zone settings stay as the handheld has them.
    std::string reply;
    // The current machine information is read first so that its 16 bytes from offset 56 go back
    // unchanged with the new time.
    if (int result = rpcs_request(RPCS_GET_MACHINE_INFO, "", &reply); result != 0) {
        return result;
    }
    if (reply.size() < MACHINE_INFO_SIZE) {
        return LINK_ERROR_END_OF_BUFFER;
    }
    uint32_t words[2];
    // The two words given are joined, turned from local microseconds since 1970 into the
    // handheld's clock value, and split again for the request.
    split_clock_words(local_us_to_psion(join_clock_words(clock[0], clock[1])), words);
    std::string request;
    put_u32(&request, words[0]);
    put_u32(&request, words[1]);
    request += reply.substr(56, 16);  // country, UTC offset, daylight zones, home zone
    std::string answer;
    return rpcs_request(RPCS_SET_TIME, request, &answer);
}
