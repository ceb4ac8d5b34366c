// The image library (ImageMagick 6, MagickCore), loaded when it is first
// needed rather than when tavdoc starts: linking it costs every run the
// loading of some thirty shared libraries, several times what a whole text
// conversion takes. The calls the image writer makes come as a table of
// entry points with the library's own names and types.
#pragma once

#include <magick/MagickCore.h>

#define IMAGE_LIBRARY_CALLS(X) \
    X(MagickCoreGenesis)       \
    X(SetClientName)           \
    X(AcquireExceptionInfo)    \
    X(DestroyExceptionInfo)    \
    X(CatchException)          \
    X(MagickError)             \
    X(GetMagickInfo)           \
    X(GetMagickAdjoin)         \
    X(GetMagickInfoList)       \
    X(RelinquishMagickMemory)  \
    X(AcquireImage)            \
    X(SetImageExtent)          \
    X(ImportImagePixels)       \
    X(ThrowMagickException)    \
    X(DestroyImage)            \
    X(DestroyImageList)        \
    X(CloneImageInfo)          \
    X(DestroyImageInfo)        \
    X(WriteImage)              \
    X(CatchImageException)     \
    X(GetMagickResourceLimit)  \
    X(SetMagickResourceLimit)  \
    X(SetFatalErrorHandler)    \
    X(SetErrorHandler)

struct image_library {
#define IMAGE_LIBRARY_MEMBER(name) decltype(&::name) name;
    IMAGE_LIBRARY_CALLS(IMAGE_LIBRARY_MEMBER)
#undef IMAGE_LIBRARY_MEMBER
};

// The library, loaded and started on the first call (without signal
// handlers of its own, its messages naming the client "Magick"); none when
// it cannot be loaded, which the first call reports on standard error.
const image_library *open_image_library();
