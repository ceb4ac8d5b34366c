// Character-set conversion between code pages named as OS/2 names them
// ("IBM-850", "IBM-1252") or as glibc does, through glibc's iconv.
#pragma once

#include <cstddef>
#include <iconv.h>

// The glibc name of a code-page name (OS/2 names mapped, others unchanged).
const char *glibc_code_page_name(const char *name);
// iconv_open with both names mapped; (iconv_t)-1 when one is unknown.
iconv_t open_code_page_converter(const char *to_code_page, const char *from_code_page);
// The character set of the PC's locale (from LC_ALL, LC_CTYPE, LANG).
const char *locale_code_page(void);
// Converts length bytes of input into output (room bytes) and returns the
// number of bytes written. Bytes that cannot be converted become "?"; when
// exact is given it is set to false if that happened or the output was cut.
size_t convert_text(iconv_t converter, const char *input, size_t length, char *output, size_t room,
                    bool *exact = nullptr);
// The same for one part of a longer text: when the input ends inside a
// character, those last bytes are left unconverted and their number is stored
// in *unfinished (when given), for the caller to send again in front of the
// next part.
size_t convert_text_part(iconv_t converter, const char *input, size_t length, char *output, size_t room,
                         size_t *unfinished);
