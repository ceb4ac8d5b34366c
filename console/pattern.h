// Shell patterns as the delete command checks names with them: "*" any run,
// "?" any one character, "[...]" a set with ranges and "^" negation. Bytes
// are compared as they are: case matters, and there is no escape character.
#pragma once

// 1 when the whole name matches the whole pattern, else 0.
int match_pattern(const char *name, const char *pattern);

// 1 when rest (the pattern behind a "*") matches name from its start or from
// any later character, else 0.
int match_star(const char *name, const char *rest);
