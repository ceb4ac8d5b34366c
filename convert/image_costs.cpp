// The cost of every image type, one row per type that costs more than the
// last row in any figure, from the image benchmark's figures (release
// build: the peaks and times of each type over a 1024 x 1024 picture, a
// 640 x 480 Sketch, 50, 300, 1000 and 1,100 icons and an icon listed 1,600
// times, fitted to a base, a cost per picture and a cost per pixel, 5 % and
// 10 % more for the memory and the times, and never below the last row;
// HEIC's and AVIF's time per picture from 200 icons, their slowest; VID's
// from names with an extension, 50 to 1,000 pictures; EPT2's and PALM's
// base from a 64 x 64 picture of 256 greys, which PALM maps to its palette
// through a colour map of some 130 MB; and the times per pixel of SIX, SIXEL,
// TEXT and TXT and WEBP's memory from a 1024 x 1024 picture of random greys;
// the bytes of a colour pixel of the types that map colours to a palette
// of their own from a 640 x 480 photograph of 24 bits, nearly every pixel a
// colour of its own; the time of a colour pixel of TEXT and TXT from that
// photograph and 1024 x 1024 pixels of 24 bits in runs of 128, each run a
// colour of its own, and TXT's time per picture from 1000 colour icons);
// what each type can hold; and the check of a file's pictures against both.
#include "image_costs.h"

#include <strings.h>

#include "common/diagnostics.h"
#include "picture/paint_data_section.h"

