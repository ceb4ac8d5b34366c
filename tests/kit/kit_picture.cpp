// Pictures of the test kit: pixel rows packed from values, run-length
// coding, Paint Data Sections and the MBM, Clipart and Sketch files around
// them, written from the format tables.
#include "kit_picture.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace kit {

namespace {

// Valid only for depths that divide 8; for 2 bits it gives 4 pixels a byte.
uint32_t pixels_per_byte(uint32_t bits) {
    return 8 / bits;
}

// Whole-byte pixels take width times their byte count; smaller ones round up to a whole byte, so
// 11 pixels of 4 bits need 6 bytes.
uint32_t row_bytes(const picture_plan &plan) {
    uint32_t p = bytes_per_pixel(plan.bits);
    if (p != 0) return plan.width * p;
    uint32_t k = pixels_per_byte(plan.bits);
    return (plan.width + k - 1) / k;
}

// A plan of the size and depth, without values yet.
picture_plan plan_of(uint32_t width, uint32_t height, uint32_t bits, bool rle) {
    picture_plan plan;
    plan.width = width;
    plan.height = height;
    plan.bits = bits;
    plan.rle = rle;
    return plan;
}

// Files of the kit made on demand by name: the whole list, or one alone
// (an instrumented test program takes seconds to make them all).
using file_maker = std::pair<const char *, std::function<bytes()>>;

// Calls each maker once, in list order.
std::vector<std::pair<std::string, bytes>> made_all(const std::vector<file_maker> &makers) {
    std::vector<std::pair<std::string, bytes>> files;
    for (const auto &[name, make] : makers) files.emplace_back(name, make());
    return files;
}

// Makes the first file whose name matches, and throws out_of_range if none does.
bytes made_one(const std::vector<file_maker> &makers, const std::string &name) {
    for (const auto &[made, make] : makers) {
        if (name == made) return make();
    }
    throw std::out_of_range("no kit picture file " + name);
}

}  // namespace

// Scales a value by the highest level of the depth: at 4 bits, 15 gives 1.0 and 5 gives a third.
float grey_of(uint32_t value, uint32_t bits) {
    return static_cast<float>(value) / static_cast<float>((1u << bits) - 1);
}

// The left half of each row repeats one value, and the right half changes at every pixel. At width
// 6, 2 bits and row 1, the left three pixels are 3 and the right three are 0, 1 and 2.
picture_plan grey_pattern(uint32_t width, uint32_t height, uint32_t bits, bool rle) {
    picture_plan plan = plan_of(width, height, bits, rle);
    uint32_t levels = 1u << bits;
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            // Runs of equal values beside changing ones, so that both run kinds occur.
            uint32_t value = x < width / 2 ? (y * 7) % levels : (x + y) % levels;
            plan.values.push_back(static_cast<uint8_t>(value));
        }
    }
    return plan;
}

// Each row is zero-filled to the larger of line_length and the minimum row length, so padding
// bytes stay zero and a line_length that is too short is ignored. Values past the end of the list
// count as 0.
bytes pixel_rows(const picture_plan &plan) {
    uint32_t p = bytes_per_pixel(plan.bits);
    uint32_t k = p != 0 ? 1 : pixels_per_byte(plan.bits);
    uint32_t line = std::max(plan.line_length, row_bytes(plan));
    bytes rows;
    for (uint32_t y = 0; y < plan.height; y++) {
        bytes row(line, 0);
        for (uint32_t x = 0; x < plan.width; x++) {
            size_t i = static_cast<size_t>(y) * plan.width + x;
            uint32_t value = i < plan.values.size() ? plan.values[i] : 0;
            if (p != 0) {
                // A pixel of 2 to 4 bytes, low byte first.
                for (uint32_t b = 0; b < p; b++) {
                    row[x * p + b] = static_cast<uint8_t>(value >> (8 * b));
                }
                continue;
            }
            // Smaller pixels fill each byte from the low bits up: at 4 bits, pixel 0 takes the low
            // nibble and pixel 1 the high.
            row[x / k] |= static_cast<uint8_t>(value << ((x % k) * plan.bits));
        }
        rows.insert(rows.end(), row.begin(), row.end());
    }
    return rows;
}

