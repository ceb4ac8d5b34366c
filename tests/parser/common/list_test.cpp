// The list container: growth rule, element access, pop, concatenation,
// cloning, stream reading and writing, and a growth that fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/list.h"

namespace {

// Lets unique_ptr release lists with free_list, so every return path of a test frees them.
struct list_release {
    void operator()(list *l) const { free_list(l); }
};
using list_ptr = std::unique_ptr<list, list_release>;

// Builds a list of one-byte elements; EXPECT rather than ASSERT, because gtest's ASSERT macros can
// only be used in functions returning void.
list_ptr bytes_list(std::initializer_list<uint8_t> values) {
    list_ptr l(new_list(1));
    for (uint8_t v : values) {
        EXPECT_EQ(add_list_element(l.get(), &v), STATUS_OK);
    }
    return l;
}

// An allocator that refuses every request while installed.
void *refusing_allocator(void *, size_t) {
    return nullptr;
}

// While one of these lives, every block request the list code makes through list_block_allocator
// fails; when it goes, realloc is put back.
struct refused_growth {
    refused_growth() { list_block_allocator = refusing_allocator; }
    ~refused_growth() { list_block_allocator = realloc; }
};

}  // namespace

// Every capacity here is a multiple of 16 and above the bare need, even at 16, which gets 32; a
// second resize to the same need must leave it alone.
TEST(List, GrowthRuleGivesTheSpecifiedCapacities) {
    const struct {
        uint32_t needed, capacity;
    } cases[] = {{1, 16},   {15, 32},  {16, 32},  {17, 32},   {33, 48},
                 {100, 112}, {145, 160}, {146, 176}, {160, 192}, {1000, 1104}};
    for (const auto &c : cases) {
        list_ptr l(new_list(4));
        ASSERT_EQ(resize_list(l.get(), c.needed), STATUS_OK);
        EXPECT_EQ(l->capacity, c.capacity) << "needed " << c.needed;
        EXPECT_EQ(resize_list(l.get(), c.needed), STATUS_OK);
        EXPECT_EQ(l->capacity, c.capacity) << "a second resize changes nothing";
    }
}

// A new list has no block; the first append asks for one element and gets 16, the next fifteen
// fit, and the seventeenth needs 17 and gets 32.
TEST(List, AppendingOneAtATimeReallocatesAtSeventeen) {
    list_ptr l(new_list(sizeof(uint32_t)));
    EXPECT_EQ(l->capacity, 0u);
    EXPECT_EQ(l->data, nullptr);
    for (uint32_t i = 0; i < 17; i++) {
        ASSERT_EQ(add_list_element(l.get(), &i), STATUS_OK);
        EXPECT_EQ(l->capacity, i < 16 ? 16u : 32u);
    }
    // The first sixteen values must come through the move to the larger block.
    for (uint32_t i = 0; i < 17; i++) {
        EXPECT_EQ(*list_at<uint32_t>(l.get(), i), i);
    }
}

TEST(List, AccessAtAndPastTheEnd) {
    list_ptr l = bytes_list({10, 20, 30});
    EXPECT_EQ(get_list_length(l.get()), 3u);
    EXPECT_EQ(*list_at<uint8_t>(l.get(), 2), 30);
    EXPECT_EQ(get_list_element(l.get(), 3), nullptr);
    // The cast gives the largest uint32_t index, which must be refused like any other past the
    // end.
    EXPECT_EQ(get_list_element(l.get(), static_cast<uint32_t>(-1)), nullptr);
    // Counted from the end, index 0 is the last element and count - 1 the first; count itself lies
    // before the start.
    EXPECT_EQ(*static_cast<uint8_t *>(get_list_element_from_end(l.get(), 0)), 30);
    EXPECT_EQ(*static_cast<uint8_t *>(get_list_element_from_end(l.get(), 2)), 10);
    EXPECT_EQ(get_list_element_from_end(l.get(), 3), nullptr);
    EXPECT_EQ(is_list_empty(l.get()), 0);

    uint8_t seven = 7;
    EXPECT_EQ(replace_list_element(l.get(), 1, &seven), STATUS_OK);
    EXPECT_EQ(*list_at<uint8_t>(l.get(), 1), 7);
    // Replacing needs an existing index; index 3 of a three-element list fails rather than
    // appending.
    EXPECT_EQ(replace_list_element(l.get(), 3, &seven), STATUS_FAILED);

    uint32_t capacity = l->capacity;
    // Emptying drops the elements but keeps the block, so the capacity is as before.
    empty_list(l.get());
    EXPECT_EQ(is_list_empty(l.get()), 1);
    EXPECT_EQ(l->capacity, capacity);
}

