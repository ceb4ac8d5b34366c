// The small commands that only touch console settings or the screen: bye,
// cls, rem, echo, resp, prompt and snumb.
#include <cctype>
#include <cstring>

#include "command_handlers.h"
#include "console_io.h"
#include "console_state.h"
#include "result_codes.h"

namespace {

// Shared by prompt and snumb: no argument toggles, "on" and "off" set, any
// other word leaves the flag. Returns the new state's name.
const char *set_switch(int &flag, int count, char **words) {
    if (count < 2) {
        flag = !flag;
    } else {
        for (char *c = words[1]; *c != '\0'; ++c)
            *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
        if (strcmp(words[1], "on") == 0)
            flag = 1;
        else if (strcmp(words[1], "off") == 0)
            flag = 0;
    }
    return flag ? "on" : "off";
}

}  // namespace

int handle_bye(int, char **) {
    return COMMAND_LEAVE;
}

int handle_cls(int, char **) {
    for (int i = 0; i < 26; ++i)
        console_puts("\n\r");
    return 0;
}

int handle_rem(int, char **) {
    return 0;
}

int handle_echo(int count, char **words) {
    for (int i = 1; i < count; ++i)
        console_puts(words[i]);
    console_puts("\n\r");
    return 0;
}

int handle_resp(int count, char **words) {
    if (count > 1 && words[1][0] != '\0')
        default_response = static_cast<char>(tolower(static_cast<unsigned char>(words[1][0])));
    console_printf("Default response for prompting is now '%c'\r\n", default_response);
    return 0;
}

int handle_prompt(int count, char **words) {
    console_printf("Prompting is now \"%s\"\r\n", set_switch(prompting, count, words));
    return 0;
}

int handle_snumb(int count, char **words) {
    console_printf("Serial number sensitive backup is now \"%s\"\r\n", set_switch(serial_number_backup, count, words));
    return 0;
}
