// The PSIONEA attribute of backup trees: its value built and taken apart here,
// the attribute itself written and read through the platform's extended
// attributes.
#include "psion_ea.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "extended_attributes.h"
#include "remote_files.h"
#include "result_codes.h"

namespace {

// The type and length words in front of the text.
constexpr size_t EA_VALUE_HEADER = 4;

}  // namespace

int write_ea_value(const char *pc_path, const char *name, const char *text) {
    size_t length = strlen(text);
    if (length > 0xFFFF)
        return 0;
    std::string value = {static_cast<char>(EA_TYPE_ASCII & 0xFF), static_cast<char>(EA_TYPE_ASCII >> 8),
                         static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
    value.append(text, length);
    return write_extended_attribute(pc_path, name, value.data(), value.size()) == 0 ? 1 : 0;
}

int read_ea_value(const char *pc_path, const char *name, char *out, size_t out_size) {
    if (out_size == 0)
        return 0;
    out[0] = '\0';
    unsigned char value[EA_VALUE_HEADER + 256];
    size_t value_length = 0;
    if (read_extended_attribute(pc_path, name, value, sizeof value, &value_length) != 1)
        return 0;
    if (value_length < EA_VALUE_HEADER)
        return 0;
    // The type word is not checked: the length word is what the text needs.
    size_t length = static_cast<size_t>(value[2]) | static_cast<size_t>(value[3]) << 8;
    size_t held = (value_length < sizeof value ? value_length : sizeof value) - EA_VALUE_HEADER;
    if (length > held)
        length = held;
    if (length > out_size - 1)
        length = out_size - 1;
    memcpy(out, value + EA_VALUE_HEADER, length);
    out[length] = '\0';
    return 1;
}

int store_psion_attributes(const char *pc_path, int32_t attributes) {
    char text[PSIONEA_TEXT_LENGTH + 16];
    snprintf(text, sizeof text, "%010ld", static_cast<long>(attributes));
    return write_ea_value(pc_path, PSIONEA_NAME, text) == 1 ? 0 : ERROR_EA_WRITE;
}

int restore_psion_attributes(const char *pc_path, const char *psion_path) {
    char text[PSIONEA_TEXT_LENGTH + 1];
    if (read_ea_value(pc_path, PSIONEA_NAME, text, sizeof text) != 1)
        return ERROR_EA_RESTORE;
    return set_exact_psion_attributes(psion_path, atoi(text));
}

int set_exact_psion_attributes(const char *psion_path, int32_t attributes) {
    // A Sibo handheld takes the new values and the bits to change; a Series 5
    // the bits to set and those to clear.
    int32_t clear_mask = link_machine_family == MACHINE_FAMILY_SIBO ? 0xFFFF : ~attributes;
    return set_psion_attributes(psion_path, attributes, clear_mask);
}