TEST(List, PopTakesTheLastAndFailsWhenEmpty) {
    list_ptr l = bytes_list({1, 2});
    uint8_t value = 0;
    EXPECT_EQ(pop_list_element(l.get(), &value), STATUS_OK);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(pop_list_element(l.get(), &value), STATUS_OK);
    EXPECT_EQ(value, 1);
    value = 99;
    // Popping from an empty list fails and leaves the destination as it was, here 99.
    EXPECT_EQ(pop_list_element(l.get(), &value), STATUS_FAILED);
    EXPECT_EQ(value, 99);
}

TEST(List, ConcatAppendsInOrderAndRefusesOtherElementSizes) {
    list_ptr a = bytes_list({1, 2});
    list_ptr b = bytes_list({3, 4, 5});
    ASSERT_EQ(concat_lists(a.get(), b.get()), STATUS_OK);
    ASSERT_EQ(get_list_length(a.get()), 5u);
    for (uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ(*list_at<uint8_t>(a.get(), i), i + 1);
    }
    EXPECT_EQ(get_list_length(b.get()), 3u);

    list_ptr wide(new_list(8));
    uint64_t big = 1;
    add_list_element(wide.get(), &big);
    // Elements of 1 and 8 bytes cannot be joined; the call fails before either list changes.
    EXPECT_EQ(concat_lists(a.get(), wide.get()), STATUS_FAILED);
    EXPECT_EQ(get_list_length(a.get()), 5u);
    EXPECT_EQ(get_list_length(wide.get()), 1u);

    // Joining a list to itself doubles it: {3, 4, 5} becomes {3, 4, 5, 3, 4, 5}, so index 5 holds
    // 5.
    ASSERT_EQ(concat_lists(b.get(), b.get()), STATUS_OK);  // a list joined to itself
    EXPECT_EQ(get_list_length(b.get()), 6u);
    EXPECT_EQ(*list_at<uint8_t>(b.get(), 5), 5);
}

TEST(List, ExactConcatGivesABlocklessListABlockOfTheElementsNumber) {
    list_ptr runs = bytes_list({7, 8, 9});
    struct case_ {
        const char *name;
        std::initializer_list<uint8_t> start;
        uint32_t capacity;  // after joining the three
    } const cases[] = {
        {"no block yet: exactly three", {}, 3},
        {"a block already: the growth rule", {1}, 16},
    };
    // A list with no block gets one of exactly the elements' number; a list that already has a
    // block keeps to the growth rule, so one element plus three stays in the 16 it got on its
    // first append.
    for (const case_ &k : cases) {
        list_ptr l = bytes_list(k.start);
        ASSERT_EQ(concat_lists_exactly(l.get(), runs.get()), STATUS_OK) << k.name;
        EXPECT_EQ(l->capacity, k.capacity) << k.name;
        ASSERT_EQ(get_list_length(l.get()), k.start.size() + 3) << k.name;
        EXPECT_EQ(*list_at<uint8_t>(l.get(), l->count - 1), 9) << k.name;
        // A list that does grow after all follows the growth rule again.
        uint8_t more = 10;
        // In the first case the list holds three elements in a block of 3, so this append must
        // grow past the exact block.
        ASSERT_EQ(add_list_element(l.get(), &more), STATUS_OK) << k.name;
        EXPECT_EQ(*list_at<uint8_t>(l.get(), l->count - 1), 10) << k.name;
    }
    list_ptr empty(new_list(1));
    list_ptr target(new_list(1));
    ASSERT_EQ(concat_lists_exactly(target.get(), empty.get()), STATUS_OK);
    // Joining an empty list makes no block at all.
    EXPECT_EQ(target->data, nullptr);
    list_ptr wide(new_list(8));
    EXPECT_EQ(concat_lists_exactly(wide.get(), runs.get()), STATUS_FAILED);
    EXPECT_EQ(get_list_length(wide.get()), 0u);
    {
        refused_growth refused;
        // The exact block for three elements is refused, so the join fails with STATUS_NO_MEMORY
        // and the target is left empty and blockless.
        EXPECT_EQ(concat_lists_exactly(target.get(), runs.get()), STATUS_NO_MEMORY);
    }
    EXPECT_EQ(get_list_length(target.get()), 0u);
    EXPECT_EQ(target->capacity, 0u);
}

