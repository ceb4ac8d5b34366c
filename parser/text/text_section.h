// Reader of the Text section: an X length indicator and that many text
// bytes, in which every 0x06 ends a paragraph. The result is a paragraph
// list with neutral layouts; a Layout section may change them later.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "common/list.h"
#include "common/status.h"

status_code read_text_section(const buffer *b, int level, uint32_t offset, uint32_t *length,
                              list **result);
