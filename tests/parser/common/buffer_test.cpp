// The byte buffer: bounded byte access, reading a stream, a regular file
// mapped from where its stream stands, the largest length it holds, and the
// window through which a mapped file is read again.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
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

namespace {

// A mapped buffer of the file at path.
buffer_ptr mapped(const std::string &path) {
    FILE *in = fopen(path.c_str(), "rb");
    if (in == nullptr) return nullptr;
    buffer_ptr b(new_buffer());
    EXPECT_EQ(read_buffer_from_file(b.get(), in), STATUS_OK);
    fclose(in);
    EXPECT_NE(b->mapping, nullptr);
    return b;
}

std::string window_text(const buffer *b, uint32_t offset, uint32_t count) {
    const uint8_t *bytes = window_buffer_bytes(b, offset, count);
    return bytes ? std::string(reinterpret_cast<const char *>(bytes), count) : "(none)";
}

std::string letters(size_t count) {
    std::string bytes(count, 'a');
    for (size_t i = 0; i < count; i++) bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    return bytes;
}

// Sets the file's modification time to one long past, so that any write to
// it afterwards gives it another.
void date_back(const std::string &path) {
    const timespec times[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

// A mapped file is read again through a window of its own, in any order and
// for runs longer than the window, never past what the buffer holds; a
// buffer whose bytes are its own hands out pointers into them.
TEST(Buffer, TheWindowGivesTheBytesOfAMappedFileAndAPipesOwn) {
    const std::string bytes = letters(5 * 1024 * 1024 + 17);
    temporary_directory directory;
    std::string path = directory.file("input");
    ASSERT_TRUE(write_file(path, bytes));
    buffer_ptr b = mapped(path);
    ASSERT_NE(b, nullptr);
    const uint32_t length = get_buffer_length(b.get());
    struct run {
        uint32_t offset;
        uint32_t count;
    };
    for (const run r : {run{0, 10}, run{4 * 1024 * 1024, 4096}, run{100, 3 * 1024 * 1024},
                        run{1, length - 1}, run{length - 5, 5}, run{2 * 1024 * 1024 - 3, 6},
                        run{length, 0}}) {
        SCOPED_TRACE(std::to_string(r.offset) + " + " + std::to_string(r.count));
        EXPECT_EQ(window_text(b.get(), r.offset, r.count), bytes.substr(r.offset, r.count));
        // The window's own bytes, not the mapping's.
        if (r.count > 0) {
            EXPECT_NE(window_buffer_bytes(b.get(), r.offset, r.count),
                      get_buffer_byte(b.get(), r.offset));
        }
    }
    EXPECT_EQ(window_buffer_bytes(b.get(), length - 5, 6), nullptr);
    EXPECT_EQ(window_buffer_bytes(b.get(), length + 1, 0), nullptr);
    EXPECT_EQ(check_buffer_input(b.get()), BUFFER_INPUT_SOUND);

    buffer_ptr own = make_buffer({'p', 's', 'i', 'o', 'n'});
    EXPECT_TRUE(buffer_bytes_in_memory(own.get()));
    EXPECT_FALSE(buffer_bytes_in_memory(b.get()));
    EXPECT_EQ(window_buffer_bytes(own.get(), 1, 3), get_buffer_byte(own.get(), 1));
    EXPECT_EQ(check_buffer_input(own.get()), BUFFER_INPUT_SOUND);
}

// A file that shrinks after it was mapped gives zeros for what it no longer
// has, never its old bytes or a fault, and the buffer says that its input
// is gone; one written meanwhile says that it changed.
TEST(Buffer, AMappedFileThatShrinksOrChangesIsToldApart) {
    const std::string bytes = letters(3 * 1024 * 1024);
    temporary_directory directory;
    std::string path = directory.file("input");
    ASSERT_TRUE(write_file(path, bytes));
    date_back(path);
    {
        buffer_ptr b = mapped(path);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(window_text(b.get(), 0, 16), bytes.substr(0, 16));
        ASSERT_EQ(truncate(path.c_str(), 1024 * 1024), 0);
        EXPECT_EQ(check_buffer_input(b.get()), BUFFER_INPUT_GONE);
        // Past the window read before: the file gives a megabyte, then nothing.
        EXPECT_EQ(window_text(b.get(), 2 * 1024 * 1024 + 10, 8), std::string(8, '\0'));
        EXPECT_EQ(window_text(b.get(), 1024 * 1024 - 4, 8), bytes.substr(1024 * 1024 - 4, 4) + std::string(4, '\0'));
        EXPECT_EQ(check_buffer_input(b.get()), BUFFER_INPUT_GONE);
        // Grown back to its size, it stays gone: a window fell short.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes.size())), 0);
        EXPECT_EQ(check_buffer_input(b.get()), BUFFER_INPUT_GONE);
    }
    ASSERT_TRUE(write_file(path, bytes));
    date_back(path);
    buffer_ptr b = mapped(path);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(check_buffer_input(b.get()), BUFFER_INPUT_SOUND);
    FILE *out = fopen(path.c_str(), "r+b");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(fseek(out, 2 * 1024 * 1024, SEEK_SET), 0);
    ASSERT_GE(fputs("changed", out), 0);
    ASSERT_EQ(fclose(out), 0);
    EXPECT_EQ(check_buffer_input(b.get()), BUFFER_INPUT_CHANGED);
    // What the window reads is the file's now: the change is all it can tell.
    EXPECT_EQ(window_text(b.get(), 2 * 1024 * 1024, 7), "changed");
}
