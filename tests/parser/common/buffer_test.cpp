// The byte buffer: bounded byte access, reading a stream, a regular file
// mapped from where its stream stands, and the largest length it holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "parser_support.h"
#include "temp_files.h"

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

TEST(Buffer, ARegularFileIsMappedFromWhereItsStreamStands) {
    std::string bytes;
    for (int i = 0; i < 9000; i++) bytes += static_cast<char>(i * 7);
    temporary_directory directory;
    std::string path = directory.file("input");
    ASSERT_TRUE(write_file(path, bytes));
    // Where the stream stands: its start, a position sought, and a position
    // after a read that made the stream buffer far more than it gave.
    struct start_case {
        const char *name;
        long skipped;
        bool by_reading;
    };
    for (const start_case &start : {start_case{"start", 0, false}, start_case{"sought", 3, false},
                                    start_case{"read", 1, true}}) {
        FILE *in = fopen(path.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        if (start.by_reading) {
            ASSERT_NE(getc(in), EOF);
        } else {
            ASSERT_EQ(fseek(in, start.skipped, SEEK_SET), 0);
        }
        buffer_ptr b(new_buffer());
        EXPECT_EQ(read_buffer_from_file(b.get(), in), STATUS_OK) << start.name;
        EXPECT_NE(b->mapping, nullptr) << start.name;
        EXPECT_EQ(buffer_bytes(b.get()),
                  std::vector<uint8_t>(bytes.begin() + start.skipped, bytes.end()))
            << start.name;
        // The stream is consumed: a second read adds nothing and keeps the mapping.
        EXPECT_EQ(read_buffer_from_file(b.get(), in), STATUS_OK) << start.name;
        EXPECT_NE(b->mapping, nullptr) << start.name;
        EXPECT_EQ(getc(in), EOF) << start.name;
        fclose(in);
    }
}

TEST(Buffer, AMappedBufferCopiesItselfBeforeItGrowsAndKeepsItsBytesWhenPagesAreGivenBack) {
    std::string bytes(3 * 4096 + 5, 'a');
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<char>('a' + i % 26);
    temporary_directory directory;
    std::string path = directory.file("input");
    ASSERT_TRUE(write_file(path, bytes));
    FILE *in = fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    buffer_ptr b(new_buffer());
    ASSERT_EQ(read_buffer_from_file(b.get(), in), STATUS_OK);
    ASSERT_NE(b->mapping, nullptr);
    std::vector<uint8_t> expected(bytes.begin(), bytes.end());
    // Pages given back are read again from the file.
    release_buffer_pages(b.get(), 1, static_cast<uint32_t>(bytes.size()) - 1);
    release_buffer_pages(b.get(), 0, 0xffffffff);  // past the end: nothing
    EXPECT_EQ(buffer_bytes(b.get()), expected);
    // Appended bytes come after the file's, in a block of the buffer's own.
    EXPECT_EQ(add_buffer_byte(b.get(), 'Z'), STATUS_OK);
    expected.push_back('Z');
    EXPECT_EQ(b->mapping, nullptr);
    EXPECT_EQ(buffer_bytes(b.get()), expected);
    rewind(in);
    EXPECT_EQ(read_buffer_bytes_from_file(b.get(), 2, in), 2u);
    expected.push_back('a');
    expected.push_back('b');
    EXPECT_EQ(buffer_bytes(b.get()), expected);
    fclose(in);
}

TEST(Buffer, APipeIsReadNotMapped) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Some pages of bytes, fewer than the pipe holds.
    std::string bytes("psion\0bytes");
    for (int i = 0; i < 3 * 4096; i++) bytes += static_cast<char>('a' + i % 26);
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(ends[1]);
    FILE *in = fdopen(ends[0], "rb");
    ASSERT_NE(in, nullptr);
    buffer_ptr b(new_buffer());
    EXPECT_EQ(read_buffer_from_file(b.get(), in), STATUS_OK);
    EXPECT_EQ(b->mapping, nullptr);
    std::vector<uint8_t> expected(bytes.begin(), bytes.end());
    EXPECT_EQ(buffer_bytes(b.get()), expected);
    // Its bytes have no other copy: pages given back stay, and appended
    // bytes come after them.
    release_buffer_pages(b.get(), 0, get_buffer_length(b.get()));
    EXPECT_EQ(add_buffer_byte(b.get(), 'Z'), STATUS_OK);
    expected.push_back('Z');
    EXPECT_EQ(buffer_bytes(b.get()), expected);
    fclose(in);
}

TEST(Buffer, AFullBufferTakesNoMoreBytes) {
    // A sparse file of the largest length is mapped whole; a byte more
    // would need a 33-bit length.
    temporary_directory directory;
    std::string path = directory.file("largest");
    ASSERT_TRUE(write_file(path, "psion"));
    ASSERT_EQ(truncate(path.c_str(), 0xffffffff), 0);
    FILE *in = fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    buffer_ptr b(new_buffer());
    ASSERT_EQ(read_buffer_from_file(b.get(), in), STATUS_OK);
    ASSERT_EQ(get_buffer_length(b.get()), 0xffffffffu);
    errno = 0;
    EXPECT_EQ(add_buffer_byte(b.get(), 'Z'), STATUS_NO_MEMORY);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(get_buffer_length(b.get()), 0xffffffffu);
    EXPECT_EQ(*get_buffer_byte(b.get(), 4), 'n');
    fclose(in);
}
