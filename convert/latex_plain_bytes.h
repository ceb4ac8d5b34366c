// The bytes that the LaTeX writer's text loop copies as they stand: the
// printable characters that its table passes unchanged and that join nothing
// (no ligature with a neighbour, no optional argument that a command before
// them would read), and, outside an underline, the blank. Prose is nearly all
// of them, so the loop asks only where such a run ends, sixteen bytes at a
// time, and spends its care on the byte that ends it.
#pragma once

#include <cstddef>

// Whether a byte is one of them (the blank apart: see latex_plain_end).
bool is_latex_plain_byte(unsigned char byte);

// The end of the bytes from i on, up to count, that are plain; with blanks,
// a blank counts as plain too. Reads no byte at or past count.
size_t latex_plain_end(const char *bytes, size_t i, size_t count, bool blanks);
