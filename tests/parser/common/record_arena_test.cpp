// The record arena: records come from the arena current on the thread and
// go back to it for reuse; without one, and for records it does not hold,
// they are the heap's; a sealed arena leaves what is released to its own
// release; large records and a restored arena are the heap's as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/list.h"
#include "common/record_arena.h"

namespace {

struct arena_release {
    void operator()(record_arena *arena) const { free_record_arena(arena); }
};
using arena_ptr = std::unique_ptr<record_arena, arena_release>;

// Makes the arena current for the scope, restoring the one before.
struct current_arena {
    record_arena *before;
    explicit current_arena(record_arena *arena) : before(use_record_arena(arena)) {}
    ~current_arena() { use_record_arena(before); }
};

// A test with an arena of its own current on its thread.
class RecordArenaInUse : public testing::Test {
protected:
    arena_ptr arena{new_record_arena()};
    current_arena scope{arena.get()};
};

}  // namespace

TEST(RecordArena, WithoutAnArenaRecordsAreTheHeaps) {
    void *record = allocate_record(56);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(arena_holds(record));
    EXPECT_FALSE(record_arena_in_use());
    release_record(record, 56);  // a free(): the leak check sees it go
}

TEST_F(RecordArenaInUse, RecordsComeFromTheCurrentArenaAndAReleasedOneIsReusedForItsSize) {
    ASSERT_NE(arena, nullptr);
    EXPECT_TRUE(record_arena_in_use());
    const size_t sizes[] = {1, 8, 24, 56, 136, 1024};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        char *first = static_cast<char *>(allocate_record(size));
        char *second = static_cast<char *>(allocate_record(size));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(arena_holds(first));
        EXPECT_TRUE(arena_holds(second));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 8, 0u);
        // Records of one size do not overlap: each is written whole.
        memset(first, 0x11, size);
        memset(second, 0x22, size);
        EXPECT_EQ(first[size - 1], 0x11);
        release_record(first, size);
        EXPECT_EQ(allocate_record(size), first);
    }
}

TEST(RecordArena, ARecordOfTheHeapReleasedWhileAnArenaIsCurrentIsFreed) {
    void *heap_record = allocate_record(40);
    arena_ptr arena(new_record_arena());
    ASSERT_NE(arena, nullptr);
    current_arena scope(arena.get());
    EXPECT_FALSE(arena_holds(heap_record));
    release_record(heap_record, 40);
    // Not taken for the arena's own: the next record of that size is new.
    void *record = allocate_record(40);
    EXPECT_NE(record, heap_record);
    EXPECT_TRUE(arena_holds(record));
}

TEST(RecordArena, LargeRecordsAndRecordsAfterTheArenaIsLeftAreTheHeaps) {
    arena_ptr arena(new_record_arena());
    ASSERT_NE(arena, nullptr);
    void *large = nullptr;
    void *held = nullptr;
    {
        current_arena scope(arena.get());
        large = allocate_record(4096);
        held = allocate_record(64);
        EXPECT_FALSE(arena_holds(large));
        EXPECT_TRUE(arena_holds(held));
        release_record(large, 4096);
    }
    EXPECT_FALSE(record_arena_in_use());
    EXPECT_FALSE(arena_holds(held));
    void *after = allocate_record(64);
    EXPECT_FALSE(arena_holds(after));
    release_record(after, 64);
}

TEST_F(RecordArenaInUse, ASealedArenaTakesNoNewRecordsAndReusesNone) {
    ASSERT_NE(arena, nullptr);
    char *record = static_cast<char *>(allocate_record(56));
    ASSERT_TRUE(arena_holds(record));
    memset(record, 0x5A, 56);
    seal_record_arena(arena.get());
    EXPECT_FALSE(record_arena_in_use());
    release_record(record, 56);  // nothing: the arena goes whole
    // Not even linked for reuse: a sealed arena's records are not touched.
    for (int i = 0; i < 56; i++) ASSERT_EQ(record[i], 0x5A) << i;
    void *after = allocate_record(56);
    EXPECT_NE(after, record);
    EXPECT_FALSE(arena_holds(after));
    release_record(after, 56);
}

TEST_F(RecordArenaInUse, ManyRecordsFillBlocksThatGrowAndAreReleasedWhole) {
    // Some 40 MB of records: the arena's blocks double past their first
    // size, and every record stays held and apart from the others.
    ASSERT_NE(arena, nullptr);
    std::vector<uint32_t *> records;
    for (uint32_t i = 0; i < 750000; i++) {
        uint32_t *record = static_cast<uint32_t *>(allocate_record(56));
        ASSERT_NE(record, nullptr);
        *record = i;
        records.push_back(record);
    }
    for (uint32_t i = 0; i < records.size(); i += 997) {
        EXPECT_TRUE(arena_holds(records[i])) << i;
        EXPECT_EQ(*records[i], i);
    }
}

TEST_F(RecordArenaInUse, ListsMadeInAnArenaGrowOutOfItAndReleaseCleanly) {
    ASSERT_NE(arena, nullptr);
    list *runs = new_list(sizeof(uint64_t));
    list *source = new_list(sizeof(uint64_t));
    ASSERT_NE(runs, nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(arena_holds(runs));
    for (uint64_t v : {1, 2, 3}) ASSERT_EQ(add_list_element(source, &v), STATUS_OK);
    // A list done growing gets an exact block of the arena...
    ASSERT_EQ(concat_lists_exactly(runs, source), STATUS_OK);
    EXPECT_TRUE(arena_holds(runs->data));
    EXPECT_EQ(runs->capacity, 3u);
    // ...which moves to the heap, its elements with it, when it grows after all.
    uint64_t more = 4;
    ASSERT_EQ(add_list_element(runs, &more), STATUS_OK);
    EXPECT_FALSE(arena_holds(runs->data));
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(*list_at<uint64_t>(runs, i), i + 1u);
    free_list(runs);
    free_list(source);
}
