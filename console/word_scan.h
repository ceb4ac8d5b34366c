// Splitting a command line into words: blanks separate words, double quotes
// keep blanks inside a word and are removed where they open and close it.
#pragma once

// Splits line in place (zero bytes end the words) and stores at most
// max_words pointers into it in words; later words are dropped. Returns the
// number of words stored. Case is left alone: what may be converted depends
// on the command (see command_table.h).
int split_command_words(char *line, char **words, int max_words);
