// Texts between the code pages of the link: the PC's and the handheld's for
// the programs (in place), and the handheld's and UTF-8 for the emulated
// handheld's own store (file names on the PC's disk, its info file).
#include <cstring>
#include <mutex>
#include <string>

#include "code_page.h"
#include "link_internal.h"

namespace {

struct converter_cache {
    std::string to;
    std::string from;
    iconv_t converter = reinterpret_cast<iconv_t>(-1);
    bool tried = false;
};

std::mutex text_lock;
converter_cache pc_to_psion;
converter_cache psion_to_pc;
converter_cache psion_to_host;
converter_cache host_to_psion;

// The converter for the pair, opened again when a name changed; -1 when unknown.
iconv_t converter_for(converter_cache &cache, const char *to, const char *from) {
    if (!cache.tried || cache.to != to || cache.from != from) {
        if (cache.converter != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(cache.converter);
        }
        cache.to = to;
        cache.from = from;
        cache.converter = open_code_page_converter(to, from);
        cache.tried = true;
    }
    return cache.converter;
}

bool is_utf8(const char *code_page) {
    return strcmp(glibc_code_page_name(code_page), "UTF-8") == 0 ||
           strcmp(glibc_code_page_name(code_page), "UTF8") == 0;
}

// Converts text with the converter into a string; unknown converters copy.
// *exact (when given) becomes false when a character could not be converted.
std::string convert_string(iconv_t converter, const char *text, size_t length, bool *exact = nullptr) {
    if (exact != nullptr) {
        *exact = true;
    }
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::string(text, length);
    }
    std::string out(length * 4 + 16, '\0');
    size_t written = convert_text(converter, text, length, out.data(), out.size(), exact);
    out.resize(written);
    return out;
}

// Puts converted into text (capacity bytes), cut before a partial character
// when the target is UTF-8; false when it had to be cut.
bool store_in_place(char *text, size_t capacity, const std::string &converted, bool target_utf8) {
    size_t length = converted.size();
    bool whole = length < capacity;
    if (length >= capacity) {
        length = capacity - 1;
        if (target_utf8) {
            while (length > 0 && (static_cast<unsigned char>(converted[length]) & 0xC0) == 0x80) {
                length--;
            }
        }
    }
    memcpy(text, converted.data(), length);
    text[length] = '\0';
    return whole;
}

// Converts text in place with cache's converter. The result counts as exact
// only when it holds no zero byte and converting it back (with back's
// converter) gives the text again: a name that came out different would
// name another file.
int convert_in_place(converter_cache &cache, converter_cache &back, const char *to, const char *from, char *text,
                     size_t capacity) {
    if (text == nullptr || capacity == 0) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(text_lock);
    iconv_t converter = converter_for(cache, to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return LINK_ERROR_NO_LOCALE_TABLES;
    }
    size_t length = strnlen(text, capacity - 1);
    std::string original(text, length);
    bool exact = true;
    std::string converted = convert_string(converter, text, length, &exact);
    if (exact) {
        bool back_exact = true;
        std::string again =
            convert_string(converter_for(back, from, to), converted.data(), converted.size(), &back_exact);
        exact = back_exact && again == original && converted.find('\0') == std::string::npos;
    }
    bool whole = store_in_place(text, capacity, converted, is_utf8(to));
    return exact && whole ? 0 : LINK_ERROR_NOT_CONVERTED;
}

}  // namespace

int link_convert_to_psion(char *text, size_t capacity) {
    return convert_in_place(pc_to_psion, psion_to_pc, link_psion_code_page, link_pc_code_page, text, capacity);
}

int link_convert_from_psion(char *text, size_t capacity) {
    return convert_in_place(psion_to_pc, pc_to_psion, link_pc_code_page, link_psion_code_page, text, capacity);
}

std::string psion_to_utf8(const char *text) {
    std::lock_guard<std::mutex> guard(text_lock);
    return convert_string(converter_for(psion_to_host, "UTF-8", link_psion_code_page), text, strlen(text));
}

std::string utf8_to_psion(const std::string &text) {
    std::lock_guard<std::mutex> guard(text_lock);
    return convert_string(converter_for(host_to_psion, link_psion_code_page, "UTF-8"), text.data(), text.size());
}

void copy_text(char *buffer, size_t size, const std::string &text) {
    if (size == 0) {
        return;
    }
    size_t length = text.size() < size - 1 ? text.size() : size - 1;
    memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}