TEST(List, CloneCopiesElementsAndAnEmptyCloneHasNoBlock) {
    list_ptr l = bytes_list({4, 5, 6});
    list_ptr copy(clone_list(l.get()));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(get_list_length(copy.get()), 3u);
    // The clone has a block of its own, not the original's.
    EXPECT_NE(copy->data, l->data);
    EXPECT_EQ(*list_at<uint8_t>(copy.get(), 2), 6);

    list_ptr empty(new_list(12));
    list_ptr empty_copy(clone_list(empty.get()));
    ASSERT_NE(empty_copy, nullptr);
    EXPECT_EQ(empty_copy->element_size, 12u);
    EXPECT_EQ(empty_copy->capacity, 0u);
    // Cloning an empty list keeps its element size but allocates nothing.
    EXPECT_EQ(empty_copy->data, nullptr);
}

TEST(List, FailedGrowthLeavesTheListUnchanged) {
    list_ptr l(new_list(sizeof(uint32_t)));
    // Sixteen appends fill the first block of 16 exactly, so any further element needs a new one.
    for (uint32_t i = 0; i < 16; i++) {
        ASSERT_EQ(add_list_element(l.get(), &i), STATUS_OK);
    }
    void *block = l->data;
    {
        refused_growth refuse;
        uint32_t more = 16;
        // Each of these needs a larger block, so each fails: the append and the join with
        // STATUS_NO_MEMORY, the clone with null, and the stream read with no elements read.
        EXPECT_EQ(add_list_element(l.get(), &more), STATUS_NO_MEMORY);
        EXPECT_EQ(concat_lists(l.get(), l.get()), STATUS_NO_MEMORY);
        EXPECT_EQ(clone_list(l.get()), nullptr);
        EXPECT_EQ(read_list_elements_from_file(l.get(), 4, stdin), 0u);
    }
    EXPECT_EQ(l->count, 16u);
    EXPECT_EQ(l->capacity, 16u);
    // The same block at the same address: a refused growth touches neither the block nor the
    // count.
    EXPECT_EQ(l->data, block);
    for (uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(*list_at<uint32_t>(l.get(), i), i);
    }
}

TEST(List, ElementReleaseVisitsEveryElementInOrder) {
    // Static so that the lambda, which captures nothing, can reach it.
    static std::vector<int> visited;
    visited.clear();
    list *l = new_list(sizeof(int));
    for (int i = 0; i < 20; i++) {
        add_list_element(l, &i);
    }
    // Each element is visited in index order, 0 to 19.
    free_list_and_elements(l, [](void *element) { visited.push_back(*static_cast<int *>(element)); });
    ASSERT_EQ(visited.size(), 20u);
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(visited[i], i);
    }
    // Both release functions accept a null list.
    free_list(nullptr);
    free_list_and_elements(nullptr, nullptr);
    free_list(new_list(4));  // never held an element: only the record goes
}

