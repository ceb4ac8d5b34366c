// The parse entry: identifies the file in the buffer by its header and runs
// the file reader of its type, which builds the document below the root.
#include "common/copy_budget.h"
#include "common/diagnostics.h"
#include "common/file_identification.h"
#include "common/record_arena.h"
#include "text/layout_parts.h"
#include "file_readers.h"
#include "psion_file.h"

namespace {

status_code parse_with_reader(const buffer *b, psion_file **result) {
    *result = nullptr;
    psion_file *f = new (std::nothrow) psion_file{};
    if (f == nullptr) {
        report_warning(1, 0, "Reading of Psion File failed");
        return STATUS_NO_MEMORY;
    }
    f->file_length = get_buffer_length(b);
    uint32_t header_length = 0;
    f->type = identify_file_type(b, &header_length, nullptr);
    if (f->type == FILE_TYPE_UNKNOWN) {
        report_warning(1, 0, "Unknown file type: can't parse!");
        *result = f;
        return STATUS_OK;
    }
    const file_reader *reader = find_file_reader(f->type);
    if (reader == nullptr) {
        // Without a document no writer can take the file: it counts as not
        // recognised, so the caller reports a failed parse.
        report_warning(1, 0, "Can't parse this file yet!");
        f->type = FILE_TYPE_UNKNOWN;
        *result = f;
        return STATUS_OK;
    }
    // The document's records come from an arena of its own, which is
    // released with it: the model is built once and released whole. A model
    // takes about what its file does, so the arena's first block holds that.
    if ((f->arena = new_record_arena(get_buffer_length(b))) == nullptr) {
        delete f;
        report_warning(1, 0, "Reading of Psion File failed");
        return STATUS_NO_MEMORY;
    }
    record_arena *before = use_record_arena(f->arena);
    void *document = nullptr;
    // Copies of shared parts may take at most this much beside the model.
    set_copy_budget(64ull * get_buffer_length(b) + (32ull << 20));
    status_code status = reader->read(b, 2, header_length, &document);
    set_copy_budget(unbounded_copy_budget);
    forget_kept_fonts();
    if (status != STATUS_OK) {
        // A failing reader has released its partial document and hands out
        // none; one that breaks that rule still leaks nothing.
        if (document != nullptr) {
            reader->release(document);
        }
        use_record_arena(before);
        free_record_arena(f->arena);
        delete f;
        report_warning(1, 0, "Reading of Psion File failed");
        return status;
    }
    use_record_arena(before);
    f->file = document;
    *result = f;
    return STATUS_OK;
}

}  // namespace

status_code parse_psion_file(const buffer *b, psion_file **result) {
    return parse_psion_file_for(b, parse_needs{}, result);
}

status_code parse_psion_file_for(const buffer *b, const parse_needs &needs, psion_file **result) {
    set_parse_needs(needs);
    status_code status = parse_with_reader(b, result);
    set_parse_needs(parse_needs{});
    return status;
}