// Writes a repeat of 2 to 128 equal bytes as the count less one and then the byte, and a literal
// of 1 to 128 bytes as 256 less the count and then the bytes. A literal stops before a pair of
// equal bytes so that the pair opens a repeat. A A A B C gives 02 A FE B C.
bytes run_length(const bytes &data) {
    bytes coded;
    size_t i = 0;
    while (i < data.size()) {
        size_t same = 1;
        while (i + same < data.size() && same < 128 && data[i + same] == data[i]) same++;
        if (same >= 2) {
            coded.push_back(static_cast<uint8_t>(same - 1));
            coded.push_back(data[i]);
            i += same;
            continue;
        }
        size_t literal = 1;  // up to the next pair of equal bytes
        while (i + literal < data.size() && literal < 128 &&
               !(i + literal + 1 < data.size() && data[i + literal] == data[i + literal + 1])) {
            literal++;
        }
        coded.push_back(static_cast<uint8_t>(256 - literal));
        coded.insert(coded.end(), data.begin() + static_cast<long>(i),
                     data.begin() + static_cast<long>(i + literal));
        i += literal;
    }
    return coded;
}

// Data given in the plan is written as it is; otherwise the rows are packed and, if run-length
// coded, coded by the plain byte scheme or by pixel_runs. Every header field can be overridden,
// and the size defaults to the data offset plus the data length.
bytes paint_data_section(const picture_plan &plan, bool clipart) {
    bytes data = plan.data;
    const uint32_t scheme = run_scheme(plan.bits, plan.colour);
    if (data.empty()) {
        data = pixel_rows(plan);
        if (plan.rle) data = scheme == 1 ? run_length(data) : pixel_runs(data, scheme);
    }
    uint32_t d = plan.data_offset.value_or(0x28);
    writer w;
    w.u32(plan.size.value_or(d + static_cast<uint32_t>(data.size())));
    w.u32(d);
    w.u32(plan.width).u32(plan.height);
    w.length(plan.real_width).length(plan.real_height);
    w.u32(plan.stored_bits.value_or(plan.bits));
    w.u32(plan.colour).u32(0);
    w.u32(plan.compression.value_or(plan.rle ? scheme : 0));
    if (clipart) w.u32(0xFFFFFFFF).u32(0x44);
    uint32_t start = d + (clipart ? 8 : 0);  // a larger D leaves a gap before the data
    while (w.position() < start) w.u8(0);
    w.raw(data);
    return w.data;
}

// Lists every picture once, in order.
bytes mbm_file(const std::vector<picture_plan> &pictures) {
    std::vector<int> entries;
    for (size_t i = 0; i < pictures.size(); i++) entries.push_back(static_cast<int>(i));
    return mbm_file(pictures, entries);
}

// Pictures are written one after another behind the header, and the jumptable at the end lists the
// pictures named by entries. Entries may repeat or leave out pictures, as the repeated files do.
bytes mbm_file(const std::vector<picture_plan> &pictures, const std::vector<int> &entries) {
    writer w;
    w.raw(header(uid_document, uid_mbm, 0));
    w.offset_of("jumptable");
    for (size_t i = 0; i < pictures.size(); i++) {
        w.label("picture " + std::to_string(i));
        w.raw(paint_data_section(pictures[i]));
    }
    w.label("jumptable");
    w.u32(static_cast<uint32_t>(entries.size()));
    for (int entry : entries) w.offset_of("picture " + std::to_string(entry));
    return w.finish();
}

