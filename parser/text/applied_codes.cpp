// The memo of applied layout codes lists: per layout kind, a hash table
// (open addressing, a power-of-two number of slots, at most three quarters
// of them in use) over a list of entries. A slot holds eight bits of its
// entry's hash beside its index, so that a look-up reads nearly only the
// entries of its own hash: in a document whose lists hardly repeat, nearly
// every look-up is of a list not seen before, and reading the entry of
// every slot it passes would cost a cache miss each.
#include "text/applied_codes.h"

#include "common/record_arena.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/diagnostics.h"
#include "text/layout_codes.h"
#include "common/list.h"

namespace {

// An entry: 24 bytes, of which a document whose lists hardly repeat keeps
// one for nearly every list. The list's size is its length field's.
template <typename L>
struct applied_list {
    const L *base;  // a share
    L *result;      // a share
    uint32_t hash;  // the low half of the list's hash
    uint32_t offset;  // of the whole list, its length field first, in the input buffer
};

// A slot: the entry's index + 1 in its high 24 bits (0 for a free slot),
// the top byte of its hash in its low 8.
using applied_slot = uint32_t;
// At most this many entries are kept per layout kind, the first lists met:
// a document's lists that repeat are few, and met early, while one whose
// lists hardly repeat would otherwise keep an entry (and its slots) for
// nearly every list, some 30 bytes a run, beside the model.
constexpr uint32_t MOST_ENTRIES = 1u << 14;

applied_slot slot_of(uint32_t hash, uint32_t index) {
    return (index + 1) << 8 | hash >> 24;
}
bool slot_is_free(applied_slot slot) {
    return slot == 0;
}
bool slot_may_hold(applied_slot slot, uint32_t hash) {
    return (slot & 0xFF) == hash >> 24;
}
uint32_t entry_of(applied_slot slot) {
    return (slot >> 8) - 1;
}

template <typename L>
struct applied_table {
    list *entries = nullptr;  // of applied_list<L>
    applied_slot *slots = nullptr;
    uint32_t slot_count = 0;  // a power of two, or 0 before the first entry
};

void release(const character_layout *layout) {
    free_character_layout(const_cast<character_layout *>(layout));
}
void release(const paragraph_layout *layout) {
    free_paragraph_layout(const_cast<paragraph_layout *>(layout));
}
character_layout *share(const character_layout *layout) {
    return share_character_layout(layout);
}
paragraph_layout *share(const paragraph_layout *layout) {
    return share_paragraph_layout(layout);
}

template <typename L>
void free_table(applied_table<L> &table) {
    for (uint32_t i = 0; i < get_list_length(table.entries); i++) {
        applied_list<L> *entry = list_at<applied_list<L>>(table.entries, i);
        release(entry->base);
        release(entry->result);
    }
    free_list(table.entries);
    release_record(table.slots, table.slot_count * sizeof(applied_slot));
}

// FNV-1a over the list's bytes, started from the layout's address (mixed
// in whole: it differs between layouts in more than its low bits).
uint64_t hash_of(const void *base, const uint8_t *bytes, uint32_t size) {
    uint64_t hash =
        (14695981039346656037ull ^ reinterpret_cast<uintptr_t>(base)) * 1099511628211ull;
    for (uint32_t i = 0; i < size; i++) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// The entry for the bytes applied to base; none when there is none.
template <typename L>
applied_list<L> *find_entry(const applied_table<L> &table, const buffer *b, uint32_t hash,
                            const L *base, const uint8_t *bytes, uint32_t size) {
    if (table.slot_count == 0) return nullptr;
    for (uint32_t at = hash & (table.slot_count - 1);; at = (at + 1) & (table.slot_count - 1)) {
        applied_slot slot = table.slots[at];
        if (slot_is_free(slot)) return nullptr;
        if (!slot_may_hold(slot, hash)) continue;
        applied_list<L> *entry = list_at<applied_list<L>>(table.entries, entry_of(slot));
        if (entry->hash != hash || entry->base != base) continue;
        // Equal length fields first: the entry's list is then as long as this one.
        const uint8_t *remembered = get_buffer_byte(b, entry->offset);
        if (memcmp(remembered, bytes, 4) == 0 && memcmp(remembered + 4, bytes + 4, size - 4) == 0)
            return entry;
    }
}

template <typename L>
void place_slot(applied_table<L> &table, uint32_t hash, uint32_t index) {
    uint32_t at = hash & (table.slot_count - 1);
    while (!slot_is_free(table.slots[at])) at = (at + 1) & (table.slot_count - 1);
    table.slots[at] = slot_of(hash, index);
}

// Doubles the slots (16 at first) and places every entry again.
template <typename L>
status_code grow_slots(applied_table<L> &table) {
    uint32_t count = table.slot_count ? table.slot_count * 2 : 16;
    if (count == 0) return STATUS_NO_MEMORY;  // past the u32 range
    applied_slot *slots =
        static_cast<applied_slot *>(allocate_large_record(count * sizeof(applied_slot)));
    if (!slots) return STATUS_NO_MEMORY;
    memset(slots, 0, count * sizeof(applied_slot));
    release_record(table.slots, table.slot_count * sizeof(applied_slot));
    table.slots = slots;
    table.slot_count = count;
    for (uint32_t i = 0; i < get_list_length(table.entries); i++) {
        place_slot(table, list_at<applied_list<L>>(table.entries, i)->hash, i);
    }
    return STATUS_OK;
}

// Keeps the result; nothing is kept when memory is short or the memo is
// full (the memo only saves work). Whether it was kept.
template <typename L>
bool remember(applied_table<L> &table, uint32_t hash, const L *base, uint32_t offset,
              L *result) {
    uint32_t count = get_list_length(table.entries);
    if (count == MOST_ENTRIES) return false;
    if ((static_cast<uint64_t>(count) + 1) * 4 > static_cast<uint64_t>(table.slot_count) * 3 &&
        grow_slots(table) != STATUS_OK)
        return false;
    // The entries double in room of the parse's arena, whose pages come in
    // large: grown by the list's rule on the heap, they would be moved and
    // faulted in a small page at a time. The room is a hint: without it
    // the list grows as lists do.
    if (count == table.entries->capacity) make_list_room(table.entries, count < 64 ? 64 : 2 * count);
    applied_list<L> entry{share(base), share(result), hash, offset};
    if (add_list_element(table.entries, &entry) != STATUS_OK) {
        release(entry.base);
        release(entry.result);
        return false;
    }
    place_slot(table, hash, count);
    return true;
}

// The bytes of the codes list at offset (its length field and its elements)
// when the buffer holds them whole; none otherwise.
const uint8_t *list_bytes(const buffer *b, uint32_t offset, uint32_t *size) {
    uint64_t length = get_buffer_length(b);
    if (offset + static_cast<uint64_t>(4) > length) return nullptr;
    const uint8_t *bytes = get_buffer_byte(b, offset);
    uint64_t count = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint64_t>(bytes[3]) << 24;
    if (count > 0x7FFFFFFF || offset + 4 + count > length) return nullptr;
    *size = static_cast<uint32_t>(4 + count);
    return bytes;
}

// Whether the reading that made result from base is a function of the bytes
// alone: the tab settings are the base's, not a budgeted copy.
bool depends_on_bytes_alone(const character_layout *, const character_layout *) {
    return true;
}
bool depends_on_bytes_alone(const paragraph_layout *base, const paragraph_layout *result) {
    return result->tabs == base->tabs;
}

template <typename L>
status_code apply_remembered(applied_table<L> &table, uint32_t *end,
                             status_code (*apply)(const buffer *, int, uint32_t, uint32_t *, L **),
                             const buffer *b, int level, uint32_t offset, uint32_t *length,
                             L **slot) {
    uint32_t size = 0;
    const uint8_t *bytes = list_bytes(b, offset, &size);
    if (!bytes) return apply(b, level, offset, length, slot);
    const L *base = *slot;
    uint32_t hash = static_cast<uint32_t>(hash_of(base, bytes, size));
    applied_list<L> *entry = find_entry(table, b, hash, base, bytes, size);
    if (entry && !is_report_shown(MESSAGE_PROGRESS)) {
        // The reading would show nothing and give an equal layout.
        L *result = share(entry->result);
        release(*slot);
        *slot = result;
        if (length) *length = size;
        return STATUS_OK;
    }
    uint32_t warnings = warnings_reported;
    uint32_t consumed = 0;
    status_code status = apply(b, level, offset, &consumed, slot);
    if (length) *length = consumed;
    if (status != STATUS_OK || consumed != size || warnings_reported != warnings ||
        !depends_on_bytes_alone(base, *slot))
        return status;
    if (entry) {
        // Read again for its reports: the same layout as before.
        if (*slot != entry->result) {
            L *result = share(entry->result);
            release(*slot);
            *slot = result;
        }
    } else if (remember(table, hash, base, offset, *slot) && offset + size > *end) {
        *end = offset + size;
    }
    return STATUS_OK;
}

}  // namespace

struct applied_codes {
    applied_table<character_layout> character;
    applied_table<paragraph_layout> paragraph;
    uint32_t end = 0;  // of the kept lists' bytes
};

uint32_t remembered_end(const applied_codes *memo) {
    return memo->end;
}

applied_codes *new_applied_codes() {
    applied_codes *memo = new (std::nothrow) applied_codes{};
    if (!memo) return nullptr;
    memo->character.entries = new_list(sizeof(applied_list<character_layout>));
    memo->paragraph.entries = new_list(sizeof(applied_list<paragraph_layout>));
    if (!memo->character.entries || !memo->paragraph.entries) {
        free_applied_codes(memo);
        return nullptr;
    }
    return memo;
}

void free_applied_codes(applied_codes *memo) {
    if (!memo) return;
    free_table(memo->character);
    free_table(memo->paragraph);
    delete memo;
}

status_code apply_remembered_character_layout_list(const buffer *b, int level, uint32_t offset,
                                                   uint32_t *length, character_layout **slot,
                                                   applied_codes *memo) {
    return apply_remembered(memo->character, &memo->end, apply_character_layout_list, b, level,
                            offset, length, slot);
}

status_code apply_remembered_paragraph_layout_list(const buffer *b, int level, uint32_t offset,
                                                   uint32_t *length, paragraph_layout **slot,
                                                   applied_codes *memo) {
    return apply_remembered(memo->paragraph, &memo->end, apply_paragraph_layout_list, b, level,
                            offset, length, slot);
}
