// app/session/png_libpng.cpp: the PNG dump through libpng, which takes the 0x00RRGGBB words
// as they lie in memory (B, G, R, unused) and drops the unused byte.
#include <png.h>

#include <cstdio>

#include "app/session/dumps.h"

namespace {

// libpng's own handlers print to standard error; a failed write is reported once, by the
// caller, in its one line.
[[noreturn]] void StopPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnorePngWarning(png_structp, png_const_charp) {}

}  // namespace

bool PngSupported(std::string*) { return true; }

bool WritePngDump(std::FILE* file, const Frame& frame)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, StopPng, IgnorePngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
        for (std::int32_t y = 0; y < frame.height; y++)
            png_write_row(png, reinterpret_cast<png_const_bytep>(frame.colour + static_cast<std::int64_t>(y) * frame.width));
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return ok && std::ferror(file) == 0;
}
