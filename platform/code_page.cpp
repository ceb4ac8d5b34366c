// Code pages through glibc's iconv. OS/2 names code pages "IBM-nnn"; glibc
// knows most of them as "IBMnnn", the Windows ones as "CPnnn", and a few by
// other names: a short map covers those, the rest follow the general rule.
#include "code_page.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

struct code_page_alias {
    const char *os2_name;
    const char *glibc_name;
};

const code_page_alias special_names[] = {
    {"IBM-1208", "UTF-8"},
    {"IBM-1200", "UTF-16LE"},
    {"IBM-367", "ASCII"},
    {"IBM-819", "ISO-8859-1"},
    {"IBM-912", "ISO-8859-2"},
    {"IBM-913", "ISO-8859-3"},
    {"IBM-914", "ISO-8859-4"},
    {"IBM-915", "ISO-8859-5"},
    {"IBM-1089", "ISO-8859-6"},
    {"IBM-813", "ISO-8859-7"},
    {"IBM-916", "ISO-8859-8"},
    {"IBM-920", "ISO-8859-9"},
    {"IBM-923", "ISO-8859-15"},
    {"IBM-878", "KOI8-R"},
    {"IBM-1168", "KOI8-U"},
    {"IBM-943", "SHIFT_JIS"},
    {"IBM-1386", "GBK"},
    {"IBM-950", "BIG5"},
};

thread_local char mapped_name[48];

}  // namespace

const char *glibc_code_page_name(const char *name) {
    if (name == nullptr) {
        return "";
    }
    for (const code_page_alias &alias : special_names) {
        if (strcasecmp(name, alias.os2_name) == 0) {
            return alias.glibc_name;
        }
    }
    // "IBM-nnn": the Windows pages 1250 to 1258 are "CPnnn", the rest "IBMnnn".
    if (strncasecmp(name, "IBM-", 4) == 0 && name[4] >= '0' && name[4] <= '9') {
        char *end = nullptr;
        long number = strtol(name + 4, &end, 10);
        if (*end == '\0' && number > 0 && number < 100000) {
            if (number >= 1250 && number <= 1258) {
                snprintf(mapped_name, sizeof mapped_name, "CP%ld", number);
            } else {
                snprintf(mapped_name, sizeof mapped_name, "IBM%ld", number);
            }
            return mapped_name;
        }
    }
    return name;
}

iconv_t open_code_page_converter(const char *to_code_page, const char *from_code_page) {
    char to[48];
    snprintf(to, sizeof to, "%s", glibc_code_page_name(to_code_page));
    const char *from = glibc_code_page_name(from_code_page);
    if (to[0] == '\0' || from[0] == '\0') {
        return reinterpret_cast<iconv_t>(-1);
    }
    return iconv_open(to, from);
}

// The character set named in a locale name ("de_DE.ISO-8859-15@euro" gives
// "ISO-8859-15"); empty when it names none.
static std::string code_page_of_locale_name(const char *name) {
    const char *dot = name == nullptr ? nullptr : strchr(name, '.');
    if (dot == nullptr) {
        return "";
    }
    std::string code_page = dot + 1;
    return code_page.substr(0, code_page.find('@'));
}

const char *locale_code_page(void) {
    static std::once_flag once;
    static char code_page[48] = "ANSI_X3.4-1968";
    std::call_once(once, [] {
        // The locale the environment names, without changing the program's own.
        locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (locale != static_cast<locale_t>(0)) {
            snprintf(code_page, sizeof code_page, "%s", nl_langinfo_l(CODESET, locale));
            freelocale(locale);
            return;
        }
        // A locale that is not installed still names its character set.
        for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char *value = getenv(variable);
            if (value != nullptr && value[0] != '\0') {
                std::string named = code_page_of_locale_name(value);
                if (!named.empty()) {
                    snprintf(code_page, sizeof code_page, "%s", named.c_str());
                }
                return;
            }
        }
    });
    return code_page;
}

namespace {

// The conversion of convert_text and convert_text_part; *exact (when given)
// becomes false when a byte was replaced by "?" or the output had no room.
size_t convert_checked(iconv_t converter, const char *input, size_t length, char *output, size_t room,
                       size_t *unfinished, bool *exact) {
    if (exact != nullptr) {
        *exact = true;
    }
    if (unfinished != nullptr) {
        *unfinished = 0;
    }
    char *in = const_cast<char *>(input);
    size_t in_left = length;
    char *out = output;
    size_t out_left = room;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    while (in_left > 0 && out_left > 0) {
        size_t result = iconv(converter, &in, &in_left, &out, &out_left);
        if (result != static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG || out_left == 0) {
            if (exact != nullptr) {
                *exact = false;
            }
            break;
        }
        if (errno == EINVAL && unfinished != nullptr) {
            // The input ends inside a character: the rest comes with the next part.
            *unfinished = in_left;
            return static_cast<size_t>(out - output);
        }
        // A byte that is not a character of the source, or that the target
        // cannot show: one "?" in its place, and on with the next byte.
        if (exact != nullptr) {
            *exact = false;
        }
        *out++ = '?';
        out_left--;
        in++;
        in_left--;
    }
    if (in_left > 0 && exact != nullptr) {
        *exact = false;
    }
    if (in_left == 0 && out_left > 0) {
        iconv(converter, nullptr, nullptr, &out, &out_left);
    }
    return static_cast<size_t>(out - output);
}

}  // namespace

size_t convert_text(iconv_t converter, const char *input, size_t length, char *output, size_t room, bool *exact) {
    return convert_checked(converter, input, length, output, room, nullptr, exact);
}

size_t convert_text_part(iconv_t converter, const char *input, size_t length, char *output, size_t room,
                         size_t *unfinished) {
    return convert_checked(converter, input, length, output, room, unfinished, nullptr);
}
