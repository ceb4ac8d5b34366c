// Extended attributes of PC files and folders: a value written under a name
// is the Linux user attribute of that name, byte for byte, and reads back
// whole or cut to the reader's buffer with its full length.
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <string>

#include "extended_attributes.h"
#include "os_errors.h"
#include "temp_files.h"

namespace {

std::string linux_attribute(const std::string &path, const char *name) {
    char value[256];
    ssize_t length = getxattr(path.c_str(), name, value, sizeof value);
    return length < 0 ? "<none>" : std::string(value, static_cast<size_t>(length));
}

TEST(ExtendedAttributes, AValueIsTheUserAttributeOfItsNameByteForByte) {
    temporary_directory directory;
    std::string file = directory.file("a.txt");
    ASSERT_TRUE(write_file(file, "bytes"));
    // The length argument keeps the embedded NUL, so all 7 bytes count; splitting the literal
    // stops the hex escape from swallowing the '0' after it.
    const std::string value("\xFD\xFF\x02\x00" "0\0z", 7);
    // The same value goes on a file and on a folder, so both kinds of path are covered.
    for (const std::string &path : {file, directory.path()}) {
        ASSERT_EQ(write_extended_attribute(path.c_str(), "PSIONEA", value.data(), value.size()), 0);
        EXPECT_EQ(linux_attribute(path, "user.PSIONEA"), value);
        char back[16] = {};
        size_t length = 0;
        // A return of 1 means found, and length gets the stored size, which is 7 here and fits
        // back's 16 bytes.
        ASSERT_EQ(read_extended_attribute(path.c_str(), "PSIONEA", back, sizeof back, &length), 1);
        EXPECT_EQ(std::string(back, length), value);
    }
    // A second value replaces the first; the file's bytes stay.
    ASSERT_EQ(write_extended_attribute(file.c_str(), "PSIONEA", "xy", 2), 0);
    EXPECT_EQ(linux_attribute(file, "user.PSIONEA"), "xy");
    EXPECT_EQ(read_file(file), "bytes");
}

TEST(ExtendedAttributes, AValueLongerThanTheBufferIsCutWithItsWholeLengthTold) {
    temporary_directory directory;
    std::string file = directory.file("a.txt");
    ASSERT_TRUE(write_file(file, ""));
    std::string value(3000, 'v');
    ASSERT_EQ(write_extended_attribute(file.c_str(), "LONG", value.data(), value.size()), 0);
    char back[8] = {};
    size_t length = 0;
    // Only 4 bytes may be copied, yet length reports all 3000, so a caller can tell the value was
    // cut.
    ASSERT_EQ(read_extended_attribute(file.c_str(), "LONG", back, 4, &length), 1);
    EXPECT_EQ(length, 3000u);
    // back was zeroed, so byte 4 onward stays NUL and the string stops after four characters.
    EXPECT_EQ(std::string(back), "vvvv");
    ASSERT_EQ(write_extended_attribute(file.c_str(), "EMPTY", "", 0), 0);
    // An empty value still counts as present and returns 1, unlike a missing attribute.
    ASSERT_EQ(read_extended_attribute(file.c_str(), "EMPTY", back, sizeof back, &length), 1);
    EXPECT_EQ(length, 0u);
}

TEST(ExtendedAttributes, AMissingFileOrAttributeIsNotFound) {
    temporary_directory directory;
    std::string file = directory.file("a.txt");
    ASSERT_TRUE(write_file(file, ""));
    char back[8];
    size_t length = 99;
    // A missing attribute returns 0, and so does a missing file below.
    EXPECT_EQ(read_extended_attribute(file.c_str(), "PSIONEA", back, sizeof back, &length), 0);
    std::string missing = directory.file("missing");
    EXPECT_EQ(read_extended_attribute(missing.c_str(), "PSIONEA", back, sizeof back, &length), 0);
    // length is left as it was, 99, when nothing is found.
    EXPECT_EQ(length, 99u);
    // Writing reports a missing file with an OS error code, where reading only says not found.
    EXPECT_EQ(write_extended_attribute(missing.c_str(), "PSIONEA", "x", 1), OS_ERROR_FILE_NOT_FOUND);
}

}  // namespace
