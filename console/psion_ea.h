// The PSIONEA extended attribute with which a backup tree keeps the handheld
// attributes of each backed-up file and each folder that backup created: an
// ASCII-typed value (type word 0xFFFD, length word, then the text), whose
// text is the attributes as 10 decimal digits ("0000000033" for 0x21).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char PSIONEA_NAME[] = "PSIONEA";
// The type word of an ASCII value.
constexpr uint16_t EA_TYPE_ASCII = 0xFFFD;
// The attribute text: "%010ld" of the attributes.
constexpr size_t PSIONEA_TEXT_LENGTH = 10;

// Writes text as the ASCII value of the attribute name on the PC file or
// folder at pc_path: 1 written, 0 not.
int write_ea_value(const char *pc_path, const char *name, const char *text);

// Reads the text of the ASCII value of the attribute name into out (at most
// out_size - 1 characters and a zero): 1 found, 0 not. The text is as long as
// the value's length word says, but never longer than the value holds or out
// takes; a value too short to hold its type and length words counts as none.
int read_ea_value(const char *pc_path, const char *name, char *out, size_t out_size);

// Keeps the handheld attributes in the PSIONEA of pc_path: 0, or ERROR_EA_WRITE.
int store_psion_attributes(const char *pc_path, int32_t attributes);

// Gives the handheld file or directory psion_path exactly the attributes
// given (the directory bit aside); the code of setting them.
int set_exact_psion_attributes(const char *psion_path, int32_t attributes);

// Gives the handheld file or directory psion_path the attributes kept in the
// PSIONEA of pc_path: the code of setting them, or ERROR_EA_RESTORE when
// pc_path has no PSIONEA.
int restore_psion_attributes(const char *pc_path, const char *psion_path);
