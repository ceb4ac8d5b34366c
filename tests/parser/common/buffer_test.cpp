// The byte buffer: bounded byte access and reading a stream.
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
