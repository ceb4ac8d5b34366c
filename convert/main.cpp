// tavdoc: converts one Psion Series 5 document. Reads the options, reads the
// named file or standard input whole into a buffer, has it parsed, and lets
// the writer of the requested output type write it. Every error it reports
// ends the run with status 1.
#include <getopt.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/buffer.h"
#include "common/diagnostics.h"
#include "common/large_blocks.h"
#include "help.h"
#include "output_formats.h"
#include "psion_file.h"
#include "text_writer_frame.h"

namespace {

const char try_help[] = "Try `-h' for more information\n";

struct run_state {
    char *type_name;    // the requested output type
    char *output_name;  // empty: standard output
    char *input_name;   // empty: standard input
    FILE *input;
    buffer *data;
    psion_file *parsed;
};

run_state run;

// The line for an input whose pages went away while it was parsed (a mapped
// file that shrank), made before the parse: the signal handler that writes
// it may call nothing but write and _exit.
char *input_gone_line = nullptr;
size_t input_gone_length = 0;

// Whether the run releases what it holds before it ends: only under the
// address sanitizer, whose leak check must see every release. Otherwise
// nothing reads the model after the writer, and the system takes back all
// of the process at once, where the release walks the whole model (a
// twentieth of a large document's conversion).
constexpr bool releases_before_the_end() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Ends the run (releasing what it holds first where that is wanted).
[[noreturn]] void finish(int status) {
    if (releases_before_the_end()) {
        free_psion_file(run.parsed);
        free_buffer(run.data);
        free(input_gone_line);
        free(run.type_name);
        free(run.output_name);
        free(run.input_name);
        free_list(output_formats);
    }
    exit(status);
}

// Replaces a text of the run state with a copy of another.
void set_text(char **field, const char *text) {
    char *copy = strdup(text);
    if (copy == nullptr) {
        perror("tavdoc");
        finish(1);
    }
    free(*field);
    *field = copy;
}

// What the input is called in messages.
const char *input_label() {
    return run.input_name[0] != '\0' ? run.input_name : "standard input";
}

[[noreturn]] void input_error(int error) {
    errno = error != 0 ? error : ENOMEM;
    perror(input_label());
    finish(1);
}

void read_options(int argc, char **argv) {
    static const option long_options[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {"verbose", no_argument, nullptr, 'v'},
        {"debug", no_argument, nullptr, 'd'},
        {"silent", no_argument, nullptr, 's'},
        {"outputfile", required_argument, nullptr, 'o'},
        {"type", required_argument, nullptr, 'T'},
        {nullptr, 0, nullptr, 0},
    };
    int c;
    while ((c = getopt_long(argc, argv, "hVvsdo:eT:", long_options, nullptr)) != -1) {
        switch (c) {
        case 'h':
            if (complete_output_formats(output_formats) != STATUS_OK) {
                perror("tavdoc");
                finish(1);
            }
            print_help(output_formats);
            finish(0);
        case 'V':
            print_version();
            finish(0);
        case 'v':
            if (verbosity < 3) {
                verbosity = 3;
            }
            break;
        case 'd':
            verbosity = 4;
            break;
        case 's':
            verbosity = 1;
            break;
        case 'o':
            set_text(&run.output_name, optarg);
            break;
        case 'T':
            set_text(&run.type_name, optarg);
            break;
        case '?':
        case ':':
            fputs(try_help, stderr);
            finish(1);
        default:
            fprintf(stderr,
                    "Internal error: getopt_long returned character code 0%o ?? (contact the "
                    "author)\n",
                    static_cast<unsigned>(c));
            finish(1);
        }
    }
    if (argc - optind > 1) {
        fprintf(stderr, "I can only convert one file!\n%s", try_help);
        finish(1);
    }
    if (argc - optind == 1) {
        set_text(&run.input_name, argv[optind]);
    }
}

void end_on_input_gone(int) {
    if (input_gone_line != nullptr) {
        ssize_t written = write(STDERR_FILENO, input_gone_line, input_gone_length);
        (void)written;
    }
    _exit(1);
}

// While the parse and the writer read a mapped input, a read of a page that
// is gone ends the run as a read error of the input instead of a crash.
void catch_input_gone(bool on) {
    struct sigaction action {};
    action.sa_handler = on ? end_on_input_gone : SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
}

// Ends the run when the input is no longer what the buffer was made from:
// a mapped file that shrank or that another program wrote meanwhile. Its
// bytes that the parse or the writer read may be old ones, new ones or (for
// those gone) zeros, so what was made of them is not the file's: the run
// says so and fails, whatever it wrote.
void check_input() {
    switch (check_buffer_input(run.data)) {
    case BUFFER_INPUT_SOUND:
        return;
    case BUFFER_INPUT_GONE:
        fputs(input_gone_line, stderr);
        finish(1);
    case BUFFER_INPUT_CHANGED:
        fprintf(stderr, "%s: changed while it was converted\n", input_label());
        finish(1);
    }
}

void make_input_gone_line() {
    const char *reason = strerror(EIO);
    size_t length = strlen(input_label()) + strlen(reason) + 3;
    input_gone_line = static_cast<char *>(malloc(length + 1));
    if (input_gone_line == nullptr) input_error(ENOMEM);
    snprintf(input_gone_line, length + 1, "%s: %s\n", input_label(), reason);
    input_gone_length = length;
}

// Reads the whole input, unaltered, into the run's buffer. On POSIX systems
// streams make no difference between text and binary, so standard input
// needs no switching.
void read_input() {
    if (run.input_name[0] != '\0') {
        struct stat info;
        if (stat(run.input_name, &info) != 0) {
            input_error(errno);
        }
        run.input = fopen(run.input_name, "rb");
        if (run.input == nullptr) {
            input_error(errno);
        }
    } else {
        run.input = stdin;
    }
    run.data = new_buffer();
    if (run.data == nullptr) {
        input_error(ENOMEM);
    }
    make_input_gone_line();
    catch_input_gone(true);
    errno = 0;
    if (read_buffer_from_file(run.data, run.input) != STATUS_OK) {
        input_error(errno);  // a read error, no memory for the data, or too much of it
    }
    if (run.input != stdin) {
        FILE *input = run.input;
        run.input = nullptr;
        if (fclose(input) != 0) {
            input_error(errno);
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    // Large blocks (the input, the texts, long lists) are mapped on their
    // own, so that growing them never copies them; without a fixed threshold
    // the C library raises it as blocks are released and then grows large
    // blocks by copying, with both copies in memory at once.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(MAPPED_BLOCK_THRESHOLD));
    set_text(&run.type_name, "HTML3");
    set_text(&run.output_name, "");
    set_text(&run.input_name, "");
    verbosity = 2;
    output_formats = new_list(sizeof(output_format));
    if (output_formats == nullptr || register_output_formats(output_formats) != STATUS_OK) {
        perror("tavdoc");
        finish(1);
    }
    read_options(argc, argv);
    read_input();

    // The parse builds what the writer of the type reads. A type that only
    // the image library knows is looked up after the parse, as before, so
    // that a file that fails to parse costs no loading of that library.
    char *type_name = strdup(run.type_name);
    if (type_name == nullptr) {
        perror("tavdoc");
        finish(1);
    }
    uppercase_string(type_name);
    const output_format *text_format = find_output_format(output_formats, type_name);
    free(type_name);
    const parse_needs needs = text_format != nullptr ? text_format->needs : parse_needs{};
    bool parsed =
        parse_psion_file_for(run.data, needs, &run.parsed) == STATUS_OK && run.parsed->type != 0;
    // A text writer's model leaves the paragraphs' texts in the input, which
    // the writer reads again (through the buffer's window, which reads a
    // mapped file without faulting its pages in): the input stays until the
    // end, and is checked once the writer is done.
    check_input();
    if (!parsed) {
        fputs("Parse error\n", stderr);
        finish(1);
    }
    if (run.output_name[0] == '\0') {
        set_text(&run.output_name, STANDARD_OUTPUT_NAME);
    }
    uppercase_string(run.type_name);
    const output_format *format = look_up_output_format(output_formats, run.type_name);
    if (format == nullptr) {
        fprintf(stderr, "Unknown output type: `%s'\n", run.type_name);
        finish(1);
    }
    if (format->writer(run.output_name, run.parsed, run.type_name) != 0) {
        fprintf(stderr, "Output format `%s' not permitted for this file type\n", run.type_name);
        finish(1);
    }
    check_input();
    catch_input_gone(false);
    finish(0);
}
