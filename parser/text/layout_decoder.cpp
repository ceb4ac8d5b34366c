// The quick decoder of layout codes lists (see layout_decoder.h). A layout's
// value is a record of plain bytes (a character_value or a paragraph_value),
// so that values are hashed and compared as words; the pool is a table of
// a fixed number of slots (below) of the layouts it holds, beside half of
// each one's hash.
#include "text/layout_decoder.h"

#include <cstring>
#include <new>

#include "common/copy_budget.h"
#include "common/list.h"
#include "common/parse_needs.h"
#include "common/record_arena.h"

namespace {

struct character_value {
    float font_size;
    uint8_t italic;
    uint8_t bold;
    uint8_t super_sub;
    uint8_t underline;
    uint8_t strikethrough;
    uint8_t text_color[3];
    uint8_t background_color[3];
    uint8_t spare;
    font *text_font;
};

// The borders in the order of paragraph_layout's members: left, right, top,
// bottom.
constexpr int BORDERS = 4;

struct paragraph_value {
    float indent_left;
    float indent_right;
    float indent_first_line;
    float linespacing;
    float top_space;
    float bottom_space;
    float border_distance;
    float bullet_font_size;
    float border_thickness[BORDERS];
    uint8_t background_color[3];
    uint8_t horizontal_justify;
    uint8_t vertical_justify;
    uint8_t linespacing_exact;
    uint8_t on_one_page;
    uint8_t together_with;
    uint8_t on_next_page;
    uint8_t no_widow_protection;
    uint8_t wrap_to_fit_cell_limits;
    uint8_t bullet_on;
    uint8_t bullet_character;
    uint8_t bullet_indent;
    uint8_t bullet_color[3];
    uint8_t border_kind[BORDERS];
    uint8_t border_color[BORDERS][3];
    uint8_t spare[7];
    font *bullet_font;
    tab_settings *tabs;
};

// Without padding: values are compared and hashed as words.
static_assert(sizeof(character_value) == 24, "a character value has no padding");
static_assert(sizeof(paragraph_value) == 104, "a paragraph value has no padding");

void put_color(uint8_t *to, const color *c) {
    to[0] = c->red;
    to[1] = c->green;
    to[2] = c->blue;
}
color color_of(const uint8_t *from) {
    return color{from[0], from[1], from[2]};
}

character_value value_of(const character_layout *l) {
    character_value v{};
    v.font_size = l->font_size;
    v.italic = l->italic;
    v.bold = l->bold;
    v.super_sub = l->super_sub;
    v.underline = l->underline;
    v.strikethrough = l->strikethrough;
    put_color(v.text_color, l->color);
    put_color(v.background_color, l->background_color);
    v.text_font = l->font;
    return v;
}

const border *border_of(const paragraph_layout *l, int i) {
    const border *borders[BORDERS] = {l->left_border, l->right_border, l->top_border,
                                      l->bottom_border};
    return borders[i];
}

paragraph_value value_of(const paragraph_layout *l) {
    paragraph_value v{};
    v.indent_left = l->indent_left;
    v.indent_right = l->indent_right;
    v.indent_first_line = l->indent_first_line;
    v.linespacing = l->linespacing;
    v.top_space = l->top_space;
    v.bottom_space = l->bottom_space;
    v.border_distance = l->border_distance;
    v.bullet_font_size = l->bullet->font_size;
    put_color(v.background_color, l->background_color);
    v.horizontal_justify = l->horizontal_justify;
    v.vertical_justify = l->vertical_justify;
    v.linespacing_exact = l->linespacing_exact;
    v.on_one_page = l->on_one_page;
    v.together_with = l->together_with;
    v.on_next_page = l->on_next_page;
    v.no_widow_protection = l->no_widow_protection;
    v.wrap_to_fit_cell_limits = l->wrap_to_fit_cell_limits;
    v.bullet_on = l->bullet->on;
    v.bullet_character = l->bullet->character;
    v.bullet_indent = l->bullet->indent;
    put_color(v.bullet_color, l->bullet->color);
    for (int i = 0; i < BORDERS; i++) {
        const border *side = border_of(l, i);
        v.border_thickness[i] = side->thickness;
        v.border_kind[i] = side->kind;
        put_color(v.border_color[i], side->color);
    }
    v.bullet_font = l->bullet->font;
    v.tabs = l->tabs;
    return v;
}

template <typename V>
bool same(const V &a, const V &b) {
    return __builtin_memcmp(&a, &b, sizeof(V)) == 0;
}

// Each word times an odd constant of its own, summed: products that do not
// wait on each other. Both halves of the sum are used, one to find a slot,
// the other to tell the layouts of a slot's run apart.
template <typename V>
uint64_t hash_of(const V &v) {
    static constexpr uint64_t factors[] = {
        0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
        0xD6E8FEB86659FD93ull, 0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull,
        0x27D4EB2F165667C5ull, 0x94D049BB133111EBull, 0xBF58476D1CE4E5B9ull,
        0x2545F4914F6CDD1Dull, 0x9FB21C651E98DF25ull, 0xDB4F0B9175AE2165ull,
        0x8CB92BA72F3D8DD7ull};
    static_assert(sizeof(V) / 8 <= sizeof factors / sizeof factors[0], "a factor a word");
    uint64_t words[sizeof(V) / 8];
    memcpy(words, &v, sizeof words);
    uint64_t hash = 0;
#pragma GCC unroll 16
    for (size_t i = 0; i < sizeof(V) / 8; i++) hash += words[i] * factors[i];
    // The low bits of a product depend on the low bits of its word alone:
    // the high ones are folded in.
    hash ^= hash >> 32;
    hash *= 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

void release(character_layout *l) {
    free_character_layout(l);
}
void release(paragraph_layout *l) {
    free_paragraph_layout(l);
}
character_layout *share(const character_layout *l) {
    return share_character_layout(l);
}
paragraph_layout *share(const paragraph_layout *l) {
    return share_paragraph_layout(l);
}

// The table: a fixed number of slots, each the upper half of a layout's
// hash (made odd, so that 0 marks a free slot) and the layout, in arrays of
// one block, of which a look-up reads nearly only the hashes. A layout's
// first slot is named by the lower half of its hash. The block comes zero
// from the parse's arena, whose pages cost nothing until the slots on them
// are filled.
constexpr uint32_t SLOTS = 1u << 12;
// The most layouts kept: half the slots, so that a look-up of a layout
// that is not kept ends after a few slots.
constexpr uint32_t MOST_KEPT = SLOTS / 2;

// Whether a table holds each layout's value beside it, so that a look-up
// compares the value held instead of working out the kept layout's: the
// character table, looked up for nearly every run. A paragraph value is four
// times the size and looked up once a paragraph at most.
template <typename V>
constexpr bool holds_values = sizeof(V) <= 32;

template <typename L, typename V>
struct pool_table {
    uint32_t *hashes = nullptr;  // none before the first layout
    L **layouts = nullptr;
    V *values = nullptr;  // with holds_values<V>
    uint32_t used = 0;
};

template <typename V>
constexpr size_t table_size =
    SLOTS * (sizeof(uint32_t) + sizeof(void *) + (holds_values<V> ? sizeof(V) : 0));

uint32_t slot_hash(uint64_t hash) {
    return static_cast<uint32_t>(hash >> 32) | 1;
}

uint32_t first_slot(uint64_t hash) {
    return static_cast<uint32_t>(hash) & (SLOTS - 1);
}

template <typename L, typename V>
bool holds_value(const pool_table<L, V> &table, uint32_t at, const V &value) {
    if constexpr (holds_values<V>) {
        return same(table.values[at], value);
    } else {
        return same(value_of(table.layouts[at]), value);
    }
}

template <typename L, typename V>
L *find_layout(const pool_table<L, V> &table, const V &value, uint64_t hash) {
    if (!table.hashes) return nullptr;
    const uint32_t wanted = slot_hash(hash);
    for (uint32_t at = first_slot(hash);; at = (at + 1) & (SLOTS - 1)) {
        const uint32_t held = table.hashes[at];
        if (held == 0) return nullptr;
        if (held == wanted && holds_value(table, at, value)) return table.layouts[at];
    }
}

template <typename L, typename V>
void free_table(pool_table<L, V> &table) {
    if (!table.hashes) return;
    for (uint32_t i = 0; i < SLOTS; i++) {
        if (table.hashes[i]) release(table.layouts[i]);
    }
    release_record(table.hashes, table_size<V>);
}

// Keeps a share of the layout, whose value (value) hashes to hash. Nothing
// is kept when the table is full or memory is short: the pool keeps the
// formats met first, which in a text whose formats repeat are the ones that
// do, and in one whose formats hardly repeat would otherwise cost room
// beside the model for nearly every run.
template <typename L, typename V>
void keep_layout(pool_table<L, V> &table, L *layout, const V &value, uint64_t hash) {
    if (table.used == MOST_KEPT) return;
    if (!table.hashes) {
        void *block = allocate_zeroed_large_record(table_size<V>);
        if (!block) return;
        char *bytes = static_cast<char *>(block);
        table.hashes = static_cast<uint32_t *>(block);
        table.layouts = reinterpret_cast<L **>(bytes + SLOTS * sizeof(uint32_t));
        if constexpr (holds_values<V>)
            table.values = reinterpret_cast<V *>(bytes + SLOTS * (sizeof(uint32_t) + sizeof(void *)));
    }
    uint32_t at = first_slot(hash);
    while (table.hashes[at] != 0) at = (at + 1) & (SLOTS - 1);
    table.hashes[at] = slot_hash(hash);
    table.layouts[at] = share(layout);
    if constexpr (holds_values<V>) table.values[at] = value;
    table.used++;
}

// A font that codes name, kept for the codes that follow: a text names a
// few fonts again and again.
struct named_font {
    font *f;  // a share, or none
    uint64_t key;  // font_key of the font's name and screen font
};

// The length of a font name, its screen font and its first six bytes in a
// word: fonts of unequal keys differ, and a name of at most six bytes is
// told by its key alone.
uint64_t font_key(const uint8_t *name, uint32_t name_length, uint8_t screen) {
    uint64_t key = static_cast<uint64_t>(name_length & 0xFF) | static_cast<uint64_t>(screen) << 8;
    uint64_t head = 0;
    if (name_length >= 6) {
        memcpy(&head, name, 6);
    } else {
        for (uint32_t i = 0; i < name_length; i++) head |= static_cast<uint64_t>(name[i]) << (8 * i);
    }
    return key | head << 16;
}
constexpr uint32_t NAMED_FONTS = 16;

// The bases that lists were applied to last and their values, each held by
// a share (so that its address names no other layout meanwhile): lists
// start from the few layouts of the styles and paragraph types, the lists
// of one paragraph's runs all from the paragraph's character layout.
constexpr uint32_t KNOWN_BASES = 8;

template <typename L, typename V>
struct known_bases {
    const L *layouts[KNOWN_BASES] = {};
    V values[KNOWN_BASES] = {};
    uint32_t last = 0;  // the entry found or filled last
    uint32_t next = 0;  // the entry to fill next, round the ring
};

template <typename L, typename V>
const V &value_of_base(known_bases<L, V> &known, const L *base) {
    if (known.layouts[known.last] == base) return known.values[known.last];
    for (uint32_t i = 0; i < KNOWN_BASES; i++) {
        if (known.layouts[i] == base) {
            known.last = i;
            return known.values[i];
        }
    }
    const uint32_t i = known.next;
    known.next = (i + 1) % KNOWN_BASES;
    known.last = i;
    if (known.layouts[i]) release(const_cast<L *>(known.layouts[i]));
    known.layouts[i] = share(base);
    known.values[i] = value_of(base);
    return known.values[i];
}

template <typename L, typename V>
void forget_bases(known_bases<L, V> &known) {
    for (const L *layout : known.layouts) {
        if (layout) release(const_cast<L *>(layout));
    }
}

}  // namespace

struct run_base {
    const character_layout *layout;
    character_value value;
};

struct layout_pool {
    pool_table<character_layout, character_value> character;
    pool_table<paragraph_layout, paragraph_value> paragraph;
    known_bases<character_layout, character_value> character_base;
    known_bases<paragraph_layout, paragraph_value> paragraph_base;
    run_base runs;  // the base of base_of_runs
    named_font fonts[NAMED_FONTS];
    uint32_t next_font;  // the entry to fill next, round the ring
    // The parse's caller reads only some fields of the runs' layouts
    // (parse_needs): the bytes of a value that it reads are ones here.
    unsigned read_fields;  // character_field bits
    character_value kept_fields;
    // Without whole paragraph layouts: whether the alignment is taken too.
    bool takes_alignment;
};

namespace {

character_value kept_fields_of(unsigned fields) {
    character_value kept{};
    const auto keep = [fields](unsigned field, auto &member) {
        if (fields & field) memset(&member, 0xFF, sizeof member);
    };
    keep(CHARACTER_FIELD_SIZE, kept.font_size);
    keep(CHARACTER_FIELD_ITALIC, kept.italic);
    keep(CHARACTER_FIELD_BOLD, kept.bold);
    keep(CHARACTER_FIELD_SUPER_SUB, kept.super_sub);
    keep(CHARACTER_FIELD_UNDERLINE, kept.underline);
    keep(CHARACTER_FIELD_STRIKETHROUGH, kept.strikethrough);
    keep(CHARACTER_FIELD_TEXT_COLOR, kept.text_color);
    keep(CHARACTER_FIELD_BACKGROUND_COLOR, kept.background_color);
    keep(CHARACTER_FIELD_FONT, kept.text_font);
    return kept;
}

// The value with the fields that nobody reads taken from base, a word at a
// time.
void keep_read_fields(character_value &v, const character_value &base, const character_value &kept) {
    constexpr size_t WORDS = sizeof(character_value) / sizeof(uint64_t);
    static_assert(WORDS * sizeof(uint64_t) == sizeof(character_value));
    uint64_t own[WORDS], from[WORDS], mask[WORDS];
    memcpy(own, &v, sizeof own);
    memcpy(from, &base, sizeof from);
    memcpy(mask, &kept, sizeof mask);
    for (size_t i = 0; i < WORDS; i++) own[i] = (own[i] & mask[i]) | (from[i] & ~mask[i]);
    memcpy(&v, own, sizeof own);
}

}  // namespace

layout_pool *new_layout_pool() {
    layout_pool *pool = new (std::nothrow) layout_pool{};
    if (!pool) return nullptr;
    const parse_needs &needs = current_parse_needs();
    const unsigned fields = needs.character_fields & CHARACTER_FIELDS_ALL;
    pool->read_fields = fields;
    pool->kept_fields = kept_fields_of(fields);
    pool->takes_alignment = needs.paragraph_alignment;
    return pool;
}

void free_layout_pool(layout_pool *pool) {
    if (!pool) return;
    free_table(pool->character);
    free_table(pool->paragraph);
    for (named_font &entry : pool->fonts) free_font(entry.f);
    forget_bases(pool->character_base);
    forget_bases(pool->paragraph_base);
    delete pool;
}

namespace {

uint32_t long_at(const uint8_t *at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The conversions of the value readers (common/encodings.h), exactly.
float size_at(const uint8_t *at) {
    return static_cast<float>(static_cast<int32_t>(long_at(at)) / 20.0);
}
float length_at(const uint8_t *at) {
    return static_cast<float>(static_cast<int32_t>(long_at(at)) * 0.0017638888888888888);
}

// The font stored at at (a length byte N, N - 1 name bytes, a screen font
// byte), of at most room bytes: its size in *size and a font of the pool,
// to be shared; none when the data is not a font the decoder takes or
// memory is short.
font *font_at(layout_pool *pool, const uint8_t *at, size_t room, uint32_t *size) {
    const uint32_t n = at[0];
    if (n == 0 || room < n + 1u) return nullptr;
    *size = n + 1;
    const uint8_t *name = at + 1;
    // The name ends at its first NUL, as a text does.
    const void *nul = memchr(name, 0, n - 1);
    const uint32_t name_length =
        nul ? static_cast<uint32_t>(static_cast<const uint8_t *>(nul) - name) : n - 1;
    const uint8_t screen = at[n];
    const uint64_t key = font_key(name, name_length, screen);
    for (const named_font &entry : pool->fonts) {
        if (entry.key == key && entry.f &&
            (name_length <= 6 || memcmp(entry.f->name, name, name_length) == 0))
            return entry.f;
    }
    char text[256];
    memcpy(text, name, name_length);
    text[name_length] = '\0';
    font *made = new_font(text, screen);
    if (!made) return nullptr;
    made = keep_font(made);
    named_font &entry = pool->fonts[pool->next_font];
    pool->next_font = (pool->next_font + 1) % NAMED_FONTS;
    free_font(entry.f);
    entry = {made, key};
    return made;
}

// The elements of the codes list at offset, when the buffer holds the whole
// list: from *begin to *end.
[[gnu::always_inline]] inline bool list_within(const buffer *b, uint32_t offset, const uint8_t **begin,
                                             const uint8_t **end) {
    const list *bytes = b->data;
    const uint64_t size = bytes->count;
    if (static_cast<uint64_t>(offset) + 4 > size) return false;
    const uint8_t *at = static_cast<const uint8_t *>(bytes->data) + offset;
    const uint32_t count = long_at(at);
    if (count > 0x7FFFFFFF || offset + 4 + static_cast<uint64_t>(count) > size) return false;
    *begin = at + 4;
    *end = at + 4 + count;
    return true;
}

// A byte of a flag (0 or 1) or of a choice up to highest; false for any
// other value, or none.
bool take_choice(const uint8_t *&at, const uint8_t *end, uint8_t highest, uint8_t *member) {
    if (at == end || *at > highest) return false;
    *member = *at++;
    return true;
}

bool take_color(const uint8_t *&at, const uint8_t *end, uint8_t *member) {
    if (end - at < 3) return false;
    memcpy(member, at, 3);
    at += 3;
    return true;
}

bool take_size(const uint8_t *&at, const uint8_t *end, float *member) {
    if (end - at < 4) return false;
    *member = size_at(at);
    at += 4;
    return true;
}

bool take_length(const uint8_t *&at, const uint8_t *end, float *member) {
    if (end - at < 4) return false;
    *member = length_at(at);
    at += 4;
    return true;
}

bool take_font(layout_pool *pool, const uint8_t *&at, const uint8_t *end, font **member) {
    if (at == end) return false;
    uint32_t size = 0;
    font *f = font_at(pool, at, static_cast<size_t>(end - at), &size);
    if (!f) return false;
    *member = f;
    at += size;
    return true;
}

// A font's data, only checked: a length byte N of at least 1 and N bytes
// behind it, as font_at takes them.
bool skip_font(const uint8_t *&at, const uint8_t *end) {
    const size_t room = static_cast<size_t>(end - at);
    if (room == 0 || *at == 0 || room < *at + 1u) return false;
    at += *at + 1u;
    return true;
}

// The field (character_field) that each character code from 0x18 on sets;
// 0 for a setting without effect.
constexpr unsigned FIRST_CHARACTER_CODE = 0x18;
constexpr unsigned character_code_fields[] = {
    0,                                 // 0x18
    CHARACTER_FIELD_TEXT_COLOR,        // 0x19
    CHARACTER_FIELD_BACKGROUND_COLOR,  // 0x1A
    0,                                 // 0x1B
    CHARACTER_FIELD_SIZE,              // 0x1C
    CHARACTER_FIELD_ITALIC,            // 0x1D
    CHARACTER_FIELD_BOLD,              // 0x1E
    CHARACTER_FIELD_SUPER_SUB,         // 0x1F
    CHARACTER_FIELD_UNDERLINE,         // 0x20
    CHARACTER_FIELD_STRIKETHROUGH,     // 0x21
    CHARACTER_FIELD_FONT,              // 0x22
    0,                                 // 0x23
    0,                                 // 0x24
};

// The character codes from at to end applied to v; *changed gets the field
// of each that sets a property. Without find_fonts a font is only checked
// (the pool may be none): the list is taken or refused as the decoder would.
template <bool find_fonts = true>
bool apply_character_codes(layout_pool *pool, const uint8_t *at, const uint8_t *end,
                           character_value &v, unsigned *changed) {
    uint8_t ignored = 0;
    while (at < end) {
        const uint8_t id = *at++;
        bool taken = false;
        switch (id) {
        case 0x18: case 0x1B: case 0x23:  // a setting without effect
            taken = at < end && (at++, true);
            break;
        case 0x19: taken = take_color(at, end, v.text_color); break;
        case 0x1A: taken = take_color(at, end, v.background_color); break;
        case 0x1C: taken = take_size(at, end, &v.font_size); break;
        case 0x1D: taken = take_choice(at, end, 1, &v.italic); break;
        case 0x1E: taken = take_choice(at, end, 1, &v.bold); break;
        case 0x1F: taken = take_choice(at, end, SUPER_SUB_SUBSCRIPT, &v.super_sub); break;
        case 0x20: taken = take_choice(at, end, 1, &v.underline); break;
        case 0x21: taken = take_choice(at, end, 1, &v.strikethrough); break;
        case 0x22:
            if constexpr (find_fonts) {
                taken = take_font(pool, at, end, &v.text_font);
            } else {
                taken = skip_font(at, end);
            }
            break;
        case 0x24: taken = take_choice(at, end, 0, &ignored); break;  // 0 expected
        default: break;
        }
        if (!taken) return false;
        *changed |= character_code_fields[id - FIRST_CHARACTER_CODE];  // taken: 0x18 to 0x24
    }
    return true;
}

// What the paragraph codes changed beside the value's plain fields.
struct paragraph_changes {
    bool bullet = false;
    unsigned sides = 0;  // the sides of the frame set: one bit a side, as BORDERS
    bool tabs = false;
    float standard_tab = 0;
    bool standard_tab_set = false;
    // The extra tabs the codes add, up to as many as a list of the decoder
    // takes; a list of more is left to the codes list reader.
    static constexpr uint32_t MOST_EXTRA_TABS = 32;
    tab extra_tabs[MOST_EXTRA_TABS];
    uint32_t extra_tab_count = 0;
};

bool take_border(const uint8_t *&at, const uint8_t *end, paragraph_value &v,
                 paragraph_changes &changes, int side) {
    if (end - at < 9 || at[0] > 6 || at[8] > 1) return false;
    changes.sides |= 1u << side;
    v.border_kind[side] = at[0];
    v.border_thickness[side] = size_at(at + 1);
    memcpy(v.border_color[side], at + 5, 3);
    at += 9;
    return true;
}

// A bullet: its length byte, size, character, indent flag, colour and font.
bool take_bullet(layout_pool *pool, const uint8_t *&at, const uint8_t *end, paragraph_value &v) {
    if (end - at < 11 || at[6] > 1) return false;
    uint32_t font_size = 0;
    font *f = font_at(pool, at + 10, static_cast<size_t>(end - at - 10), &font_size);
    if (!f || at[0] + 1u != 10 + font_size) return false;
    v.bullet_on = 1;
    v.bullet_font_size = size_at(at + 1);
    v.bullet_character = at[5];
    v.bullet_indent = at[6];
    memcpy(v.bullet_color, at + 7, 3);
    v.bullet_font = f;
    at += 10 + font_size;
    return true;
}

bool take_extra_tab(const uint8_t *&at, const uint8_t *end, paragraph_changes &changes) {
    if (end - at < 5 || at[4] < 1 || at[4] > 3 ||
        changes.extra_tab_count == paragraph_changes::MOST_EXTRA_TABS)
        return false;
    changes.extra_tabs[changes.extra_tab_count++] =
        tab{length_at(at), static_cast<uint8_t>(at[4] - 1)};
    at += 5;
    return true;
}

// The paragraph codes from at to end applied to v and changes, each of
// which sets a property.
bool apply_paragraph_codes(layout_pool *pool, const uint8_t *at, const uint8_t *end,
                           paragraph_value &v, paragraph_changes &changes) {
    while (at < end) {
        const uint8_t id = *at++;
        bool taken = false;
        switch (id) {
        case 0x01: taken = take_color(at, end, v.background_color); break;
        case 0x02: taken = take_length(at, end, &v.indent_left); break;
        case 0x03: taken = take_length(at, end, &v.indent_right); break;
        case 0x04: taken = take_length(at, end, &v.indent_first_line); break;
        case 0x05: taken = take_choice(at, end, JUSTIFY_FULL, &v.horizontal_justify); break;
        case 0x06: taken = take_choice(at, end, 2, &v.vertical_justify); break;
        case 0x07: taken = take_size(at, end, &v.linespacing); break;
        case 0x08: taken = take_choice(at, end, 1, &v.linespacing_exact); break;
        case 0x09: taken = take_size(at, end, &v.top_space); break;
        case 0x0A: taken = take_size(at, end, &v.bottom_space); break;
        case 0x0B: taken = take_choice(at, end, 1, &v.on_one_page); break;
        case 0x0C: taken = take_choice(at, end, 1, &v.together_with); break;
        case 0x0D: taken = take_choice(at, end, 1, &v.on_next_page); break;
        case 0x0E: taken = take_choice(at, end, 1, &v.no_widow_protection); break;
        case 0x0F: taken = take_choice(at, end, 1, &v.wrap_to_fit_cell_limits); break;
        case 0x10: taken = take_length(at, end, &v.border_distance); break;
        case 0x11: taken = take_border(at, end, v, changes, 2); break;  // top
        case 0x12: taken = take_border(at, end, v, changes, 3); break;  // bottom
        case 0x13: taken = take_border(at, end, v, changes, 0); break;  // left
        case 0x14: taken = take_border(at, end, v, changes, 1); break;  // right
        case 0x15: taken = changes.bullet = take_bullet(pool, at, end, v); break;
        case 0x16:
            taken = changes.tabs = changes.standard_tab_set =
                take_length(at, end, &changes.standard_tab);
            break;
        case 0x17: taken = changes.tabs = take_extra_tab(at, end, changes); break;
        default: break;
        }
        if (!taken) return false;
    }
    return true;
}

// The tab settings of base with the changes: a copy, within the copy budget
// of the parse as the codes list reader's, that a new layout takes over;
// none when it cannot be had.
tab_settings *changed_tabs(const tab_settings *base, const paragraph_changes &changes) {
    const uint32_t base_count = get_list_length(base->extras);
    if (!take_copy_budget(sizeof(tab_settings) + static_cast<uint64_t>(base_count) * sizeof(tab)))
        return nullptr;
    const float standard = changes.standard_tab_set ? changes.standard_tab : base->standard;
    // The tabs of the copy, gathered first so that its list gets a block of
    // exactly their number at once.
    constexpr uint32_t GATHERED = 64;
    if (base_count + changes.extra_tab_count <= GATHERED) {
        tab gathered[GATHERED];
        if (base_count) memcpy(gathered, base->extras->data, base_count * sizeof(tab));
        memcpy(gathered + base_count, changes.extra_tabs, changes.extra_tab_count * sizeof(tab));
        const uint32_t count = base_count + changes.extra_tab_count;
        const list all{count, count, sizeof(tab), gathered};
        list *extras = new_list(sizeof(tab));
        if (extras && concat_lists_exactly(extras, &all) != STATUS_OK) {
            free_list(extras);
            return nullptr;
        }
        return new_tab_settings(standard, extras);
    }
    tab_settings *copy = clone_tab_settings(base);
    if (!copy) return nullptr;
    copy->standard = standard;
    for (uint32_t i = 0; i < changes.extra_tab_count; i++) {
        if (add_list_element(copy->extras, &changes.extra_tabs[i]) != STATUS_OK) {
            free_tab_settings(copy);
            return nullptr;
        }
    }
    fit_list(copy->extras);
    return copy;
}

// A new layout of the value v, worked out from base.
paragraph_layout *new_paragraph_layout_of(const paragraph_value &v, const paragraph_layout *base,
                                          const paragraph_changes &changes, tab_settings *tabs) {
    color background = color_of(v.background_color);
    paragraph_layout fields{};
    // The bullet and the sides that the codes left are base's, shared: only
    // those that they changed are worked out of the value.
    fields.bullet = base->bullet;
    fields.left_border = base->left_border;
    fields.right_border = base->right_border;
    fields.top_border = base->top_border;
    fields.bottom_border = base->bottom_border;
    color bullet_color{};
    bullet shown{};
    if (changes.bullet) {
        bullet_color = color_of(v.bullet_color);
        shown = bullet{v.bullet_on, v.bullet_font_size, v.bullet_character, v.bullet_indent,
                       &bullet_color, v.bullet_font};
        fields.bullet = &shown;
    }
    color side_colors[BORDERS];
    border sides[BORDERS];
    if (changes.sides) {
        border **members[BORDERS] = {&fields.left_border, &fields.right_border, &fields.top_border,
                                     &fields.bottom_border};
        for (int i = 0; i < BORDERS; i++) {
            if (!(changes.sides & (1u << i))) continue;
            side_colors[i] = color_of(v.border_color[i]);
            sides[i] = border{v.border_kind[i], v.border_thickness[i], &side_colors[i]};
            *members[i] = &sides[i];
        }
    }
    fields.background_color = &background;
    fields.indent_left = v.indent_left;
    fields.indent_right = v.indent_right;
    fields.indent_first_line = v.indent_first_line;
    fields.horizontal_justify = v.horizontal_justify;
    fields.vertical_justify = v.vertical_justify;
    fields.linespacing = v.linespacing;
    fields.linespacing_exact = v.linespacing_exact;
    fields.top_space = v.top_space;
    fields.bottom_space = v.bottom_space;
    fields.on_one_page = v.on_one_page;
    fields.together_with = v.together_with;
    fields.on_next_page = v.on_next_page;
    fields.no_widow_protection = v.no_widow_protection;
    fields.wrap_to_fit_cell_limits = v.wrap_to_fit_cell_limits;
    fields.border_distance = v.border_distance;
    return new_paragraph_layout_from(fields, base, changes.bullet, changes.sides, tabs);
}

// A new layout of the value v.
character_layout *new_character_layout_of(const character_value &v) {
    color text = color_of(v.text_color), background = color_of(v.background_color);
    character_layout fields{};
    fields.color = &text;
    fields.background_color = &background;
    fields.font_size = v.font_size;
    fields.italic = v.italic;
    fields.bold = v.bold;
    fields.super_sub = v.super_sub;
    fields.underline = v.underline;
    fields.strikethrough = v.strikethrough;
    fields.font = v.text_font;
    return copy_character_layout_for_change(&fields);
}

}  // namespace

bool decode_character_layout_list(const buffer *b, uint32_t offset, const character_layout *base,
                                  layout_pool *pool, character_layout **result, uint32_t *length) {
    const uint8_t *begin = nullptr, *end = nullptr;
    if (!list_within(b, offset, &begin, &end) ||
        !decode_character_codes(begin, end, base, pool, result))
        return false;
    *length = static_cast<uint32_t>(end - begin) + 4;
    return true;
}

const run_base *base_of_runs(layout_pool *pool, const character_layout *base) {
    pool->runs.layout = base;
    pool->runs.value = value_of_base(pool->character_base, base);
    return &pool->runs;
}

bool decode_run_codes(const uint8_t *begin, const uint8_t *end, const run_base *base,
                      layout_pool *pool, character_layout **result) {
    const character_value &base_value = base->value;
    character_value v = base_value;
    unsigned changed = 0;
    if (!apply_character_codes(pool, begin, end, v, &changed)) return false;
    // Codes of fields that nobody reads leave them as base has them; where
    // some are not read, a run that is base in all that is read shares it
    // (and is written with its neighbours).
    if (changed != 0 && pool->read_fields != CHARACTER_FIELDS_ALL) {
        if (changed & ~pool->read_fields) keep_read_fields(v, base_value, pool->kept_fields);
        if (same(v, base_value)) changed = 0;
    }
    if (!changed) {
        *result = share(base->layout);
        return true;
    }
    const uint64_t hash = hash_of(v);
    if (character_layout *equal = find_layout(pool->character, v, hash)) {
        *result = share(equal);
        return true;
    }
    character_layout *made = new_character_layout_of(v);
    if (!made) return false;
    keep_layout(pool->character, made, v, hash);
    *result = made;
    return true;
}

bool decode_character_codes(const uint8_t *begin, const uint8_t *end, const character_layout *base,
                            layout_pool *pool, character_layout **result) {
    // A list without codes, a run in its paragraph's layout, is found
    // without base's value.
    if (begin == end) {
        *result = share(base);
        return true;
    }
    return decode_run_codes(begin, end, base_of_runs(pool, base), pool, result);
}

bool check_character_codes(const uint8_t *at, const uint8_t *end) {
    character_value unused{};
    unsigned changed = 0;
    return apply_character_codes<false>(nullptr, at, end, unused, &changed);
}

bool decode_paragraph_layout_list(const buffer *b, uint32_t offset, const paragraph_layout *base,
                                  layout_pool *pool, paragraph_layout **result, uint32_t *length) {
    const uint8_t *begin = nullptr, *end = nullptr;
    if (!list_within(b, offset, &begin, &end)) return false;
    paragraph_value v = value_of_base(pool->paragraph_base, base);
    paragraph_changes changes;
    if (!apply_paragraph_codes(pool, begin, end, v, changes)) return false;
    *length = static_cast<uint32_t>(end - begin) + 4;
    if (!changes.tabs) {
        if (begin == end) {
            *result = share(base);
            return true;
        }
        const uint64_t hash = hash_of(v);
        if (paragraph_layout *equal = find_layout(pool->paragraph, v, hash)) {
            *result = share(equal);
            return true;
        }
        paragraph_layout *made = new_paragraph_layout_of(v, base, changes, share_tab_settings(base->tabs));
        if (!made) return false;
        keep_layout(pool->paragraph, made, v, hash);
        *result = made;
        return true;
    }
    // Tab settings of their own make a layout that equals no other.
    tab_settings *tabs = changed_tabs(base->tabs, changes);
    if (!tabs) return false;
    paragraph_layout *made = new_paragraph_layout_of(v, base, changes, tabs);
    if (!made) return false;
    *result = made;
    return true;
}

bool decode_paragraph_bullet_list(const buffer *b, uint32_t offset, const paragraph_layout *base,
                                  layout_pool *pool, paragraph_layout **result, uint32_t *length) {
    const uint8_t *begin = nullptr, *end = nullptr;
    if (!list_within(b, offset, &begin, &end)) return false;
    // The codes are checked and applied to a scratch value of which only
    // the bullet and the alignment are read: base's whole value is worked
    // out only for the few paragraphs whose codes change one of them.
    paragraph_value v;
    v.horizontal_justify = base->horizontal_justify;
    paragraph_changes changes;
    if (!apply_paragraph_codes(pool, begin, end, v, changes)) return false;
    // The copy of the tabs that the whole layout would take is counted all
    // the same: a file that would exhaust the budget fails alike.
    if (changes.tabs &&
        !take_copy_budget(sizeof(tab_settings) +
                          static_cast<uint64_t>(get_list_length(base->tabs->extras)) * sizeof(tab)))
        return false;
    *length = static_cast<uint32_t>(end - begin) + 4;
    const bool aligned = pool->takes_alignment && v.horizontal_justify != base->horizontal_justify;
    if (!changes.bullet && !aligned) {
        *result = share(base);
        return true;
    }
    paragraph_value bulleted = value_of_base(pool->paragraph_base, base);
    if (changes.bullet) {
        bulleted.bullet_on = v.bullet_on;
        bulleted.bullet_font_size = v.bullet_font_size;
        bulleted.bullet_character = v.bullet_character;
        bulleted.bullet_indent = v.bullet_indent;
        memcpy(bulleted.bullet_color, v.bullet_color, sizeof bulleted.bullet_color);
        bulleted.bullet_font = v.bullet_font;
    }
    if (aligned) bulleted.horizontal_justify = v.horizontal_justify;
    const uint64_t hash = hash_of(bulleted);
    if (paragraph_layout *equal = find_layout(pool->paragraph, bulleted, hash)) {
        *result = share(equal);
        return true;
    }
    paragraph_changes bullet_alone;
    bullet_alone.bullet = changes.bullet;
    paragraph_layout *made =
        new_paragraph_layout_of(bulleted, base, bullet_alone, share_tab_settings(base->tabs));
    if (!made) return false;
    keep_layout(pool->paragraph, made, bulleted, hash);
    *result = made;
    return true;
}

namespace {

template <typename L, typename V>
void share_equal(pool_table<L, V> &table, L **layout) {
    const auto v = value_of(*layout);
    const uint64_t hash = hash_of(v);
    L *equal = find_layout(table, v, hash);
    if (equal == *layout) return;
    if (equal) {
        release(*layout);
        *layout = share(equal);
    } else {
        keep_layout(table, *layout, v, hash);
    }
}

}  // namespace

void share_equal_character_layout(layout_pool *pool, character_layout **layout) {
    share_equal(pool->character, layout);
}

void share_equal_paragraph_layout(layout_pool *pool, paragraph_layout **layout) {
    share_equal(pool->paragraph, layout);
}
