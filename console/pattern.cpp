// match_pattern and match_star. A "*" that has tried every position of the
// name without success gives up for every "*" before it as well: those could
// only start the rest later, which the failed search already covered. That
// keeps a pattern of many stars from taking exponential time.
#include "pattern.h"

namespace {

using byte = unsigned char;

enum match_result { NO_MATCH, MATCH, GIVE_UP };

// Reads the set that begins behind "[" at p; sets member when c is in it and
// returns the pattern position behind the set. A set that is not closed ends
// with the pattern.
const byte *read_set(const byte *p, byte c, bool &member) {
    member = false;
    if (*p == ']')
        return p + 1;  // empty set
    byte previous = 0;
    while (*p != '\0') {
        if (*p == '-' && p[1] != '\0') {
            byte upper = p[1];
            if (c >= previous && c <= upper)
                member = true;
            previous = upper;
            p += 2;
        } else {
            if (*p == c)
                member = true;
            previous = *p;
            ++p;
        }
        if (*p == ']')
            return p + 1;
    }
    return p;
}

match_result match_star_from(const byte *name, const byte *rest);

match_result match_from(const byte *name, const byte *pattern) {
    while (*pattern != '\0') {
        switch (*pattern) {
        case '*':
            if (pattern[1] == '\0')
                return MATCH;
            return match_star_from(name, pattern + 1) == MATCH ? MATCH : GIVE_UP;
        case '?':
            if (*name == '\0')
                return NO_MATCH;
            ++name;
            ++pattern;
            break;
        case '[': {
            if (*name == '\0')
                return NO_MATCH;
            ++pattern;
            bool negated = false;
            if (*pattern == '^') {
                negated = true;
                ++pattern;
            }
            bool member;
            pattern = read_set(pattern, *name, member);
            if (member == negated)
                return NO_MATCH;
            ++name;
            break;
        }
        default:
            if (*name != *pattern)
                return NO_MATCH;
            ++name;
            ++pattern;
        }
    }
    return *name == '\0' ? MATCH : NO_MATCH;
}

match_result match_star_from(const byte *name, const byte *rest) {
    for (;;) {
        match_result result = match_from(name, rest);
        if (result != NO_MATCH)
            return result;
        if (*name == '\0')
            return GIVE_UP;
        ++name;
    }
}

}  // namespace

int match_pattern(const char *name, const char *pattern) {
    return match_from(reinterpret_cast<const byte *>(name), reinterpret_cast<const byte *>(pattern)) == MATCH;
}

int match_star(const char *name, const char *rest) {
    return match_star_from(reinterpret_cast<const byte *>(name), reinterpret_cast<const byte *>(rest)) == MATCH;
}
