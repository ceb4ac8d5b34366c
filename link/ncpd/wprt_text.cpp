// The text of a WPRT page stream (wprt_text.h). A page is a 13-byte header
// (type, length N = 8 + content, width, height) and N - 8 bytes of drawing
// records; only the text records (0x27 text at a point, 0x28 text in a box)
// give text, placed by their baseline (y plus the current font's baseline
// offset) and x. Items whose baselines lie within half a font height are one
// line; within a line an item goes to its column at 10 characters an inch
// from the page's left edge (the first clip rectangle's, else the leftmost
// item's), with at least one blank after an item that ends clearly before
// it; the vertical space between lines is kept as empty lines of 1.2 font
// heights. A record this reader does not know ends its page's records: its
// size cannot be known.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "wprt_text.h"

namespace {

constexpr int32_t TWIPS_PER_COLUMN = 144;  // 10 characters an inch
constexpr int32_t MOST_COLUMN = 1000;
constexpr int64_t MOST_EMPTY_LINES = 100;
constexpr size_t PAGE_HEADER = 13;

struct text_item {
    int64_t baseline;
    int64_t x;
    int32_t height;
    std::string text;
};

// A cursor over one page's records; every read checked against the page.
struct page_reader {
    const std::string &bytes;
    size_t at;
    size_t end;
    bool failed = false;
    bool has(size_t count) const { return !failed && end - at >= count; }
    uint32_t u8() {
        if (!has(1)) {
            failed = true;
            return 0;
        }
        return static_cast<uint8_t>(bytes[at++]);
    }
    uint32_t u16() {
        uint32_t low = u8();
        return low | (u8() << 8);
    }
    uint32_t u32() {
        uint32_t low = u16();
        return low | (u16() << 16);
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    void skip(size_t count) {
        if (!has(count)) {
            failed = true;
            return;
        }
        at += count;
    }
    // A length prefix: one byte (bit 0 clear: length = byte >> 2) or two (length = u16 >> 3).
    size_t counted() {
        uint32_t first = u8();
        if ((first & 1) == 0) {
            return first >> 2;
        }
        uint32_t second = u8();
        return ((first | (second << 8)) >> 3);
    }
    std::string take(size_t count) {
        if (!has(count)) {
            failed = true;
            return "";
        }
        std::string part = bytes.substr(at, count);
        at += count;
        return part;
    }
};

// The items of one page's records.
void read_page(page_reader &page, std::vector<text_item> *items, int64_t *left, bool *left_known) {
    int32_t height = 200;
    int32_t offset = 0;
    while (page.has(1)) {
        uint32_t op = page.u8();
        switch (op) {
        case 0x00: page.skip(4); break;
        case 0x01: return;
        case 0x03: case 0x09: case 0x0a: case 0x0e: case 0x11: page.skip(1); break;
        case 0x04: {
            int32_t clip_left = page.i32();
            page.skip(12);
            if (!*left_known && !page.failed) {
                *left = clip_left;
                *left_known = true;
            }
            break;
        }
        case 0x05: case 0x08: break;
        case 0x06: page.skip(5); break;
        case 0x07: {
            size_t length = page.counted();
            page.skip(length);
            page.skip(3);  // screen font, base size
            page.skip(4);  // style
            int32_t font_height = page.i32();
            offset = page.i32();
            height = font_height > 0 && font_height < 100000 ? font_height : 200;
            break;
        }
        case 0x0b: case 0x0c: case 0x0f: case 0x17: case 0x1b: page.skip(8); break;
        case 0x0d: case 0x10: page.skip(3); break;
        case 0x19: case 0x1f: case 0x20: page.skip(16); break;
        case 0x23: {
            uint32_t points = page.u32();
            if (points > (page.end - page.at) / 8) {
                return;
            }
            page.skip(static_cast<size_t>(points) * 8 + 1);
            break;
        }
        case 0x25: case 0x26: {
            page.skip(16);
            size_t blob_start = page.at;
            uint32_t blob = page.u32();
            if (page.failed || blob < 4 || blob - 4 > page.end - page.at) {
                return;
            }
            page.at = blob_start + blob;
            if (op == 0x26) {
                page.skip(16);
            }
            break;
        }
        case 0x27: {
            size_t length = page.counted();
            std::string text = page.take(length);
            int32_t x = page.i32();
            int32_t y = page.i32();
            if (!page.failed) {
                items->push_back({static_cast<int64_t>(y) + offset, x, height, text});
            }
            break;
        }
        case 0x28: {
            size_t length = page.counted();
            std::string text = page.take(length);
            int32_t box_left = page.i32();
            int32_t top = page.i32();
            int32_t right = page.i32();
            int32_t bottom = page.i32();
            page.skip(4);  // the baseline field, which text printers place by the box
            uint32_t align = page.u8();
            int32_t margin = page.i32();
            if (page.failed) {
                return;
            }
            int64_t width = static_cast<int64_t>(text.size()) * TWIPS_PER_COLUMN;
            int64_t x = align == 1   ? (static_cast<int64_t>(box_left) + right - width) / 2
                        : align == 2 ? static_cast<int64_t>(right) - margin - width
                                     : static_cast<int64_t>(box_left) + margin;
            int64_t baseline = static_cast<int64_t>(bottom) - (static_cast<int64_t>(bottom) - top) / 4 + offset;
            items->push_back({baseline, x, height, text});
            break;
        }
        default:
            return;  // unknown: its size cannot be known
        }
        if (page.failed) {
            return;
        }
    }
}

// The page's items as lines of text, each ended by CR LF.
std::string page_text(std::vector<text_item> &items, int64_t left, bool left_known) {
    std::stable_sort(items.begin(), items.end(), [](const text_item &a, const text_item &b) {
        return a.baseline != b.baseline ? a.baseline < b.baseline : a.x < b.x;
    });
    if (!left_known && !items.empty()) {
        left = std::min_element(items.begin(), items.end(), [](const text_item &a, const text_item &b) {
                   return a.x < b.x;
               })->x;
    }
    std::string text;
    size_t index = 0;
    int64_t last_baseline = 0;
    while (index < items.size()) {
        int64_t line_baseline = items[index].baseline;
        // The vertical space before the line, as empty lines of 1.2 font heights.
        if (index > 0) {
            int64_t step = items[index].height * 6 / 5;
            int64_t empty = step > 0 ? (line_baseline - last_baseline + step / 2) / step - 1 : 0;
            for (int64_t line = 0; line < empty && line < MOST_EMPTY_LINES; line++) {
                text += "\r\n";
            }
        }
        last_baseline = line_baseline;
        size_t end = index;
        while (end < items.size() && items[end].baseline - line_baseline < items[index].height / 2 + 1) {
            end++;
        }
        std::sort(items.begin() + static_cast<long>(index), items.begin() + static_cast<long>(end),
                  [](const text_item &a, const text_item &b) { return a.x < b.x; });
        std::string line;
        int64_t estimated_end = INT64_MIN;
        for (size_t at = index; at < end; at++) {
            const text_item &item = items[at];
            int64_t column = (item.x - left) / TWIPS_PER_COLUMN;
            column = column < 0 ? 0 : column > MOST_COLUMN ? MOST_COLUMN : column;
            if (static_cast<int64_t>(line.size()) < column) {
                line.append(static_cast<size_t>(column) - line.size(), ' ');
            } else if (!line.empty() && estimated_end != INT64_MIN && item.x >= estimated_end + item.height / 2) {
                line += ' ';  // a tab stop after text that ran past its column
            }
            line += item.text;
            estimated_end = item.x + static_cast<int64_t>(item.text.size()) * item.height / 2;
        }
        text += line + "\r\n";
        index = end;
    }
    return text;
}

}  // namespace

std::string wprt_job_text(const std::string &stream) {
    std::string text;
    size_t at = 0;
    while (stream.size() - at >= PAGE_HEADER && text.size() < WPRT_TEXT_LIMIT) {
        page_reader header{stream, at + 1, stream.size()};
        uint32_t length = header.u32();
        if (length < 8) {
            break;
        }
        size_t content = length - 8;
        size_t start = at + PAGE_HEADER;
        size_t end = stream.size() - start < content ? stream.size() : start + content;
        page_reader page{stream, start, end};
        std::vector<text_item> items;
        int64_t left = 0;
        bool left_known = false;
        read_page(page, &items, &left, &left_known);
        text += page_text(items, left, left_known) + "\f";
        at = end;
    }
    if (text.size() > WPRT_TEXT_LIMIT) {
        text.resize(WPRT_TEXT_LIMIT);
    }
    return text;
}