bytes clipart_file(const std::vector<picture_plan> &pictures) {
    std::vector<bytes> sections;
    for (const picture_plan &plan : pictures) {
        writer s;
        // Each clipart section is a section number, four fixed words and a paint data section with
        // the two clipart words.
        s.u32(section_clipart).u32(2).u32(0).u32(0).u32(12);
        s.raw(paint_data_section(plan, true));
        sections.push_back(s.data);
    }
    // The jumptable stands at offset 4, so the sections follow it.
    writer t;
    t.u32(static_cast<uint32_t>(sections.size()));
    // Four bytes of file id, a count and one offset per section: with two sections the first
    // starts at 16.
    uint32_t at = 4 + 4 + 4 * static_cast<uint32_t>(sections.size());
    for (const bytes &s : sections) {
        t.u32(at);
        at += static_cast<uint32_t>(s.size());
    }
    bytes file = writer{}.u32(uid_clipart).data;
    file.insert(file.end(), t.data.begin(), t.data.end());
    for (const bytes &s : sections) file.insert(file.end(), s.begin(), s.end());
    return file;
}

// The application id section always comes first; the sketch section, when present, holds the form
// size and offsets, five zero words, the picture, the magnifications and the cuts. The listed
// entries follow.
bytes sketch_file(const sketch_plan &plan) {
    document d(uid_sketch);
    d.section(section_application_id).raw(application_id(uid_sketch, plan.application));
    if (plan.with_sketch_section) {
        writer &w = d.section(section_sketch);
        w.u16(plan.form_width).u16(plan.form_height).u16(plan.offset_x).u16(plan.offset_y);
        for (int i = 0; i < 5; i++) w.u16(0);
        w.raw(paint_data_section(plan.picture));
        w.u16(plan.hor_magnification).u16(plan.ver_magnification);
        for (uint32_t cut : plan.cuts) w.u32(cut);
    }
    for (const auto &[id, offset] : plan.entries) d.list(id, offset);
    return d.finish();
}

std::vector<std::pair<std::string, bytes>> picture_seed_files() {
    std::vector<picture_plan> depths;
    for (uint32_t bits = 1; bits <= 8; bits++) {
        // Depths 1 to 8 at width 5 plus the depth, run-length coded at even depths only.
        depths.push_back(grey_pattern(5 + bits, 3, bits, bits % 2 == 0));
    }
    // Every colour mode, plain and in its runs, rows padded as the handheld pads them.
    std::vector<picture_plan> colours;
    const uint32_t modes[][2] = {{4, 1},  {8, 1},  {12, 1}, {16, 1},
                                 {24, 1}, {32, 1}, {32, 2}, {32, 3}};
    for (const auto &[bits, colour] : modes) {
        for (bool rle : {false, true}) {
            colours.push_back(colour_pattern(7, 3, bits, colour, rle));
            // back() is the plan just pushed, so both the plain and the coded 24-bit pictures get
            // the longer rows.
            if (bits == 24) colours.back().line_length = 24;
        }
    }
    sketch_plan sketch;
    sketch.picture = grey_pattern(9, 4, 4, true);
    sketch.cuts[0] = 3;
    std::vector<std::pair<std::string, bytes>> seeds = {
        {"mbm-every-depth.mbm", mbm_file(depths)},
        {"mbm-every-colour-mode.mbm", mbm_file(colours)},
        {"mbm-repeated.mbm", mbm_file({grey_pattern(16, 4, 4, true)}, {0, 0, 0, 0})},
        {"mbm-one-rle.mbm", mbm_file({grey_pattern(40, 6, 8, true)})},
        {"clipart-two.clp", clipart_file({grey_pattern(6, 2, 2), grey_pattern(7, 3, 1, true)})},
        {"sketch.skt", sketch_file(sketch)},
    };
    return seeds;
}

picture_plan padded_picture(uint32_t run_bytes) {
    picture_plan plan;
    plan.rle = true;
    plan.values = {0x80};
    // Because data is given, paint_data_section writes these pairs unchanged. Read as repeats,
    // each pair stands for 128 copies of one byte. An odd run_bytes is rounded down, so 1024 gives
    // 512 pairs.
    for (uint32_t i = 0; i + 1 < run_bytes; i += 2) plan.data.insert(plan.data.end(), {0x7F, 0x80});
    return plan;
}

