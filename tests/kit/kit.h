// The test kit: writes Psion Series 5 files from the format tables, so that
// tests and fuzz seeds never depend on anyone else's files. It knows nothing
// of the parser; its checksum and encodings are written independently.
//
// API (namespace kit):
//   bytes                        a std::vector<uint8_t>
//   writer                       appends little-endian values to `data`:
//     u8 u16 u32                 unsigned integers
//     i32                        a signed 32-bit value, two's complement
//     s32                        a signed 32-bit value, sign-magnitude (bit 31 the sign)
//     x_indicator(n[, size])     X length indicator, shortest form or of 1, 2 or 4 bytes
//     s_indicator(n[, size])     S length indicator, shortest form or of 1 or 2 bytes
//     string(text)               S indicator, then the bytes
//     short_string(text)         one length byte, then the bytes
//     size(points)               font and spacing sizes: twentieths of a point as i32
//     length(cm)                 indents, margins: 1/1440 inch as i32
//     float64(value)             IEEE 754 binary64, least significant byte first
//     raw(bytes)                 bytes as they stand
//     label(name)                names the current position
//     offset_of(name)            a u32 placeholder for the position of a label, set or
//                                to come; finish() patches them all
//     position()                 the current length
//     finish()                   the bytes with every placeholder patched
//   uid4_checksum(uid1, uid2, uid3)  the header checksum
//   header(uid1, uid2, uid3)         16 header bytes with the checksum
//   section_table(entries)           a Section Table Section of {id, offset} pairs
//   application_id(id, name)         an Application ID Section
//   document                         a document file laid out from sections:
//     document(uid3)             header of an application document, then the u32
//                                offset of the section table
//     section(id)                starts a section at the current position and lists it
//                                in the section table; append its contents to `w`
//     list(id, offset)           a table entry of its own (odd ids, offset 0, ...)
//     finish()                   appends the section table and patches all offsets
//   Constants: UID and section ids of the formats (uid_*, section_*).
//
// Other file kinds add their sections in files of their own (kit_<kind>.h/.cpp)
// built on these, and their seed files as rows of the table in seeds.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

using bytes = std::vector<uint8_t>;

constexpr uint32_t uid_document = 0x10000037;
constexpr uint32_t uid_clipart = 0x10000041;
constexpr uint32_t uid_application_document = 0x1000006D;
constexpr uint32_t uid_mbm = 0x10000042;
constexpr uint32_t uid_word = 0x1000007F;
constexpr uint32_t uid_texted = 0x10000085;
constexpr uint32_t uid_sketch = 0x1000007D;
constexpr uint32_t uid_sheet = 0x10000088;

constexpr uint32_t section_application_id = 0x10000089;
constexpr uint32_t section_word_status = 0x10000243;
constexpr uint32_t section_page_layout = 0x10000105;
constexpr uint32_t section_word_styles = 0x10000104;
constexpr uint32_t section_text = 0x10000106;
constexpr uint32_t section_layout = 0x10000143;
constexpr uint32_t section_texted = 0x10000085;
constexpr uint32_t section_password = 0x100000CD;

struct writer {
    bytes data;

    writer &u8(uint32_t value);
    writer &u16(uint32_t value);
    writer &u32(uint32_t value);
    writer &i32(int32_t value);
    writer &s32(int32_t value);
    writer &x_indicator(uint32_t n, int size = 0);
    writer &s_indicator(uint32_t n, int size = 0);
    writer &string(std::string_view text);
    writer &short_string(std::string_view text);
    writer &size(double points);
    writer &length(double centimetres);
    writer &float64(double value);
    writer &raw(const bytes &more);
    writer &label(const std::string &name);
    writer &offset_of(const std::string &name);
    uint32_t position() const;
    bytes finish() const;

  private:
    std::map<std::string, uint32_t> labels_;
    std::vector<std::pair<uint32_t, std::string>> placeholders_;
};

uint32_t uid4_checksum(uint32_t uid1, uint32_t uid2, uint32_t uid3);
bytes header(uint32_t uid1, uint32_t uid2, uint32_t uid3);
bytes section_table(const std::vector<std::pair<uint32_t, uint32_t>> &entries);
bytes application_id(uint32_t id, std::string_view name);

struct document {
    writer w;

    explicit document(uint32_t uid3);
    writer &section(uint32_t id);
    document &list(uint32_t id, uint32_t offset);
    bytes finish();

  private:
    struct entry {
        uint32_t id;
        std::string label;  // empty: a fixed offset
        uint32_t offset;
    };
    std::vector<entry> entries_;
};

// Seed files: small valid files of every kind the kit writes, by file name.
std::vector<std::pair<std::string, bytes>> seed_files();

}  // namespace kit
