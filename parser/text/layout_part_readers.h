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

// The same for a colour, border, bullet or tab read into a record of the
// caller's (a layout's own part written over, a tab added to a list),
// without a new record: a border's or bullet's colour is read into the
// colour its record names, a bullet's font is a new one that the caller
// takes over (none until it is read). On failure the record holds what was
// read so far.
status_code read_color_into(const buffer *b, int level, uint32_t offset, uint32_t *length,
                            color *into);
status_code read_border_into(const buffer *b, int level, uint32_t offset, uint32_t *length,
                             border *into);
status_code read_bullet_into(const buffer *b, int level, uint32_t offset, uint32_t *length,
                             bullet *into);
status_code read_tab_into(const buffer *b, int level, uint32_t offset, uint32_t *length,
                          tab *into);