// Each picture is preceded by a byte that reads as a literal run over its own 40-byte header, and
// its size reaches the file's end, so each section overlaps every later header and the shared run
// bytes. With 2 pictures and 2 run bytes, end is 104 and the first header, at 21, states a size of
// 83.
bytes overlapping_mbm_file(uint32_t count, uint32_t run_bytes) {
    constexpr uint32_t header_length = 0x28;
    const uint32_t first = 20;  // behind the file header and the jumptable offset
    const uint32_t end = first + count * (1 + header_length) + run_bytes;
    writer w;
    w.raw(header(uid_document, uid_mbm, 0));
    w.offset_of("jumptable");
    for (uint32_t i = 0; i < count; i++) {
        w.u8(0x100 - header_length);  // a literal run over the header behind it
        uint32_t start = static_cast<uint32_t>(w.position());
        w.label("picture " + std::to_string(i));
        w.u32(end - start).u32(header_length).u32(1).u32(1).length(1.0).length(1.0);
        w.u32(8).u32(0).u32(0).u32(1);  // 8 bits, run-length coded
    }
    for (uint32_t i = 0; i + 1 < run_bytes; i += 2) w.u8(0x7F).u8(0x80);
    w.label("jumptable");
    w.u32(count);
    for (uint32_t i = 0; i < count; i++) w.offset_of("picture " + std::to_string(i));
    return w.finish();
}

namespace {

// The short list keeps test runs quick; the full list holds the larger files of each kind.
std::vector<file_maker> costly_makers(bool full) {
    auto repeated = [](const picture_plan &plan, uint32_t count) {
        return mbm_file({plan}, std::vector<int>(count, 0));
    };
    picture_plan dot = grey_pattern(1, 1, 8);
    auto distinct = [dot](uint32_t count) { return mbm_file(std::vector<picture_plan>(count, dot)); };
    auto large_then_tiny = [dot](uint32_t width, uint32_t height, uint32_t tiny) {
        picture_plan large = grey_pattern(width, height, 1, true);
        // All ones, so the coding turns the large picture into long repeats, listed once before
        // the tiny ones.
        large.values.assign(large.values.size(), 1);
        std::vector<int> entries(1 + tiny, 1);
        entries[0] = 0;
        return mbm_file({large, dot}, entries);
    };
    if (!full) {
        return {
            {"costly-repeated.mbm", [=] { return repeated(dot, 1000); }},
            {"costly-distinct.mbm", [=] { return distinct(300); }},
            {"costly-large-then-tiny.mbm", [=] { return large_then_tiny(256, 64, 20); }},
            {"costly-padding.mbm", [=] { return repeated(padded_picture(1024), 100); }},
            {"costly-overlapping.mbm", [] { return overlapping_mbm_file(40, 64); }},
        };
    }
    return {
        {"repeated-10000.mbm", [=] { return repeated(dot, 10000); }},
        {"repeated-30000.mbm", [=] { return repeated(dot, 30000); }},
        {"repeated-100000.mbm", [=] { return repeated(dot, 100000); }},
        {"distinct-5000.mbm", [=] { return distinct(5000); }},
        {"large-then-99-tiny.mbm", [=] { return large_then_tiny(1024, 512, 99); }},
        {"smaller-large-then-99-tiny.mbm", [=] { return large_then_tiny(1024, 384, 99); }},
        {"padding-64k-16384.mbm", [=] { return repeated(padded_picture(64 * 1024), 16384); }},
        {"padding-1m-1000.mbm", [=] { return repeated(padded_picture(1024 * 1024), 1000); }},
        {"overlapping-20000.mbm", [] { return overlapping_mbm_file(20000, 2); }},
        {"overlapping-1000-1m.mbm", [] { return overlapping_mbm_file(1000, 1024 * 1024); }},
    };
}

}  // namespace

