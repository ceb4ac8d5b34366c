// The print job thread: reads the handheld's print data in chunks of up to 32
// bytes and writes each job to the printer port, which is opened at a job's
// first data and closed after the job time-out of silence. GENERAL jobs are
// converted from the handheld's code page to the PC's on the way.
#include <cstdlib>
#include <cstring>

#include "code_page.h"
#include "console_io.h"
#include "os_errors.h"
#include "sorted_tables.h"
#include "spooler.h"
#include "threads.h"
#include "window_title.h"

namespace {

constexpr uint32_t CHUNK_SIZE = 32;
// The most bytes of one character that a chunk may end inside of.
constexpr size_t MAX_UNFINISHED = 8;
// A converted chunk, with the unfinished character before it, needs up to four
// bytes per byte (UTF-8), and a little more.
constexpr size_t CONVERSION_ROOM = (CHUNK_SIZE + MAX_UNFINISHED) * 4 + 4;

// In the byte order of the names (checked when the program is compiled),
// for the look-up by bisection.
constexpr printer_type_entry printer_types[] = {
    {"EPSON", copy_job_epson},
    {"GENERAL", copy_job_general},
    {"PCL", copy_job_pcl},
};

constexpr bool printer_types_in_order() {
    for (size_t i = 1; i < sizeof printer_types / sizeof printer_types[0]; ++i)
        if (compare_bytes(printer_types[i - 1].name, printer_types[i].name) >= 0)
            return false;
    return true;
}
static_assert(printer_types_in_order(), "the printer types must be written in the byte order of their names");
const printer_type_entry default_printer_type = {"GENERAL", copy_job_general};

char chunk[CHUNK_SIZE + 1];
char conversion[CONVERSION_ROOM];
long job_number = 0;
thread_record *job_thread = nullptr;

int compare_printer_types(const void *a, const void *b) {
    return strcmp(static_cast<const printer_type_entry *>(a)->name, static_cast<const printer_type_entry *>(b)->name);
}

const printer_type_entry *find_printer_type(const char *name) {
    printer_type_entry key{};
    snprintf(key.name, sizeof key.name, "%s", name);
    const void *found = bsearch(&key, printer_types, sizeof printer_types / sizeof printer_types[0],
                                sizeof printer_types[0], compare_printer_types);
    return found != nullptr ? static_cast<const printer_type_entry *>(found) : &default_printer_type;
}

// Waits out what is left of one read attempt, so that a read that fails or
// ends at once does not make the thread spin.
void wait_rest_of_attempt(uint64_t started, uint32_t attempt_ms) {
    uint64_t elapsed = monotonic_ms() - started;
    if (elapsed < attempt_ms) {
        sleep_ms(static_cast<uint32_t>(attempt_ms - elapsed));
    }
}

// Writes all the bytes, going on after a write that took only part of them.
int write_to_port(device_handle port, const char *bytes, size_t length) {
    while (length > 0) {
        uint32_t written = 0;
        int result = device_write(port, bytes, static_cast<uint32_t>(length), &written);
        if (result != 0) {
            return result;
        }
        if (written == 0) {
            return OS_ERROR_WRITE_FAULT;
        }
        bytes += written;
        length -= written;
    }
    return 0;
}

// The first bytes of a character that the last chunk of a job ended inside
// of; they are converted in front of the next chunk.
struct unfinished_character {
    char bytes[MAX_UNFINISHED];
    size_t length = 0;
};

// Converts text behind the held unfinished character and writes it. When
// more text may follow, a character cut off at its end is held for it;
// otherwise it is converted as it stands (into "?").
int write_converted(device_handle port, const char *text, size_t length, bool more_may_follow,
                    unfinished_character *held) {
    char joined[MAX_UNFINISHED + CHUNK_SIZE];
    memcpy(joined, held->bytes, held->length);
    memcpy(joined + held->length, text, length);
    size_t total = held->length + length;
    size_t left_over = 0;
    size_t converted = convert_code_page(joined, total, conversion, sizeof conversion,
                                         more_may_follow ? &left_over : nullptr);
    if (left_over > sizeof held->bytes) {
        converted = convert_code_page(joined, total, conversion, sizeof conversion, nullptr);
        left_over = 0;
    }
    memcpy(held->bytes, joined + total - left_over, left_over);
    held->length = left_over;
    return write_to_port(port, conversion, converted);
}

// One job: GENERAL converts when the two code pages differ.
int copy_job(device_handle print_handle, bool general) {
    bool code_pages_differ = general && strcmp(link_pc_code_page, link_psion_code_page) != 0;
    device_handle port = 0;
    bool started = false;
    unfinished_character held;
    int result;
    for (;;) {
        uint32_t length = CHUNK_SIZE;
        result = read_print_data(print_handle, chunk, &length);
        if (result != 0) {
            break;
        }
        chunk[length] = '\0';
        if (!started) {
            started = true;
            result = start_print_job(&port);
            if (result != 0) {
                break;
            }
        }
        if (code_pages_differ) {
            // The text before the first zero byte is converted; the rest is
            // written as it came. A character may go on in the next chunk
            // only when no zero byte comes between.
            size_t text_length = strlen(chunk);
            result = write_converted(port, chunk, text_length, text_length == length, &held);
            if (result == 0) {
                result = write_to_port(port, chunk + text_length, length - text_length);
            }
        } else {
            result = write_to_port(port, chunk, length);
        }
        if (result != 0) {
            break;
        }
    }
    if (result == ERROR_TIMEOUT && held.length > 0) {
        // The job ended inside a character.
        int written = write_converted(port, "", 0, false, &held);
        result = written != 0 ? written : result;
    }
    if (started) {
        end_print_job(port);
    }
    return result == ERROR_TIMEOUT ? 0 : result;
}

}  // namespace

