// File types of the Psion Series 5 files the parser knows, and the unique
// identifiers (UIDs) of the header from which the type is decided.
#pragma once

#include <cstdint>

enum file_type : uint8_t {
    FILE_TYPE_UNKNOWN = 0,
    FILE_TYPE_WORD = 1,
    FILE_TYPE_TEXTED = 2,
    FILE_TYPE_MBM = 3,
    FILE_TYPE_SKETCH = 4,
    FILE_TYPE_CLIPART = 5,
    FILE_TYPE_SHEET = 6,
};

enum file_uid : uint32_t {
    UID1_CLIPART = 0x10000041,
    UID1_DOCUMENT = 0x10000037,
    UID2_APPLICATION_DOCUMENT = 0x1000006D,
    UID2_MBM = 0x10000042,
    UID3_WORD = 0x1000007F,
    UID3_TEXTED = 0x10000085,
    UID3_SKETCH = 0x1000007D,
    UID3_SHEET = 0x10000088,
};