std::vector<std::pair<std::string, bytes>> costly_picture_files(bool full) {
    return made_all(costly_makers(full));
}

// Looks only in the full list, so names from the short list throw out_of_range.
bytes costly_picture_file(const std::string &name) {
    return made_one(costly_makers(true), name);
}

picture_plan icon_picture(uint32_t index, uint32_t width, uint32_t height, uint32_t bits,
                          bool rle) {
    picture_plan plan = plan_of(width, height, bits, rle);
    // Rows padded to 32 bits, as the handheld stores them.
    plan.line_length = (row_bytes(plan) + 3) / 4 * 4;
    const uint32_t top = (1u << bits) - 1;
    const uint32_t shade = (index * 7 + 1) % (top + 1);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            bool frame = x == 0 || y == 0 || x + 1 == width || y + 1 == height;
            // A figure of blocks whose place and shade the index picks.
            bool figure = (x / 8 + y / 4 * (1 + index % 3) + index) % 3 == 0;
            // The frame is level 0, the figure takes the index's shade, and the rest is the top
            // level.
            plan.values.push_back(static_cast<uint8_t>(frame ? 0 : figure ? shade : top));
        }
    }
    return plan;
}

picture_plan line_drawing(uint32_t width, uint32_t height, uint32_t bits, bool rle) {
    picture_plan plan = plan_of(width, height, bits, rle);
    const uint8_t white = static_cast<uint8_t>((1u << bits) - 1);
    plan.values.assign(static_cast<size_t>(width) * height, white);
    // Ignores points outside the picture; 64-bit coordinates keep the diagonal products below from
    // overflowing.
    auto dot = [&](uint64_t x, uint64_t y) {
        if (x < width && y < height) plan.values[y * width + x] = 0;
    };
    // Diagonals, a frame and a grid of crossing lines every 61 pixels.
    const uint64_t longest = std::max(width, height);
    // Steps along the longer side, so each of its pixels gets one dot of each diagonal.
    for (uint64_t i = 0; i < longest; i++) {
        dot(i * width / longest, i * height / longest);
        dot(width - 1 - i * width / longest, i * height / longest);
    }
    for (uint32_t x = 0; x < width; x++) {
        for (uint32_t y = 0; y < height; y += 61) dot(x, y);
        dot(x, height - 1);
    }
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x += 61) dot(x, y);
        dot(width - 1, y);
    }
    return plan;
}

picture_plan colour_icon(uint32_t index, uint32_t width, uint32_t height, bool rle) {
    picture_plan plan = colour_pattern(width, height, 8, 1, rle);
    // Rows rounded up to four bytes, and each icon's values are moved by 37 times its index,
    // modulo 256.
    plan.line_length = (width + 3) / 4 * 4;
    for (uint32_t &value : plan.values) value = (value + index * 37) % 256;
    return plan;
}

picture_plan photo_picture(uint32_t width, uint32_t height) {
    picture_plan plan = colour_pattern(width, height, 24);
    // Rows rounded up to 12 bytes: width 7 needs 21 bytes and gets 24.
    plan.line_length = (3 * width + 11) / 12 * 12;
    uint32_t seed = 7;
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            // A fixed start makes the same noise every time. Red follows x, green y and blue the
            // diagonal, each plus a few bits of noise.
            seed = seed * 1103515245 + 12345;
            uint32_t noise = seed >> 16;
            uint32_t r = (x * 255 / width + (noise & 15)) & 255;
            uint32_t g = (y * 255 / height + (noise >> 4 & 15)) & 255;
            uint32_t b = ((x + y) * 127 / (width + height) + (noise >> 8 & 31)) & 255;
            plan.values[static_cast<size_t>(y) * width + x] = r << 16 | g << 8 | b;
        }
    }
    return plan;
}