TEST(List, ReadsWholeStreamsAndWritesThemBack) {
    // Sizes from none to several kilobytes, three of them about 1024, each read whole and written
    // back.
    for (size_t size : {0u, 1u, 1023u, 1024u, 1025u, 5000u}) {
        FILE *in = tmpfile();
        ASSERT_NE(in, nullptr);
        std::vector<uint8_t> bytes(size);
        bytes.reserve(1);  // a block even for size 0, for fwrite
        for (size_t i = 0; i < size; i++) {
            bytes[i] = static_cast<uint8_t>(i * 7);
        }
        fwrite(bytes.data(), 1, size, in);
        rewind(in);
        list_ptr l(new_list(1));
        EXPECT_EQ(read_list_from_file(l.get(), in), STATUS_OK) << size;
        ASSERT_EQ(get_list_length(l.get()), size);
        fclose(in);

        FILE *out = tmpfile();
        EXPECT_EQ(write_list_to_file(l.get(), out), STATUS_OK);
        rewind(out);
        // One byte more is asked for than was written, so a count of exactly size shows the file
        // holds nothing extra.
        std::vector<uint8_t> back(size + 1);
        EXPECT_EQ(fread(back.data(), 1, size + 1, out), size);
        back.resize(size);
        EXPECT_EQ(back, bytes);
        fclose(out);
    }
}

TEST(List, ReadErrorAndFailedWriteAreReported) {
    FILE *directory = fopen("/", "r");  // reading a directory fails at once
    ASSERT_NE(directory, nullptr);
    list_ptr l(new_list(1));
    // read_list_from_file reports that read error as STATUS_NO_MEMORY.
    EXPECT_EQ(read_list_from_file(l.get(), directory), STATUS_NO_MEMORY);
    fclose(directory);

    FILE *full = fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // Every write to /dev/full fails for lack of space; unbuffered, the failure shows while
    // write_list_to_file writes, not only at fclose.
    setvbuf(full, nullptr, _IONBF, 0);
    list_ptr data = bytes_list({1, 2, 3});
    EXPECT_EQ(write_list_to_file(data.get(), full), STATUS_FAILED);
    fclose(full);
}

// A view (capacity 0, its elements in memory it does not own) keeps its
// elements whatever changes it, and never hands that memory back.
TEST(List, AViewThatChangesKeepsItsElementsAndLeavesTheirMemory) {
    // Static, so the bytes outlive each list; const_cast only because data is a non-const pointer,
    // and held[0] staying 1 shows nothing was written through it.
    static const uint8_t held[] = {1, 2, 3};
    const auto view = [] {
        list_ptr l(new_list(1));
        l->data = const_cast<uint8_t *>(held);
        l->count = 3;
        return l;
    };
    list_ptr runs = bytes_list({7});
    struct change {
        const char *name;
        // A plain function pointer, so concat_lists and concat_lists_exactly fit as they are and
        // the other changes as lambdas that capture nothing.
        status_code (*apply)(list *l, const list *other);
        std::vector<uint8_t> after;
    } const changes[] = {
        {"an element added", [](list *l, const list *) -> status_code { uint8_t v = 9; return add_list_element(l, &v); },
         {1, 2, 3, 9}},
        {"room made", [](list *l, const list *) -> status_code { return make_list_room(l, 40); }, {1, 2, 3}},
        {"resized", [](list *l, const list *) -> status_code { return resize_list(l, 40); }, {1, 2, 3}},
        {"joined exactly", concat_lists_exactly, {1, 2, 3, 7}},
        {"joined", concat_lists, {1, 2, 3, 7}},
        {"fitted", [](list *l, const list *) -> status_code { fit_list(l); return STATUS_OK; }, {1, 2, 3}},
    };
    for (const change &c : changes) {
        list_ptr l = view();
        // Adding or joining must copy the three viewed elements into a block of the list's own
        // ahead of the new ones; room, resize and fit must keep them too.
        ASSERT_EQ(c.apply(l.get(), runs.get()), STATUS_OK) << c.name;
        ASSERT_EQ(get_list_length(l.get()), c.after.size()) << c.name;
        for (uint32_t i = 0; i < c.after.size(); i++)
            EXPECT_EQ(*list_at<uint8_t>(l.get(), i), c.after[i]) << c.name << ", element " << i;
        EXPECT_EQ(held[0], 1) << c.name;
        // Capacity still 0 means the change made no block of its own; lists that did get one are
        // released normally by list_ptr.
        if (l->capacity == 0) {
            // Still the view: the list must not release what it never owned.
            l->data = nullptr;
            l->count = 0;
        }
    }
}
