// The link library's variables, its version and the stop semaphore, which
// every backend shares, and the code-page check of a link's start.
#include <cstring>
#include <mutex>
#include <string>

#include "code_page.h"
#include "link_internal.h"
#include "os_errors.h"
#include "printable_text.h"

char link_port_name[LINK_PORT_NAME_SIZE] = "COM1";
int32_t link_baud_rate = 115200;
char link_psion_code_page[32] = "IBM-1252";
const char *link_pc_code_page = locale_code_page();
int32_t link_machine_family = MACHINE_FAMILY_SERIES_5;
dir_entry *link_dir_list = nullptr;
int32_t link_dir_count = 0;
const char *link_all_files_pattern = "*.*";
const char *link_drive_list_path = "::";
link_channel link_channels[3] = {};
int32_t link_file_channel = 0;
int32_t link_rpc_channel = 1;
int32_t link_print_channel = 2;
event_semaphore *link_stop_event = nullptr;
device_handle link_print_handle = 0;
int32_t link_read_timeout_unit = 0;

namespace {

std::once_flag stop_event_once;
std::mutex failure_lock;
std::string failure_text;

}  // namespace

void set_link_failure(const std::string &text) {
    std::lock_guard<std::mutex> guard(failure_lock);
    failure_text = text;
}

const char *link_failure_text(void) {
    static thread_local std::string copy;
    std::lock_guard<std::mutex> guard(failure_lock);
    copy = failure_text;
    return copy.c_str();
}

void create_link_stop_event(void) {
    std::call_once(stop_event_once, [] { create_event_semaphore(&link_stop_event, 0); });
}

int check_link_code_pages(void) {
    iconv_t to_psion = open_code_page_converter(link_psion_code_page, link_pc_code_page);
    if (to_psion == reinterpret_cast<iconv_t>(-1)) {
        return LINK_ERROR_NO_LOCALE_TABLES;
    }
    // Names and texts travel as zero-ended byte strings: a code page whose
    // text can hold a zero byte (UTF-16, UCS-4 and the like) would cut every
    // one of them short, so that all names became one.
    const char sample[] = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
    char converted[sizeof sample * 8];
    size_t written = convert_text(to_psion, sample, sizeof sample - 1, converted, sizeof converted);
    iconv_close(to_psion);
    if (memchr(converted, '\0', written) != nullptr) {
        set_link_failure("Code page " + printable_text(link_psion_code_page) +
                         " cannot be used: its text can hold a zero byte. Set TAVCP to a code page of single or "
                         "multibyte characters, such as IBM-850 or IBM-1252.");
        return OS_ERROR_INVALID_PARAMETER;
    }
    return 0;
}

int report_psion_error(link_call_channel channel, int32_t error) {
    int32_t index = channel == CALL_ON_RPC ? link_rpc_channel : channel == CALL_ON_PRINT ? link_print_channel
                                                                                         : link_file_channel;
    if (index >= 0 && index < 3) {
        link_channels[index].last_error = error;
    }
    return LINK_ERROR_PSION;
}

int link_check_version(const char *expected) {
    create_link_stop_event();
    if (expected == nullptr || strcmp(expected, LINK_LIBRARY_IDENTIFICATION) != 0) {
        return 0;
    }
    return reported_version() == 0x0133 ? 1 : 0;
}

int link_get_version(void) {
    return reported_version();
}