picture_plan colour_runs_picture(uint32_t width, uint32_t height) {
    picture_plan plan = colour_pattern(width, height, 24, 1, true);
    for (size_t i = 0; i < plan.values.size(); i++) {
        // Every 128 values in a row share one colour, and the runs carry on across row ends.
        uint32_t run = static_cast<uint32_t>(i / 128);
        plan.values[i] = (run * 2654435761u) & 0xFFFFFF;
    }
    return plan;
}

namespace {

std::vector<file_maker> realistic_makers() {
    auto icons = [](uint32_t count, uint32_t size, uint32_t bits, bool rle) {
        std::vector<picture_plan> plans;
        for (uint32_t i = 0; i < count; i++) plans.push_back(icon_picture(i, size, size, bits, rle));
        return mbm_file(plans);
    };
    auto listed = [](uint32_t count) {
        // A single 8-bit icon listed count times.
        return mbm_file({icon_picture(0, 16, 16, 8)}, std::vector<int>(count, 0));
    };
    auto blank = [] {
        picture_plan plan = grey_pattern(1024, 1024, 8, true);
        plan.values.assign(plan.values.size(), 255);
        return mbm_file({plan});
    };
    auto sketch = [] {
        sketch_plan plan;
        plan.picture = line_drawing(640, 480, 8, true);
        plan.form_width = 640;
        plan.form_height = 480;
        return sketch_file(plan);
    };
    auto colour_icons = [](uint32_t count, uint32_t size, bool rle) {
        std::vector<picture_plan> plans;
        for (uint32_t i = 0; i < count; i++) plans.push_back(colour_icon(i, size, size, rle));
        return mbm_file(plans);
    };
    return {
        {"colour-icons-300-32x32-8bit-rle.mbm", [=] { return colour_icons(300, 32, true); }},
        {"colour-icons-1000-16x16-8bit.mbm", [=] { return colour_icons(1000, 16, false); }},
        {"photo-640x480-24bit.mbm", [] { return mbm_file({photo_picture(640, 480)}); }},
        {"colour-runs-1024x1024-24bit-rle.mbm", [] { return mbm_file({colour_runs_picture(1024, 1024)}); }},
        {"icons-1000-16x16-1bit.mbm", [=] { return icons(1000, 16, 1, false); }},
        {"icons-500-32x32-4bit-rle.mbm", [=] { return icons(500, 32, 4, true); }},
        {"icons-300-16x16-8bit.mbm", [=] { return icons(300, 16, 8, false); }},
        {"icons-1100-16x16-8bit.mbm", [=] { return icons(1100, 16, 8, false); }},
        {"icons-200-16x16-4bit.mbm", [=] { return icons(200, 16, 4, false); }},
        {"dots-50-4x1.mbm", [] { return mbm_file(std::vector<picture_plan>(50, grey_pattern(4, 1, 8))); }},
        {"blank-1024x1024-8bit-rle.mbm", blank},
        {"drawing-1024x1024-8bit-rle.mbm", [] { return mbm_file({line_drawing(1024, 1024, 8)}); }},
        {"screen-640x240-4bit-rle.mbm", [] { return mbm_file({line_drawing(640, 240, 4)}); }},
        {"sketch-640x480-8bit.skt", sketch},
        {"icon-16x16-listed-800.mbm", [=] { return listed(800); }},
        {"icon-16x16-listed-1600.mbm", [=] { return listed(1600); }},
        {"wide-70000x1-1bit-rle.mbm", [] { return mbm_file({grey_pattern(70000, 1, 1, true)}); }},
        {"tall-1x70000-1bit-rle.mbm", [] { return mbm_file({grey_pattern(1, 70000, 1, true)}); }},
    };
}

}  // namespace

std::vector<std::pair<std::string, bytes>> realistic_picture_files() {
    return made_all(realistic_makers());
}

// Builds the same list as realistic_picture_files and makes only the file named; unknown names
// throw out_of_range.
bytes realistic_picture_file(const std::string &name) {
    return made_one(realistic_makers(), name);
}

}  // namespace kit
