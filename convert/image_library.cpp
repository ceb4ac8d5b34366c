// Loading of the image library on first use: the shared library the build
// was configured with, by its versioned name, and its entry points.
#include "image_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

bool load(image_library &library) {
    void *handle = dlopen(MAGICKCORE_LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        fprintf(stderr, "tavdoc: %s\n", dlerror());
        return false;
    }
#define IMAGE_LIBRARY_SYMBOL(name)                                                     \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));     \
    if (library.name == nullptr) {                                                     \
        fprintf(stderr, "tavdoc: %s lacks %s\n", MAGICKCORE_LIBRARY_NAME, #name);       \
        return false;                                                                  \
    }
    IMAGE_LIBRARY_CALLS(IMAGE_LIBRARY_SYMBOL)
#undef IMAGE_LIBRARY_SYMBOL
    library.MagickCoreGenesis(nullptr, MagickFalse);
    library.SetClientName("Magick");
    return true;
}

}  // namespace

const image_library *open_image_library() {
    static image_library library;
    static const bool loaded = load(library);
    return loaded ? &library : nullptr;
}
