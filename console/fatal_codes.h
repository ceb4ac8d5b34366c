// Which handler results end the command loop: link library codes that leave
// the link unusable, and handheld codes of each family that do the same.
#pragma once

#include <cstdint>

// Order of two 16-bit codes (their signed difference).
int compare_codes(const void *a, const void *b);

// 1 when the loop must stop after result.
int is_fatal_error(int result);
