// The help and version texts of tavdoc, written to standard output.
#include "help.h"

#include <cstdio>

#include "output_formats.h"

void print_help(const list *formats) {
    // The fixed syntax and option text comes first and ends with the heading of the type list.
    fputs("Syntax: tavdoc [OPTIONS..] [FILE]\n"
          "Convert the psion Word file FILE to a HTML file\n"  // sic
          "If FILE is not specified, use stdin\n"
          "  -d, --debug          Show debug information on stderr\n"
          "  -h, --help           Display this help and exit\n"
          "  -o, --outputfile     Output to file instead of stdout\n"
          "  -s, --silent         Do not even show warnings on stderr\n"
          "  -T, --type=FILETYPE  Output type\n"
          "  -V, --version        Display the program version and exit\n"
          "  -v, --verbose        Show progress indicators on stderr\n"
          "\n"
          "The following output types are known:\n",
          stdout);
    for (uint32_t i = 0; i < get_list_length(formats); i++) {
        const output_format *format = list_at<output_format>(formats, i);
        // One line per registered type, with the name left-aligned in 15 columns, so the
        // descriptions line up while the names stay shorter than that.
        printf("  %-15s%s\n", format->name, format->description);
    }
}

void print_version() {
    // The version is a fixed text.
    printf("Version %s\n", "0.8.2 OS/2 port");
}
