// app/startup.h: the one start-up every program runs, once its window, page or headless
// screen exists and its screen size is known. Called by the Win32, SDL2, web and headless
// programs, the benchmark and the tests; each program differs only in where it finds the
// font and how it reports a start that failed.
// Stands on render/ and everything below it; the programs' own folders stand on it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// How far a start got: the frame buffers, or the frames' working memory, could not be had.
// The scene and the font are made only once the frame buffers exist.
enum StartUpResult { startedUp, noFrameBuffers, noFrameMemory };

// In this order: not active; the display sized to width by height and its frame buffers;
// the cursor to the centre; active; the cursor hidden; the frame meter cleared; the scene
// and its ring texture; the digit font, from the working directory or else from the first
// of fontPlaces (directories ending in their separator) that has a usable one; the frames'
// worker threads and blocks, at the thread count and path already set. A missing font only
// leaves the figure out: FontLoaded says whether there is one.
StartUpResult StartUp(std::int32_t width, std::int32_t height, const std::vector<std::string>& fontPlaces);
bool FontLoaded();
// Unless a usable font is loaded already, loads "text1.txt" and "text1.bmp" from the first
// of places that has a usable pair. True when a usable font is loaded now.
bool LoadDigitFontFromPlaces(const std::vector<std::string>& places);
