// The yes/no/quit question the file commands ask before each file.
#pragma once

enum : int { ANSWER_YES = 0, ANSWER_NO = 1, ANSWER_QUIT = 2 };

// Asks "<verb> "<path>" (y/n/q)?" and reads one key (a whole line from piped
// input); while prompting is off answers default_response without output.
int ask_question(const char *verb, const char *path);
