// Extended attributes of PC files and folders: named values kept beside a
// file's bytes. On Linux they are user extended attributes: the attribute
// NAME of a file is "user.NAME", its value the bytes as given.
#pragma once

#include <cstddef>

// The longest value read_extended_attribute takes (the limit of one value).
constexpr size_t EXTENDED_ATTRIBUTE_MAX_VALUE = 65536;

// Writes the value (length bytes) of the attribute name on the file or folder
// at path, replacing an earlier value. Returns 0, or the operating-system
// code of the failure (no such file, a file system without attributes, ...).
int write_extended_attribute(const char *path, const char *name, const void *value, size_t length);

// Reads the value of the attribute name on the file or folder at path: at
// most capacity bytes into value, and the whole value's length into *length.
// Returns 1 when the attribute was found, 0 when it was not (no such file or
// attribute, a file system without attributes, a value past the limit).
int read_extended_attribute(const char *path, const char *name, void *value, size_t capacity, size_t *length);
