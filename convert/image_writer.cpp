// The image writer, on ImageMagick 6 (MagickCore). The library is started
// only when an image format is first asked for; its format registry gives
// the image output types. Pictures become library images built from float
// RGB samples, several of them one sequence, written in the format
// "<TYPE>" to a stream the writer opens on the output name, or as
// "<TYPE>:-" to standard output itself. Version 6 reports an
// error without ending the program, so every result is checked and every
// failure ends the writer with -1 after the library's message.
#include "image_writer.h"

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "image_costs.h"
#include "image_library.h"
#include "image_limits.h"
#include "output_formats.h"
#include "picture/picture_files.h"
#include "text_writer_frame.h"

namespace {

// Longer image file names are refused: the writer keeps to a file-name
// field of 2053 bytes with the zero (version 6's field is larger still).
constexpr size_t longest_image_file_name = 2052;

// Copies of the library's format names and descriptions, which the registry
// records point at; they live as long as the program.
std::list<std::string> &format_texts() {
    static std::list<std::string> texts;
    return texts;
}

const char *keep_text(const char *text) {
    format_texts().emplace_back(text != nullptr ? text : "");
    return format_texts().back().c_str();
}

// The library's entry points, set by the routines below that need it.
const image_library *magick = nullptr;

// Reports what the library left in an exception record, as its default
// handlers do (an error's line; a warning's line, after which work goes on).
void report_exception(ExceptionInfo *exception, const char *fallback_reason) {
    if (exception->severity == UndefinedException) {
        // The library failed without saying why.
        magick->MagickError(ResourceLimitError, fallback_reason, nullptr);
        return;
    }
    magick->CatchException(exception);
}

struct exception_record {
    ExceptionInfo *info = magick->AcquireExceptionInfo();
    ~exception_record() { magick->DestroyExceptionInfo(info); }
};

// One library image from a picture: its planes as red, green and blue
// float samples, imported a row at a time. (This is what the library's
// ConstituteImage does, less its fault: version 6.9.11 aborts the program
// when the size passes the library's resource limits.) None when it cannot
// be built (reported already).
Image *make_image_from_paint_data(const paint_data_section *picture) {
    size_t columns = picture->x_size;
    Image *image = magick->AcquireImage(nullptr);
    if (image == nullptr) {
        magick->MagickError(ResourceLimitError, "MemoryAllocationFailed", "image");
        return nullptr;
    }
    bool built = magick->SetImageExtent(image, columns, picture->y_size) != MagickFalse;
    std::unique_ptr<float[]> row;
    if (built) {
        row.reset(new (std::nothrow) float[3 * columns]);
        if (row == nullptr) {
            built = false;
            magick->ThrowMagickException(&image->exception, GetMagickModule(), ResourceLimitError,
                                         "MemoryAllocationFailed", "`%s'", "pixel row");
        }
    }
    for (size_t y = 0; built && y < picture->y_size; y++) {
        const size_t first = y * columns;
        for (size_t x = 0; x < columns; x++) {
            row[3 * x] = picture->red[first + x];
            row[3 * x + 1] = picture->green[first + x];
            row[3 * x + 2] = picture->blue[first + x];
        }
        built = magick->ImportImagePixels(image, 0, static_cast<ssize_t>(y), columns, 1, "RGB",
                                          FloatPixel, row.get()) != MagickFalse;
    }
    if (!built) {
        report_exception(&image->exception, "Cannot build an image of the picture");
        magick->DestroyImage(image);
        return nullptr;
    }
    // Psion pictures have at most 8 bits a channel (grey levels, palette
    // colours, channels of 4 to 8 bits widened to 8): 8-bit samples keep
    // every level apart, where float samples would ask formats for 32 bits.
    // A grey picture's equal channels come out as 8-bit grey.
    image->depth = 8;
    return image;
}

// The name under which the library writes to standard output.
constexpr const char *library_standard_output = "-";

// The image file name: the type name, a colon and the output name, which
// is "-" (the library's standard output) for the standard output name.
std::string make_image_file_name(const char *type_name, const char *output_name) {
    const char *path =
        strcmp(output_name, STANDARD_OUTPUT_NAME) == 0 ? library_standard_output : output_name;
    return std::string(type_name) + ":" + path;
}

// The library reads a name it writes to: "%d" and the like become scene
// numbers and "%%" a "%", a "[...]" at the end selects scenes or a size, a
// leading "@" names a list of files, "fd:N" a descriptor and "-" standard
// output. So the writer opens a named output itself and hands the library
// the stream; the name goes along only as a label (format names built from
// it, messages), kept from those readings: "%" doubled, and "./" before a
// relative name so that no prefix of the library's begins it.
std::string make_image_label(const char *type_name, const char *output_name) {
    std::string label = std::string(type_name) + ":";
    if (output_name[0] != '/') label += "./";
    for (const char *p = output_name; *p != '\0'; p++) {
        label += *p;
        if (*p == '%') label += '%';
    }
    return label;
}

// The whole sequence is checked, as the library's exception of one image
// covers its sequence.
bool write_failed(Image *image, MagickBooleanType written) {
    ExceptionType severity = magick->CatchImageException(image);
    return written == MagickFalse || severity >= ErrorException;
}

// Reports a failure of the output the way the library reports its own (its
// words for it, in English), with the system's reason when there is one.
void report_output_failure(const char *tag, const char *path, int error) {
    exception_record exception;
    if (error != 0) {
        magick->ThrowMagickException(exception.info, GetMagickModule(), FileOpenError, tag,
                                     "`%s': %s", path, strerror(error));
    } else {
        magick->ThrowMagickException(exception.info, GetMagickModule(), FileOpenError, tag, "`%s'",
                                     path);
    }
    magick->CatchException(exception.info);
}

// Writes the sequence to the named file through a stream of the writer's
// own; false on failure (reported), and then nothing is left under the name.
bool write_to_named_file(Image *sequence, ImageInfo *options, const char *path) {
    // Read and write: the TIFF encoder reads back what it wrote for a sequence.
    FILE *file = fopen(path, "w+b");
    if (file == nullptr) {
        report_output_failure("unable to open image", path, errno);
        return false;
    }
    guard_image_output(path, file);
    options->file = file;
    bool failed = write_failed(sequence, magick->WriteImage(options, sequence));
    options->file = nullptr;
    bool unwritten = ferror(file) != 0;
    if (fclose(file) != 0 || unwritten) {
        if (!failed) report_output_failure("unable to write file", path, errno);
        failed = true;
    }
    failed = failed || image_write_failed();
    // A write that failed without a word (a file the library left missing
    // or empty, a coder that gave no reason) is reported in the library's
    // words.
    if (failed && !image_error_reported()) report_output_failure("unable to write image", path, 0);
    release_image_output(failed);
    return !failed;
}

// Every picture of the same size: a sequence as coalescing made it, each
// frame on a canvas of its own size, left in place by the next. Pictures
// of different sizes keep their own sizes, on a canvas that holds the
// largest, so that nothing of any picture is cut or covered.
void lay_out_sequence(Image *sequence) {
    size_t width = 0, height = 0;
    bool same_size = true;
    for (Image *image = sequence; image != nullptr; image = image->next) {
        width = std::max(width, image->columns);
        height = std::max(height, image->rows);
        same_size = same_size && image->columns == sequence->columns && image->rows == sequence->rows;
    }
    for (Image *image = sequence; image != nullptr; image = image->next) {
        image->page.width = width;
        image->page.height = height;
        image->page.x = 0;
        image->page.y = 0;
        if (same_size) image->dispose = NoneDispose;
    }
}

// Whether the output name ends in an extension that names a format the
// library can write (standard output's name has none).
bool names_writable_format(const char *output_name) {
    const char *slash = strrchr(output_name, '/');
    const char *dot = strrchr(slash != nullptr ? slash : output_name, '.');
    if (dot == nullptr || dot[1] == '\0') return false;
    std::string extension(dot + 1);
    uppercase_string(extension.data());
    exception_record exception;
    const MagickInfo *format = magick->GetMagickInfo(extension.c_str(), exception.info);
    return format != nullptr && format->encoder != nullptr;
}

// What the pictures ask the writer to make.
picture_load load_of(const std::vector<const paint_data_section *> &pictures) {
    picture_load load{pictures.size(), 0};
    for (const paint_data_section *picture : pictures) {
        uint64_t pixels = static_cast<uint64_t>(picture->x_size) * picture->y_size;
        load.pixels += pixels;
        if (picture->colours == PICTURE_CHANNELS) load.channel_pixels += pixels;
        load.longest_side = std::max({load.longest_side, picture->x_size, picture->y_size});
    }
    return load;
}

// Says what would hold a file of more pictures than the type holds, before
// the refusal's own line: how many the type holds, how many the file has,
// and the types that hold any number (those of them the library writes).
void explain_picture_count(const char *type_name, uint64_t most, size_t count) {
    std::vector<std::string> holders;
    for (const char *name : {"TIFF", "GIF"}) {
        exception_record exception;
        const MagickInfo *format = magick->GetMagickInfo(name, exception.info);
        if (format != nullptr && format->encoder != nullptr &&
            magick->GetMagickAdjoin(format) != MagickFalse) {
            holders.push_back(name);
        }
    }
    if (most == 1) {
        fprintf(stderr, "%s holds one picture, this file has %zu", type_name, count);
    } else {
        fprintf(stderr, "%s holds at most %llu pictures, this file has %zu", type_name,
                static_cast<unsigned long long>(most), count);
    }
    if (holders.size() == 1) fprintf(stderr, ": %s holds them all", holders[0].c_str());
    if (holders.size() == 2) {
        fprintf(stderr, ": %s and %s hold them all", holders[0].c_str(), holders[1].c_str());
    }
    fputc('\n', stderr);
}

// Builds, links, lays out (for several) and writes the pictures; -1 on any
// refusal or failure. Everything that can refuse the pictures is asked
// before anything is built or opened.
int write_pictures(const std::vector<const paint_data_section *> &pictures, bool sketch,
                   uint64_t file_length, const char *output_name, const char *type_name) {
    magick = open_image_library();
    if (magick == nullptr) return -1;
    exception_record exception;
    const MagickInfo *format = magick->GetMagickInfo(type_name, exception.info);
    if (format == nullptr || format->encoder == nullptr) return -1;
    if (pictures.empty()) return -1;
    if (!sketch && pictures.size() > 1 && magick->GetMagickAdjoin(format) == MagickFalse) {
        explain_picture_count(type_name, 1, pictures.size());
        return -1;
    }
    const image_type_limit &limit = find_image_type_limit(type_name);
    if (limit.reach == TYPE_HOLDS_AT_MOST && pictures.size() > limit.most_pictures) {
        explain_picture_count(type_name, limit.most_pictures, pictures.size());
        return -1;
    }
    if (make_image_file_name(type_name, output_name).size() > longest_image_file_name) return -1;
    picture_load load = load_of(pictures);
    if (check_image_cost(type_name, load, file_length, names_writable_format(output_name)) !=
        IMAGE_COST_FITS) {
        return -1;
    }
    set_image_limits(magick, load, file_length);
    guard_image_errors(magick, type_name);
    // Encoders take and release blocks of hundreds of kilobytes for every
    // image (the GIF encoder a colour map of 512 KB): kept in the heap
    // rather than mapped and unmapped each time, they cost no page faults.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
    bool to_standard_output = strcmp(output_name, STANDARD_OUTPUT_NAME) == 0;
    std::string file_name = to_standard_output ? make_image_file_name(type_name, output_name)
                                               : make_image_label(type_name, output_name);

    // Linked at its end, which is kept, so that building the sequence takes
    // one step per picture.
    Image *sequence = nullptr;
    Image *last = nullptr;
    for (const paint_data_section *picture : pictures) {
        Image *image = make_image_from_paint_data(picture);
        if (image == nullptr) {
            // Nothing that failed is linked in; what was built goes.
            if (sequence != nullptr) magick->DestroyImageList(sequence);
            return -1;
        }
        if (last == nullptr) {
            sequence = image;
        } else {
            last->next = image;
            image->previous = last;
        }
        last = image;
    }
    if (pictures.size() > 1) lay_out_sequence(sequence);
    // Fits: the field is larger than the longest name and its doubled signs.
    snprintf(sequence->filename, sizeof sequence->filename, "%s", file_name.c_str());

    ImageInfo *options = magick->CloneImageInfo(nullptr);
    bool failed = options == nullptr;
    if (!failed && to_standard_output) {
        failed = write_failed(sequence, magick->WriteImage(options, sequence));
    } else if (!failed) {
        failed = !write_to_named_file(sequence, options, output_name);
    }
    if (options != nullptr) magick->DestroyImageInfo(options);
    magick->DestroyImageList(sequence);
    return failed ? -1 : 0;
}

int write_mbm_images(const char *output_name, const mbm_file *file, uint64_t file_length,
                     const char *type_name) {
    std::vector<const paint_data_section *> pictures;
    for (uint32_t i = 0; i < get_list_length(file->pictures); i++) {
        pictures.push_back(list_at<paint_data_section>(file->pictures, i));
    }
    return write_pictures(pictures, false, file_length, output_name, type_name);
}

int write_clipart_images(const char *output_name, const clipart_file *file, uint64_t file_length,
                         const char *type_name) {
    std::vector<const paint_data_section *> pictures;
    for (uint32_t i = 0; i < get_list_length(file->sections); i++) {
        pictures.push_back(list_at<clipart_section>(file->sections, i)->picture);
    }
    return write_pictures(pictures, false, file_length, output_name, type_name);
}

// The Sketch picture as it is stored: the form's offsets, cuts and
// magnifications are not applied.
int write_sketch_image(const char *output_name, const sketch_file *file, uint64_t file_length,
                       const char *type_name) {
    return write_pictures({file->sketch->picture}, true, file_length, output_name, type_name);
}

}  // namespace