namespace {

// name, bytes per pixel, KB per picture, KB once, microseconds per picture,
// nanoseconds per pixel (and for some, bytes and nanoseconds per pixel of
// colour channels).
constexpr image_type_cost costs[] = {
    // clang-format off
    {"APNG",           34,    50,   2239,    5940,   1000},
    {"ART",            41,    26,   1600,    1600,   1000},
    {"AVIF",          128,    26,   6468,   57000,   2077},
    {"BIE",            42,    26,   1600,    1600,   1146},
    {"BRF",            41,    26,   1600,    1600,   1000},
    {"CAL",            56,    26,   1600,    1600,   1182},
    {"CALS",           56,    26,   1600,    1600,   1039},
    {"CIN",            28,    26,   1600,    1600,   1254},
    {"CMYK",           28,    27,   1600,    1600,   1000},
    {"DXT5",           28,    26,   1600,    1752,   1000},
    {"EPS3",           28,    26,   1600,    3597,   1000},
    {"EPT2",           40,    26, 138533,    1600,   1755},
    {"EPT3",           34,    26, 138533,    8577,   1000},
    {"FAX",            32,    26,   6422,   59131,   1000},
    {"G3",             49,    26,   1600,    1600,   1000},
    {"G4",             50,    26,   1600,    1600,   1000},
    {"GIF",            28,    30,   3302,    1600,   1000, 69},
    {"GIF87",          36,    26,   1600,    1600,   1000, 69},
    {"GROUP4",         69,    26,   1600,    1600,   1397},
    {"H",              42,    26,   1600,    1600,   1433},
    {"HEIC",           38,    34,  19644,  121000,   1000},
    {"HTM",            29,    26,   1600,    1600,   1000},
    {"HTML",           29,    26,   1600,    1600,   1000},
    {"ICO",            28,    31,   1600,    1600,   1000},
    {"ISOBRL",         40,    26,   1600,    1600,   1000},
    {"ISOBRL6",        41,    26,   1600,    1600,   1000},
    {"J2C",            40,    26,   1600,    1600,   1146},
    {"J2K",            40,    26,   1600,    1600,   1000},
    {"JBG",            28,    28,   6187,   38060,   1000},
    {"JBIG",           28,    28,   6053,   33879,   1000},
    {"JP2",            40,    26,   1600,    1600,   1000},
    {"JPC",            40,    26,   1600,    1600,   1000},
    {"JPEG",           29,    26,   1600,    1600,   1000},
    {"JPG",            29,    26,   1600,    1600,   1000},
    {"JPM",            40,    26,   1600,    1600,   1000},
    {"JPS",            29,    26,   1600,    1600,   1000},
    {"JSON",           28,    30,   5187,   47519,   1000},
    {"M2V",            34,    49,   2667,    1600,   1397},
    {"M4V",            34,    49,   2676,    1600,   1000},
    {"MAGICK",         41,    26,   1600,    1600,   1934},
    {"MAP",            35,    26,   1600,    1600,   1433, 69},
    {"MKV",            34,    49,   2819,    1600,   1000},
    {"MNG",            30,    26,   1630,    2200,   1000},
    {"MONO",           42,    26,   1600,    1600,   1000},
    {"MOV",            34,    49,   2588,    1600,   1000},
    {"MP4",            34,    49,   2638,    1600,   1000},
    {"MPG",            34,    49,   2714,    1600,   1000},
    {"MSVG",           36,    34,   1600,   31855,   1000},
    {"OTB",            41,    26,   1600,    1600,   1000},
    {"PAL",            37,    26,   1600,    1600,   1000},
    {"PALM",           46,    26, 139776,  110000,   1000},
    {"PBM",            28,    28,   6195,   45760,   1000},
    {"PCD",            46,    26,   1600,    1600,   1000},
    {"PCDS",           46,    26,   1600,    1600,   1469},
    {"PCX",            28,    26,   1600,    1600,   1075},
    {"PDB",            28,    26,   1600,    2637,   1000},
    {"PJPEG",          29,    26,   1600,    1600,   1000},
    {"PNM",            37,    34,   1600,   19790,   1000},
    {"POCKETMOD",      38,  8292, 181571,  116818,   1000},
    {"PPM",            28,    26,   1600,    1760,   1000},
    {"PTIF",           32,    49,   2768,    1600,   1000},
    {"SIX",            35,    26,   1600,    1600,  13800, 69},
    {"SIXEL",          36,    26,   1600,    1600,  14500, 69},
    {"SUN",            28,    26,   1600,    9020,   1000},
    {"SVG",            36,    34,   1600,   38835,   1000},
    {"SVGZ",           37,    34,   1600,   43409,   1000},
    {"TEXT",           28,    26,   1600,    2277,  12900,  0, 17100},
    {"TIFF64",         28,    27,   1630,    1600,   1000},
    {"TXT",            28,    26,   1600,    2600,  12900,  0, 17100},
    {"UBRL",           41,    26,   1600,    1600,   1000},
    {"UBRL6",          41,    26,   1600,    1600,   1000},
    {"UIL",            35,    26,   1600,    1600,   1000, 69},
    {"UYVY",           37,    26,   1600,    1600,   1000},
    {"VID",            28,    30, 163840,   19000,   1000},
    {"VIDEO",          35,    49,   2281,    1646,   1000},
    {"VIFF",           28,    26,   1600,    3080,   1000},
    {"VIPS",           28,    26,   1600,    3959,   1000},
    {"WBMP",           41,    26,   1600,    1600,   1417},
    {"WEBM",           34,    49,   2814,    1600,   1000},
    {"WEBP",           37,    57,   2911,    1600,   1000},
    {"WMV",            34,    49,   2672,    4395,   1290},
    {"XBM",            42,    26,   1600,    1600,   1000},
    {"XPM",            35,    26,   1600,    1600,   1000, 69},
    {"XV",             28,    26,   1600,    1758,   1000},
    {"YCbCr",          28,    27,   1600,    5058,   1000},
    {"YCbCrA",         28,    27,   1600,    1600,   1000},
    {nullptr,          28,    26,   1600,    1600,   1000},
    // clang-format on
};

// What a type holds, where the benchmark's 300 and 1,100 icons found less
// than the library's flag of several images says, or pictures of 256 to
// 65,536 pixels in a row or a column found less than the library allows.
constexpr image_type_limit limits[] = {
    // A page table of 1,023 entries: the 1,024th picture and those after it
    // come out as one broken page.
    {"DCX", TYPE_HOLDS_AT_MOST, 1023, 0},
    // These write the first picture alone, whatever the sequence holds.
    {"DDS", TYPE_HOLDS_AT_MOST, 1, 0},
    {"DXT1", TYPE_HOLDS_AT_MOST, 1, 0},
    {"DXT5", TYPE_HOLDS_AT_MOST, 1, 0},
    {"EPT3", TYPE_HOLDS_AT_MOST, 1, 0},
    {"HDR", TYPE_HOLDS_AT_MOST, 1, 0},
    // The encoder fails on a picture wider or taller than 4,216 pixels that
    // is not tall or wide enough as well (4,217 x 16 fails, 4,217 x 32 not),
    // and the library reports success for the broken file it leaves.
    {"HEIC", TYPE_HOLDS_WHAT_FITS, 0, 4216},
    // An icon file's directory has 256 entries (the library's writer keeps
    // them in a fixed array).
    {"ICO", TYPE_HOLDS_AT_MOST, 256, 0},
    // The installed module wants a call that the installed library lacks:
    // the program would end on loading it.
    {"MAT", TYPE_CANNOT_WRITE, 0, 0},
    {"PDB", TYPE_HOLDS_AT_MOST, 1, 0},
    // The picture directory is written in the format of the name's extension.
    {"VID", TYPE_NEEDS_EXTENSION, 0, 0},
    {"VIPS", TYPE_HOLDS_AT_MOST, 1, 0},
    {nullptr, TYPE_HOLDS_WHAT_FITS, 0, 0},
};

template <typename T, size_t N>
const T &find_row(const T (&rows)[N], const char *type_name) {
    const T *row = rows;
    // The library's names, such as "YCbCr", are not all upper case.
    while (row->name != nullptr && strcasecmp(row->name, type_name) != 0) row++;
    return *row;
}

bool holds(const image_type_limit &limit, const picture_load &load, bool writable_extension) {
    if (limit.most_side != 0 && load.longest_side > limit.most_side) return false;
    switch (limit.reach) {
    case TYPE_CANNOT_WRITE:
        return false;
    case TYPE_NEEDS_EXTENSION:
        return writable_extension;
    case TYPE_HOLDS_AT_MOST:
        return load.pictures <= limit.most_pictures;
    case TYPE_HOLDS_WHAT_FITS:
        break;
    }
    return true;
}

}  // namespace

