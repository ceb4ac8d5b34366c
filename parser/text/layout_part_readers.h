// Readers of the stored parts of a layout: colour, font, border, bullet and
// tab. Each reads one item into a new record owned by the caller; the layout
// codes lists call them for the codes that carry such an item.
#pragma once

#include <cstdint>

#include "common/buffer.h"
#include "text/layout_parts.h"
#include "common/status.h"

status_code read_color(const buffer *b, int level, uint32_t offset, uint32_t *length,
                       color **result);
status_code read_font(const buffer *b, int level, uint32_t offset, uint32_t *length,
                      font **result);
status_code read_border(const buffer *b, int level, uint32_t offset, uint32_t *length,
                        border **result);
// The consumed length is what was really read, whatever the stored length says.
status_code read_bullet(const buffer *b, int level, uint32_t offset, uint32_t *length,
                        bullet **result);
status_code read_tab(const buffer *b, int level, uint32_t offset, uint32_t *length,
                     tab **result);
