// The byte buffer: bounded byte access, reading a stream, references patched
// with the offsets of their targets, and joining two buffers.
#include <gtest/gtest.h>

#include <cstdio>

#include "parser_support.h"

namespace {

std::vector<uint8_t> buffer_bytes(const buffer *b) {
    std::vector<uint8_t> result;
    for (uint32_t i = 0; i < get_buffer_length(b); i++) {
        result.push_back(*get_buffer_byte(b, i));
    }
    return result;
}

}  // namespace

TEST(Buffer, ByteAccessStopsAtTheLength) {
    buffer_ptr b = make_buffer({1, 2, 3});
    EXPECT_EQ(get_buffer_length(b.get()), 3u);
    EXPECT_EQ(*get_buffer_byte(b.get(), 2), 3);
    EXPECT_EQ(get_buffer_byte(b.get(), 3), nullptr);
    EXPECT_EQ(get_buffer_byte(b.get(), 0xffffffff), nullptr);
    free_buffer(nullptr);
}

TEST(Buffer, ReadsAStreamWholeAndAnEmptyOneAsNothing) {
    FILE *in = tmpfile();
    const char bytes[] = "\r\n\x1a\0z";
    fwrite(bytes, 1, sizeof bytes, in);
    rewind(in);
    buffer_ptr b(new_buffer());
    EXPECT_EQ(read_buffer_from_file(b.get(), in), STATUS_OK);
    EXPECT_EQ(buffer_bytes(b.get()), std::vector<uint8_t>(bytes, bytes + sizeof bytes));
    EXPECT_EQ(read_buffer_from_file(b.get(), in), STATUS_OK);  // already at its end
    EXPECT_EQ(get_buffer_length(b.get()), sizeof bytes);
    rewind(in);
    EXPECT_EQ(read_buffer_bytes_from_file(b.get(), 2, in), 2u);
    EXPECT_EQ(get_buffer_length(b.get()), sizeof bytes + 2);
    fclose(in);
}

TEST(Buffer, ReferencePatchedWithItsTargetOffset) {
    buffer_ptr b(new_buffer());
    uint32_t id = new_unique_id();
    ASSERT_EQ(add_buffer_reference(b.get(), id), STATUS_OK);
    EXPECT_EQ(list_at<buffer_mark>(b->references, 0)->offset, 0u);
    EXPECT_EQ(get_buffer_length(b.get()), 4u);
    ASSERT_EQ(add_buffer_target(b.get(), id), STATUS_OK);
    ASSERT_EQ(add_buffer_byte(b.get(), 0xaa), STATUS_OK);
    ASSERT_EQ(add_buffer_target(b.get(), id), STATUS_OK);  // a later target of the same id
    ASSERT_EQ(resolve_buffer_references(b.get()), STATUS_OK);
    EXPECT_EQ(buffer_bytes(b.get()), (std::vector<uint8_t>{4, 0, 0, 0, 0xaa}));
    EXPECT_EQ(get_list_length(b->references), 0u);
    EXPECT_EQ(get_list_length(b->targets), 0u);
}

TEST(Buffer, ReferenceWithoutTargetFails) {
    buffer_ptr b(new_buffer());
    uint32_t id = new_unique_id();
    ASSERT_EQ(add_buffer_reference(b.get(), id), STATUS_OK);
    EXPECT_EQ(resolve_buffer_references(b.get()), STATUS_FAILED);
    EXPECT_EQ(get_list_length(b->references), 1u);
}

TEST(Buffer, UniqueIdsCountUp) {
    uint32_t first = new_unique_id();
    EXPECT_EQ(new_unique_id(), first + 1);
    EXPECT_EQ(new_unique_id(), first + 2);
}

TEST(Buffer, ConcatShiftsTheOtherMarksAndAppendsItsBytes) {
    buffer_ptr b = make_buffer({9, 9});
    buffer_ptr other(new_buffer());
    uint32_t id = new_unique_id();
    add_buffer_reference(other.get(), id);
    add_buffer_target(other.get(), id);
    ASSERT_EQ(concat_buffers(b.get(), other.get()), STATUS_OK);
    ASSERT_EQ(resolve_buffer_references(b.get()), STATUS_OK);
    EXPECT_EQ(buffer_bytes(b.get()), (std::vector<uint8_t>{9, 9, 6, 0, 0, 0}));
    EXPECT_EQ(concat_buffers(b.get(), b.get()), STATUS_FAILED);
}

TEST(Buffer, WritesItsBytes) {
    buffer_ptr b = make_buffer({'P', 's', 'i'});
    FILE *out = tmpfile();
    EXPECT_EQ(write_buffer_to_file(b.get(), out), STATUS_OK);
    rewind(out);
    char back[4] = {};
    EXPECT_EQ(fread(back, 1, 4, out), 3u);
    EXPECT_STREQ(back, "Psi");
    fclose(out);
}
