// The parse entry and the root record: unrecognised files, types without a
// reader yet, the file-reader row adapter, release of none, and kit files cut
// at every length, all ending cleanly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "file_readers.h"
#include "kit.h"
#include "parser_support.h"
#include "psion_file.h"

using ::testing::HasSubstr;

namespace {

struct psion_release {
    void operator()(psion_file *f) const { free_psion_file(f); }
};
using psion_ptr = std::unique_ptr<psion_file, psion_release>;

// Parses data through a fresh buffer; f starts as a non-null marker that parse_psion_file is
// expected to replace, with a record or with null, before the psion_ptr adopts it.
psion_ptr parse(const kit::bytes &data, status_code *status) {
    buffer_ptr b = make_buffer(data);
    psion_file *f = reinterpret_cast<psion_file *>(&status);  // must be overwritten
    *status = parse_psion_file(b.get(), &f);
    return psion_ptr(f);
}

}  // namespace

// A stand-in document kind for the row adapter, with routines of external
// linkage as real readers have.
namespace sample_kind {

struct sample_document {
    char *text;
};
// Counts free_sample calls on non-null documents, so a test can see that a row's release reached
// free_sample.
int sample_releases = 0;
// Fails with a null result when offset has no byte in the buffer; otherwise it allocates a
// document with a one-byte text. The int argument is not used.
status_code read_sample(const buffer *b, int, uint32_t offset, sample_document **result) {
    if (get_buffer_byte(b, offset) == nullptr) {
        *result = nullptr;
        return STATUS_BAD_DATA;
    }
    *result = new sample_document{static_cast<char *>(malloc(1))};
    return STATUS_OK;
}
void free_sample(sample_document *d) {
    if (d != nullptr) {
        sample_releases++;
        free(d->text);
        delete d;
    }
}
// A document with no text; free_sample then frees a null pointer, which does nothing.
sample_document *new_empty_sample() {
    return new sample_document{nullptr};
}

}  // namespace sample_kind

using namespace sample_kind;

// An empty file, a checksum mismatch and a text file are not errors: the parse still returns
// STATUS_OK and a root record, of unknown type and with no document.
TEST(ParseEntry, EmptyAndCorruptFilesGiveTypeZeroWithoutDocument) {
    const struct {
        const char *what;
        kit::bytes data;
        const char *warning;
    } cases[] = {
        {"empty", {}, "Trying long read past the end of the file"},
        {"wrong checksum", kit::writer{}.u32(kit::uid_document).u32(kit::uid_application_document)
                               .u32(kit::uid_word).u32(0).data,
         "Checksum failed, file corrupted!"},
        {"text file", {'H', 'e', 'l', 'l', 'o', '\n'}, "UID1 has unknown value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        diagnostics_capture capture(2);
        status_code status = 1;
        psion_ptr f = parse(c.data, &status);
        EXPECT_EQ(status, STATUS_OK);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->type, FILE_TYPE_UNKNOWN);
        EXPECT_EQ(f->file, nullptr);
        std::vector<std::string> warnings = capture.warnings();
        // Each case warns at least twice: the first warning names the cause, and the last is the
        // same refusal every time.
        ASSERT_GE(warnings.size(), 2u);
        EXPECT_THAT(warnings.front(), HasSubstr(c.warning));
        EXPECT_EQ(warnings.back(), "WARNING (offset 00000000): Unknown file type: can't parse!");
    }
}

TEST(ParseEntry, SkeletonFilesAreReadOrRefusedByTheirReader) {
    for (const auto &[name, data] : kit::seed_files()) {
        // Only the skeleton and header seeds are parsed here.
        if (name.find("skeleton") == std::string::npos && name.find("header") == std::string::npos) {
            continue;  // whole files belong to their readers' tests
        }
        SCOPED_TRACE(name);
        diagnostics_capture capture(2);
        status_code status = 1;
        psion_ptr f = parse(data, &status);
        std::vector<std::string> warnings = capture.warnings();
        ASSERT_FALSE(warnings.empty());
        // Two outcomes are allowed: a record without a document for a type that has no reader, or
        // a refusal by the type's reader that leaves no record at all.
        if (f != nullptr && status == STATUS_OK && f->file == nullptr) {
            // No reader for this type yet: counted as not recognised.
            EXPECT_EQ(f->type, FILE_TYPE_UNKNOWN);
            EXPECT_EQ(warnings.back(), "WARNING (offset 00000000): Can't parse this file yet!");
        } else {
            // Its reader refuses a file holding no more than this.
            EXPECT_EQ(f, nullptr);
            EXPECT_NE(status, STATUS_OK);
            EXPECT_EQ(warnings.back(), "WARNING (offset 00000000): Reading of Psion File failed");
        }
    }
}

TEST(ParseEntry, RowAdapterReadsAndReleasesTypedDocuments) {
    // file_reader_row builds a row of untyped entry points from the typed routines at compile
    // time; without the fourth argument the row's make_empty yields null.
    constexpr file_reader row =
        file_reader_row<sample_document, read_sample, free_sample, new_empty_sample>(7);
    constexpr file_reader without_empty = file_reader_row<sample_document, read_sample, free_sample>(7);
    EXPECT_EQ(row.type, 7);
    EXPECT_EQ(without_empty.make_empty(), nullptr);
    // The buffer holds one byte, so offset 0 can be read and offset 1 lies past the end.
    buffer_ptr b = make_buffer({1});
    void *document = nullptr;
    EXPECT_EQ(row.read(b.get(), 2, 0, &document), STATUS_OK);
    ASSERT_NE(document, nullptr);
    // Reset just before the release, so the count shows exactly one free_sample call.
    sample_releases = 0;
    row.release(document);
    EXPECT_EQ(sample_releases, 1);
    // A non-null marker that the failed read must overwrite with null.
    document = reinterpret_cast<void *>(1);
    EXPECT_EQ(row.read(b.get(), 2, 1, &document), STATUS_BAD_DATA);
    EXPECT_EQ(document, nullptr);
    void *empty = row.make_empty();
    ASSERT_NE(empty, nullptr);
    // The empty document, whose text is null, goes through the same release.
    row.release(empty);
}

TEST(ParseEntry, ReleaseAcceptsNoneAndAnUnknownFile) {
    // Release accepts null and a record of unknown type without a document. Neither type 0 nor
    // type 7 yields an empty record, and the unknown type has no reader row.
    free_psion_file(nullptr);
    psion_file *f = new psion_file{FILE_TYPE_UNKNOWN, nullptr};
    free_psion_file(f);
    EXPECT_EQ(new_empty_psion_file(0), nullptr);
    EXPECT_EQ(new_empty_psion_file(7), nullptr);
    EXPECT_EQ(find_file_reader(FILE_TYPE_UNKNOWN), nullptr);
}

TEST(ParseEntry, EveryCutOfAKitFileEndsCleanly) {
    for (const auto &[name, data] : kit::seed_files()) {
        SCOPED_TRACE(name);
        // Every prefix, from no bytes up to and including the whole file.
        for (size_t size = 0; size <= data.size(); size++) {
            diagnostics_capture capture(4);  // every report formatted too
            status_code status = 1;
            psion_ptr f = parse(kit::bytes(data.begin(), data.begin() + size), &status);
            // Success must come with a record; failure must come with none and with one of the two
            // failure codes.
            if (status == STATUS_OK) {
                ASSERT_NE(f, nullptr) << size;
            } else {
                EXPECT_EQ(f, nullptr) << size;
                EXPECT_TRUE(status == STATUS_BAD_DATA || status == STATUS_NO_MEMORY) << size;
            }
        }
    }
}