status_code register_image_formats(list *formats) {
    magick = open_image_library();
    if (magick == nullptr) return STATUS_OK;  // no library, no image types
    exception_record exception;
    size_t count = 0;
    const MagickInfo **infos = magick->GetMagickInfoList("*", &count, exception.info);
    if (infos == nullptr) return STATUS_OK;  // a library without formats adds no types
    status_code status = STATUS_OK;
    for (size_t i = 0; i < count && status == STATUS_OK; i++) {
        if (infos[i]->encoder == nullptr) continue;  // read-only formats
        output_format record{keep_text(infos[i]->name), keep_text(infos[i]->description),
                             write_image};
        status = add_list_element(formats, &record);
    }
    magick->RelinquishMagickMemory(infos);
    return status;
}

int write_image(const char *output_name, const psion_file *file, const char *type_name) {
    switch (file->type) {
    case FILE_TYPE_MBM:
        return write_mbm_images(output_name, static_cast<const mbm_file *>(file->file),
                                file->file_length, type_name);
    case FILE_TYPE_CLIPART:
        return write_clipart_images(output_name, static_cast<const clipart_file *>(file->file),
                                    file->file_length, type_name);
    case FILE_TYPE_SKETCH:
        return write_sketch_image(output_name, static_cast<const sketch_file *>(file->file),
                                  file->file_length, type_name);
    default:
        return -1;
    }
}
