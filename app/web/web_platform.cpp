// app/web/web_platform.cpp: the platform contract in a browser page: the page clock in
// milliseconds, the present into the page's canvas, the cursor's display count, the cursor
// read back as the input rules' travelled cursor, and the quit request.
#include <emscripten.h>

#include <atomic>
#if defined(__wasm_simd128__)
#include <emmintrin.h>
#endif

#include "core/display.h"
#include "core/input.h"
#include "core/platform.h"
#include "render/render.h"
#include "app/web/web_shell.h"

WebShell webShell;

// The page script owns the canvas; these hand it what the program decided. The frame is put
// into the canvas once the pass that drew it has returned, in the wait before the next one
// (a microtask runs before the browser paints, so it is shown at the same refresh): the
// frame's end, from which the wait is counted, does not wait for the canvas, and the page
// pixels are not written again before the next frame's conversion.
EM_JS(void, PageShowFrame, (const std::uint8_t* pixels, int width, int height, double convertMs), {
    queueMicrotask(() => Module.ombrelShowFrame(HEAPU8, pixels, width, height, convertMs));
});
EM_JS(void, PageShowCursor, (int show), { Module.ombrelShowCursor(show != 0); });

bool QueuePageEvent(const PageEvent& event)
{
    if (webShell.queueCount == pageQueueSize)
        return false;
    webShell.queue[(webShell.queueHead + webShell.queueCount) % pageQueueSize] = event;
    webShell.queueCount++;
    return true;
}

void ConvertToPagePixels(const std::uint32_t* colour, std::uint8_t* pixels, std::int32_t count)
{
    // 0x00RRGGBB in memory is B, G, R, 0; the page wants R, G, B, 255: swap the outer bytes
    // and set the top one. Four words per step where there is SIMD (the SSE2 below is
    // WebAssembly SIMD here), the rest one at a time.
    std::int32_t i = 0;
#if defined(__wasm_simd128__)
    const __m128i green = _mm_set1_epi32(0x0000FF00);
    const __m128i low = _mm_set1_epi32(0x000000FF);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + i));
        __m128i out = _mm_or_si128(_mm_and_si128(word, green), opaque);
        out = _mm_or_si128(out, _mm_and_si128(_mm_srli_epi32(word, 16), low));
        out = _mm_or_si128(out, _mm_slli_epi32(_mm_and_si128(word, low), 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 4 * static_cast<std::size_t>(i)), out);
    }
#endif
    for (; i < count; i++) {
        const std::uint32_t word = colour[i];
        std::uint8_t* p = pixels + 4 * static_cast<std::size_t>(i);
        p[0] = static_cast<std::uint8_t>(word >> 16);
        p[1] = static_cast<std::uint8_t>(word >> 8);
        p[2] = static_cast<std::uint8_t>(word);
        p[3] = 255;
    }
}

// performance.now() truncated to whole milliseconds, wrapping at 2^32 as GetTickCount does.
std::uint32_t PlatformTickCount()
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now()));
}

void PlatformOpenFrame() {}

namespace {

// The frame's pixels in runs of this many, taken in turn by whichever threads are there.
constexpr std::int32_t convertRun = 32 * 1024;

struct PageConversion {
    const std::uint32_t* colour;
    std::uint8_t* pixels;
    std::int32_t count;
    std::atomic<std::int32_t> nextRun;
};

void ConvertRuns(int, void* context)
{
    PageConversion& conversion = *static_cast<PageConversion*>(context);
    const std::int32_t runs = (conversion.count + convertRun - 1) / convertRun;
    for (;;) {
        const std::int32_t run = conversion.nextRun.fetch_add(1, std::memory_order_relaxed);
        if (run >= runs)
            return;
        const std::int32_t first = run * convertRun;
        const std::int32_t left = conversion.count - first;
        ConvertToPagePixels(conversion.colour + first, conversion.pixels + 4 * static_cast<std::size_t>(first),
                            left < convertRun ? left : convertRun);
    }
}

}  // namespace

// The frame's threads have just drawn and are still awake, so they share the turning out;
// one held up elsewhere is not waited for, the others (or the page's thread alone) doing it
// all.
void PlatformPresent(const std::uint32_t* colourBuffer, int width, int height)
{
    const double start = emscripten_get_now();
    PageConversion conversion{colourBuffer, webShell.pagePixels, width * height, {0}};
    PlatformRunShared(RenderThreadsInUse(), ConvertRuns, &conversion);
    PageShowFrame(webShell.pagePixels, width, height, emscripten_get_now() - start);
}

void PlatformShowCursor(bool show)
{
    webShell.cursorCount += show ? 1 : -1;
    PageShowCursor(webShell.cursorCount >= 0);
}

// A page can neither read the pointer's place on the screen nor move it: the input rules'
// travelled cursor stands in for it, and forgetting the travel is what warping to the centre
// gives the next read.
void PlatformReadCursor(int* x, int* y) { ReadTravelledCursor(x, y); }
void PlatformCentreCursor() { ForgetCursorTravel(); }

void PlatformPostQuit() { webShell.quitPosted = true; }
