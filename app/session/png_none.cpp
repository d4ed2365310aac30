// app/session/png_none.cpp: builds without libpng (the Windows console build) offer only
// the raw dumps.
#include "app/session/dumps.h"

bool PngSupported(std::string* error)
{
    *error = "this build writes no PNG files; use --raw";
    return false;
}

bool WritePngDump(std::FILE*, const Frame&) { return false; }
