// The file server of a Series 5 (RFSV32) as the ncpd backend speaks it: the
// command numbers, the entry record that listings and single entries share,
// and small requests on names that several calls make.
#pragma once

#include <cstdint>
#include <string>

#include "ncpd_wire.h"

enum : uint16_t {
    RFSV_CLOSE_HANDLE = 0x01,
    RFSV_OPEN_DIR = 0x10,
    RFSV_READ_DIR = 0x12,
    RFSV_GET_DRIVE_LIST = 0x13,
    RFSV_DRIVE_INFO = 0x14,
    RFSV_OPEN_FILE = 0x16,
    RFSV_READ_FILE = 0x18,
    RFSV_WRITE_FILE = 0x19,
    RFSV_DELETE = 0x1b,
    RFSV_REMOTE_ENTRY = 0x1c,
    RFSV_RENAME = 0x1f,
    RFSV_MK_DIR_ALL = 0x20,
    RFSV_RM_DIR = 0x21,
    RFSV_SET_ATT = 0x22,
    RFSV_SET_MODIFIED = 0x24,
    RFSV_CREATE_FILE = 0x29,
};

// The attribute bits a Series 5 and the programs share.
constexpr uint32_t EPOC_KNOWN_ATTRIBUTES = 0x37;

// One entry record, checked against the reply it came in.
struct psion_entry {
    std::string name;        // the long name, as the handheld sent it
    uint32_t attributes = 0; // EPOC bits
    uint32_t size = 0;
    uint64_t modified = 0;   // the handheld's local microseconds since its day 0
};
// Reads one entry record at the reader; false when it does not fit the
// reply or its name is longer than a listing holds.
bool read_psion_entry(message_reader &reader, psion_entry *entry);

// The name argument of a path made whole; empty (and *error the handheld's
// bad name) for a path that names no plain handheld path.
std::string whole_path(const char *path, int32_t *error);
// The entry of a whole path (REMOTE_ENTRY): 0 or a link code.
int remote_entry(const std::string &path, psion_entry *entry);
// One request on a name with arguments before it; 0 or a link code.
int name_request(uint16_t command, const std::string &before, const std::string &name);
// Closes a handle, ignoring what the handheld says.
void close_handle(uint32_t handle);