const image_type_cost &find_image_type_cost(const char *type_name) {
    return find_row(costs, type_name);
}

const image_type_limit &find_image_type_limit(const char *type_name) {
    return find_row(limits, type_name);
}

namespace {

// What a pixel of colour channels costs beyond any pixel: the charge of one
// (0 where a type has none) over the plain charge.
uint64_t channel_pixel_extra(uint32_t channel_charge, uint32_t plain_charge) {
    return channel_charge > plain_charge ? channel_charge - plain_charge : 0;
}

}  // namespace

uint64_t charged_bytes(const image_type_cost &cost, const picture_load &load) {
    const uint64_t channel_extra =
        channel_pixel_extra(cost.bytes_per_channel_pixel, cost.bytes_per_pixel);
    return converter_base_bytes + uint64_t{cost.kilobytes_base} * 1024 +
           load.pictures * cost.kilobytes_per_picture * 1024 + load.pixels * cost.bytes_per_pixel +
           load.channel_pixels * channel_extra;
}

double charged_seconds(const image_type_cost &cost, const picture_load &load) {
    const uint64_t channel_extra =
        channel_pixel_extra(cost.nanoseconds_per_channel_pixel, cost.nanoseconds_per_pixel);
    return static_cast<double>(load.pictures) * cost.microseconds_per_picture / 1e6 +
           static_cast<double>(load.pixels) * cost.nanoseconds_per_pixel / 1e9 +
           static_cast<double>(load.channel_pixels) * static_cast<double>(channel_extra) / 1e9;
}

image_cost_verdict check_image_cost(const char *type_name, const picture_load &load,
                                    uint64_t file_length, bool writable_extension) {
    if (!holds(find_image_type_limit(type_name), load, writable_extension)) {
        return IMAGE_COST_NOT_HELD;
    }
    const image_type_cost &cost = find_image_type_cost(type_name);
    uint64_t bytes = charged_bytes(cost, load);
    double seconds = charged_seconds(cost, load);
    uint64_t bound = picture_memory_bound(file_length);
    report_debug(1, 0, "Writing %llu pictures of %llu pixels as %s: about %llu bytes of %llu, %.1f s",
                 static_cast<unsigned long long>(load.pictures),
                 static_cast<unsigned long long>(load.pixels), type_name,
                 static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(bound),
                 seconds);
    if (bytes <= bound && seconds <= charged_seconds_limit) return IMAGE_COST_FITS;
    report_warning(1, 0, "Pictures too large for the size of the file");
    return IMAGE_COST_TOO_LARGE;
}
