// The text loop of the character tables (text_loop.h) compiled with the
// AVX2 instructions, for the processors that have them (the build gives
// this file alone the flag); elsewhere there is none.
#include "text_loop.h"

text_loop::bytes_writer text_loop::avx2_bytes_writer(bool blanks, bool long_texts, int blocks) {
#if defined(__AVX2__)
    return bytes_writer_for(blanks, long_texts, blocks);
#else
    (void)blanks;
    (void)long_texts;
    (void)blocks;
    return nullptr;
#endif
}
