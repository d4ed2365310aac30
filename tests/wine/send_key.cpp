// tests/wine/send_key.cpp: ombrel-send-key, posts a key-down and a key-up for each code given
// to the running program's window, as another program could; the Wine suite sends codes of
// 256 and above, which no keyboard makes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: ombrel-send-key CODE...\n");
        return 2;
    }
    HWND window = FindWindowW(L"SimpleWindowClass", L"Ombrel");
    if (window == nullptr) {
        std::fprintf(stderr, "ombrel-send-key: no Ombrel window\n");
        return 1;
    }
    for (int i = 1; i < argc; i++) {
        // WPARAM is as wide as a pointer: a 32-bit sender cannot post codes of 2^32 and above.
        WPARAM code = static_cast<WPARAM>(std::strtoull(argv[i], nullptr, 0));
        if (!PostMessageW(window, WM_KEYDOWN, code, 0) || !PostMessageW(window, WM_KEYUP, code, 0)) {
            std::fprintf(stderr, "ombrel-send-key: cannot post to the window\n");
            return 1;
        }
    }
    return 0;
}
