// The thirteen remote file-operation wrappers and the retry loop they share.
// A handheld path that does not fit the path buffers, as given or once
// converted to the handheld's code page, is refused before any call is made;
// a path cut short could name a different file. So is one that the
// handheld's code page cannot hold: a "?" in its place would name another.
#include "remote_files.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "link_access.h"
#include "paths.h"

namespace {

char first_path[LINK_PATH_SIZE];
char second_path[LINK_PATH_SIZE];
// For each entry of the last listing: whether its name came over unchanged.
std::vector<bool> listing_names_exact;

// A text may grow when converted between code pages (one byte becomes up to
// four in UTF-8); it is converted in room enough for that and then checked,
// since the conversion would cut it silently to a shorter, different name.
constexpr size_t CONVERSION_ROOM = LINK_PATH_SIZE * 4;

// Copies a handheld path into buffer (LINK_PATH_SIZE bytes) converted to the
// handheld's code page; a path that does not fit before or after is refused.
int prepare_path(char *buffer, const char *path) {
    char converted[CONVERSION_ROOM];
    int result = copy_path(converted, path, LINK_PATH_SIZE);
    if (result != 0)
        return result;
    if (link_convert_to_psion(converted, sizeof converted) == LINK_ERROR_NOT_CONVERTED)
        return LINK_ERROR_NOT_CONVERTED;
    return copy_path(buffer, converted, LINK_PATH_SIZE);
}

template <typename Attempt>
int with_retry(Attempt attempt) {
    int result = LINK_ERROR_RETRY;
    for (int i = 0; i < REMOTE_ATTEMPTS && result == LINK_ERROR_RETRY; ++i) {
        file_channel_error() = 0;
        result = attempt();
    }
    return result;
}

void release_listing() {
    free(link_dir_list);
    link_dir_list = nullptr;
    link_dir_count = 0;
}

}  // namespace

int put_psion_file(const char *pc_path, const char *psion_path) {
    if (int prepared = prepare_path(second_path, psion_path); prepared != 0)
        return prepared;
    return with_retry([&] { return link_copy_to_psion(pc_path, second_path); });
}

int get_psion_file(const char *psion_path, const char *pc_path) {
    if (int prepared = prepare_path(first_path, psion_path); prepared != 0)
        return prepared;
    return with_retry([&] { return link_copy_from_psion(first_path, pc_path); });
}

int set_psion_file_time(const char *path, int64_t mtime) {
    if (int prepared = prepare_path(first_path, path); prepared != 0)
        return prepared;
    return with_retry([&] { return link_file_ops.set_file_time(first_path, mtime); });
}

int set_psion_attributes(const char *path, int32_t set_mask, int32_t clear_mask) {
    if (int prepared = prepare_path(first_path, path); prepared != 0)
        return prepared;
    return with_retry([&] { return link_file_ops.set_attributes(first_path, set_mask, clear_mask); });
}

int query_psion_volume(const char *drive, volume_info *info) {
    if (int prepared = prepare_path(first_path, drive); prepared != 0)
        return prepared;
    int result = with_retry([&] { return link_file_ops.query_volume(first_path, info); });
    if (result == 0) {
        link_convert_from_psion(info->text_2, sizeof info->text_2);
        link_convert_from_psion(info->text_1, sizeof info->text_1);
    }
    return result;
}

int stat_psion_file(const char *path, file_info *info) {
    if (int prepared = prepare_path(first_path, path); prepared != 0)
        return prepared;
    int result = with_retry([&] { return link_file_ops.stat_file(first_path, info); });
    if (result == 0)
        link_convert_from_psion(info->name, sizeof info->name);
    return result;
}

int remove_psion_dir(const char *path) {
    if (int prepared = prepare_path(first_path, path); prepared != 0)
        return prepared;
    return with_retry([&] { return link_file_ops.remove_dir(first_path); });
}

int rename_psion_file(const char *old_path, const char *new_path) {
    if (int prepared = prepare_path(first_path, old_path); prepared != 0)
        return prepared;
    if (int prepared = prepare_path(second_path, new_path); prepared != 0)
        return prepared;
    return with_retry([&] { return link_file_ops.rename_file(first_path, second_path); });
}

int make_psion_dir(const char *path) {
    if (int prepared = prepare_path(first_path, path); prepared != 0)
        return prepared;
    return with_retry([&] { return link_file_ops.make_dir(first_path); });
}

int delete_psion_file(const char *path) {
    if (int prepared = prepare_path(first_path, path); prepared != 0)
        return prepared;
    return with_retry([&] { return link_file_ops.delete_file(first_path); });
}

int get_psion_dir(char *buffer) {
    char converted[CONVERSION_ROOM];
    int result = with_retry([&] { return link_get_dir(converted); });
    if (result != 0)
        return result;
    if (link_convert_from_psion(converted, sizeof converted) == LINK_ERROR_NOT_CONVERTED)
        return LINK_ERROR_NOT_CONVERTED;
    return copy_path(buffer, converted, LINK_PATH_SIZE);
}

int set_psion_dir(const char *path) {
    if (int prepared = prepare_path(first_path, path); prepared != 0)
        return prepared;
    return with_retry([&] { return link_set_dir(first_path); });
}

int list_psion_dir(const char *pattern) {
    listing_names_exact.clear();
    if (int prepared = prepare_path(first_path, pattern); prepared != 0) {
        release_listing();
        return prepared;
    }
    int result = with_retry([&] {
        release_listing();
        return link_list_dir(first_path);
    });
    if (result == 0) {
        listing_names_exact.assign(static_cast<size_t>(link_dir_count), true);
        for (int32_t i = 0; i < link_dir_count; ++i) {
            if (link_convert_from_psion(link_dir_list[i].name, sizeof link_dir_list[i].name) ==
                LINK_ERROR_NOT_CONVERTED)
                listing_names_exact[static_cast<size_t>(i)] = false;
        }
    }
    return result;
}

bool listing_name_exact(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < listing_names_exact.size() &&
           listing_names_exact[static_cast<size_t>(index)];
}

int listed_name_code(int32_t index) {
    if (index < 0 || index >= link_dir_count)
        return ERROR_NOT_PLAIN_NAME;
    const dir_entry &entry = link_dir_list[index];
    if (strnlen(entry.name, sizeof entry.name) == sizeof entry.name || !is_plain_name(entry.name))
        return ERROR_NOT_PLAIN_NAME;
    return listing_name_exact(index) ? 0 : LINK_ERROR_NOT_CONVERTED;
}
