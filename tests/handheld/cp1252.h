// Windows code page 1252, the handheld's 8-bit character set, to and from the
// UTF-8 of names on the PC's disk, and the handheld's case folding of it.
#pragma once

#include <string>

// UTF-8 to CP1252; false when a character has no CP1252 form or the UTF-8 is broken.
bool utf8_to_cp1252(const std::string &utf8, std::string *cp1252);
std::string cp1252_to_utf8(const std::string &cp1252);
// The lower-case form of CP1252 text (ASCII and the Latin letters).
std::string cp1252_lower(const std::string &cp1252);