int start_job_thread(void) {
    create_event_semaphore(&job_error_event, 0);
    create_event_semaphore(&stop_request_event, 0);
    reset_event_semaphore(job_error_event, nullptr);
    reset_event_semaphore(stop_request_event, nullptr);
    // Stack size 0: the system's normal stack (iconv and the console need more than a few pages).
    return create_thread(&job_thread, run_job_thread, static_cast<uintptr_t>(link_print_handle), 0);
}

int wait_for_job_thread(uint32_t timeout_ms) {
    if (job_thread == nullptr) {
        return 0;
    }
    int result = wait_thread(job_thread, timeout_ms);
    if (result == 0) {
        job_thread = nullptr;
    }
    return result;
}

void run_job_thread(uintptr_t print_handle) {
    sleep_ms(500);
    int result;
    uint32_t stop_posts;
    do {
        stop_posts = 0;
        query_event_semaphore(stop_request_event, &stop_posts);
        console_clear_status_line();
        console_puts("Waiting...\r");
        const printer_type_entry *entry = find_printer_type(printer_type);
        result = entry->copier(static_cast<device_handle>(print_handle));
    } while (result == 0 && stop_posts == 0);
    if (result != 0) {
        job_error = result;
        post_event_semaphore(job_error_event);
    }
}

int copy_job_general(device_handle print_handle) {
    return copy_job(print_handle, true);
}

int copy_job_epson(device_handle print_handle) {
    return copy_job(print_handle, false);
}

int copy_job_pcl(device_handle print_handle) {
    return copy_job(print_handle, false);
}

int read_print_data(device_handle print_handle, char *buffer, uint32_t *length) {
    if (*length == 0) {
        return ERROR_TIMEOUT;
    }
    uint32_t attempt_ms = 100u * static_cast<uint32_t>(link_read_timeout_unit) + 100u;
    uint32_t attempts = print_data_read_attempts(job_timeout_ms, link_read_timeout_unit);
    for (uint32_t attempt = 0; attempt < attempts; attempt++) {
        uint64_t started = monotonic_ms();
        uint32_t received = 0;
        int result = device_read(print_handle, buffer, *length, &received);
        if (result != 0) {
            wait_rest_of_attempt(started, attempt_ms);
            return ERROR_TIMEOUT;
        }
        if (received > 0) {
            *length = received;
            return 0;
        }
        wait_rest_of_attempt(started, attempt_ms);
    }
    return ERROR_TIMEOUT;
}

uint32_t print_data_read_attempts(uint32_t timeout_ms, int32_t read_timeout_unit) {
    return timeout_ms / (100u * static_cast<uint32_t>(read_timeout_unit) + 100u) + 1;
}

size_t convert_code_page(const char *text, size_t length, char *output, size_t room, size_t *unfinished) {
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        if (unfinished != nullptr) {
            *unfinished = 0;
        }
        size_t kept = length < room ? length : room;
        memcpy(output, text, kept);
        return kept;
    }
    return convert_text_part(converter, text, length, output, room, unfinished);
}

int start_print_job(device_handle *port) {
    set_window_title("Tavrix (printing...)");
    int result = device_open(printer_port, DEVICE_OPEN_WRITE | DEVICE_OPEN_EXISTING_ONLY | DEVICE_OPEN_APPEND, port);
    job_number++;
    console_printf("Start job #%ld\r", job_number);
    return result;
}

void end_print_job(device_handle port) {
    if (port != 0) {
        device_close(port);
    }
    console_clear_status_line();
    console_printf("End of job #%ld\r", job_number);
    set_window_title("Tavrix (ready)");
}
