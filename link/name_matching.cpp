// Handheld names compared and matched as a handheld does, without regard to
// case (ASCII, Latin, Greek and Cyrillic letters), by code point of their
// UTF-8 form, and attributes in words: the same for every backend.
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "link_internal.h"

namespace {

// The next code point of UTF-8 text at *at (bytes that are no UTF-8 stand for themselves).
uint32_t next_code_point(const std::string &text, size_t *at) {
    unsigned char first = static_cast<unsigned char>(text[*at]);
    int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    if (extra == 0 || *at + static_cast<size_t>(extra) >= text.size()) {
        (*at)++;
        return first;
    }
    uint32_t point = first & (0x3F >> extra);
    for (int index = 1; index <= extra; index++) {
        unsigned char byte = static_cast<unsigned char>(text[*at + index]);
        if ((byte & 0xC0) != 0x80) {
            (*at)++;
            return first;
        }
        point = (point << 6) | (byte & 0x3F);
    }
    *at += static_cast<size_t>(extra) + 1;
    return point;
}

// Lower case of the code points of Latin, Greek and Cyrillic letters.
uint32_t fold_case(uint32_t point) {
    if (point >= 'A' && point <= 'Z') return point + 32;
    if (point >= 0xC0 && point <= 0xDE && point != 0xD7) return point + 32;
    if ((point >= 0x100 && point <= 0x137) || (point >= 0x14A && point <= 0x177)) return point | 1;
    if ((point >= 0x139 && point <= 0x148) || (point >= 0x179 && point <= 0x17E)) {
        return (point & 1) ? point + 1 : point;
    }
    if (point >= 0x391 && point <= 0x3AB && point != 0x3A2) return point + 32;
    if (point >= 0x410 && point <= 0x42F) return point + 32;
    if (point >= 0x400 && point <= 0x40F) return point + 80;
    return point;
}

}  // namespace

bool same_name(const std::string &a, const std::string &b) {
    size_t at_a = 0;
    size_t at_b = 0;
    while (at_a < a.size() && at_b < b.size()) {
        if (fold_case(next_code_point(a, &at_a)) != fold_case(next_code_point(b, &at_b))) {
            return false;
        }
    }
    return at_a == a.size() && at_b == b.size();
}

bool match_psion_pattern(const std::string &name, const std::string &pattern) {
    // Both walked by code point; "*" by backtracking to the last star.
    std::vector<uint32_t> n;
    std::vector<uint32_t> p;
    for (size_t at = 0; at < name.size();) n.push_back(fold_case(next_code_point(name, &at)));
    for (size_t at = 0; at < pattern.size();) p.push_back(fold_case(next_code_point(pattern, &at)));
    if (p.size() >= 2 && p[p.size() - 2] == '.' && p.back() == '*' &&
        std::find(n.begin(), n.end(), static_cast<uint32_t>('.')) == n.end()) {
        p.resize(p.size() - 2);  // "X.*" also matches X without an extension
    }
    size_t i = 0;
    size_t j = 0;
    size_t star = std::string::npos;
    size_t resume = 0;
    while (i < n.size()) {
        if (j < p.size() && (p[j] == '?' || p[j] == n[i])) {
            i++;
            j++;
        } else if (j < p.size() && p[j] == '*') {
            star = j++;
            resume = i;
        } else if (star != std::string::npos) {
            j = star + 1;
            i = ++resume;
        } else {
            return false;
        }
    }
    while (j < p.size() && p[j] == '*') {
        j++;
    }
    return j == p.size();
}

// The family's wording of attributes: five letters, "-" for a bit not set.
char *psion_attribute_text(int32_t attributes, char *text) {
    if (text == nullptr) {
        return text;
    }
    snprintf(text, LINK_ATTRIBUTE_TEXT_SIZE, "%c%c%c%c%c", (attributes & PSION_ATTR_DIRECTORY) ? 'd' : '-',
             (attributes & PSION_ATTR_READ_ONLY) ? 'r' : 'w', (attributes & PSION_ATTR_HIDDEN) ? 'h' : '-',
             (attributes & PSION_ATTR_SYSTEM) ? 's' : '-', (attributes & PSION_ATTR_ARCHIVE) ? 'a' : '-');
    return text;
}
