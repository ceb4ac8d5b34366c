// The LaTeX writer's fast text loop (latex_text_loop.h) compiled with the
// AVX2 instructions, for the processors that have them (the build gives
// this file alone the flag); elsewhere there is none.
#include "latex_text_loop.h"

latex_text_loop::writer latex_text_loop::avx2_writer() {
#if defined(__AVX2__)
    return write_latex_fast_text;
#else
    return nullptr;
#endif
}
