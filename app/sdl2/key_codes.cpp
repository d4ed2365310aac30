// app/sdl2/key_codes.cpp: SDL keycodes to Windows virtual-key codes, for the SDL event pump.
// Keycodes, not scancodes: the Windows codes of letters follow the keyboard layout, and so
// does SDL's keycode, so A is the key labelled A on both.
#include "app/sdl2/key_codes.h"

namespace {

struct KeyPair {
    SDL_Keycode sym;
    std::uint32_t virtualKey;
};

// Letters and digits are handled by range below; these are the rest with a fixed code.
// Left and right Shift, Ctrl and Alt share one code each, as Windows key messages carry.
constexpr KeyPair namedKeys[] = {
    {SDLK_BACKSPACE, 8},     {SDLK_TAB, 9},           {SDLK_RETURN, 13},        {SDLK_KP_ENTER, 13},
    {SDLK_LSHIFT, 16},       {SDLK_RSHIFT, 16},       {SDLK_LCTRL, 17},         {SDLK_RCTRL, 17},
    {SDLK_LALT, 18},         {SDLK_RALT, 18},         {SDLK_PAUSE, 19},         {SDLK_CAPSLOCK, 20},
    {SDLK_ESCAPE, 27},       {SDLK_SPACE, 32},        {SDLK_PAGEUP, 33},        {SDLK_PAGEDOWN, 34},
    {SDLK_END, 35},          {SDLK_HOME, 36},         {SDLK_LEFT, 37},          {SDLK_UP, 38},
    {SDLK_RIGHT, 39},        {SDLK_DOWN, 40},         {SDLK_PRINTSCREEN, 44},   {SDLK_INSERT, 45},
    {SDLK_DELETE, 46},       {SDLK_LGUI, 91},         {SDLK_RGUI, 92},          {SDLK_APPLICATION, 93},
    {SDLK_KP_0, 96},         {SDLK_KP_1, 97},         {SDLK_KP_2, 98},          {SDLK_KP_3, 99},
    {SDLK_KP_4, 100},        {SDLK_KP_5, 101},        {SDLK_KP_6, 102},         {SDLK_KP_7, 103},
    {SDLK_KP_8, 104},        {SDLK_KP_9, 105},        {SDLK_KP_MULTIPLY, 106},  {SDLK_KP_PLUS, 107},
    {SDLK_KP_MINUS, 109},    {SDLK_KP_PERIOD, 110},   {SDLK_KP_DIVIDE, 111},    {SDLK_F1, 112},
    {SDLK_F2, 113},          {SDLK_F3, 114},          {SDLK_F4, 115},           {SDLK_F5, 116},
    {SDLK_F6, 117},          {SDLK_F7, 118},          {SDLK_F8, 119},           {SDLK_F9, 120},
    {SDLK_F10, 121},         {SDLK_F11, 122},         {SDLK_F12, 123},          {SDLK_NUMLOCKCLEAR, 144},
    {SDLK_SCROLLLOCK, 145},  {SDLK_SEMICOLON, 186},   {SDLK_EQUALS, 187},       {SDLK_COMMA, 188},
    {SDLK_MINUS, 189},       {SDLK_PERIOD, 190},      {SDLK_SLASH, 191},        {SDLK_BACKQUOTE, 192},
    {SDLK_LEFTBRACKET, 219}, {SDLK_BACKSLASH, 220},   {SDLK_RIGHTBRACKET, 221}, {SDLK_QUOTE, 222},
};

}  // namespace

std::uint32_t VirtualKeyFor(SDL_Keycode sym)
{
    // SDL names letters by their lower-case character; Windows by the upper-case one.
    if (sym >= SDLK_a && sym <= SDLK_z)
        return static_cast<std::uint32_t>('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return static_cast<std::uint32_t>('0' + (sym - SDLK_0));
    for (const KeyPair& pair : namedKeys) {
        if (pair.sym == sym)
            return pair.virtualKey;
    }
    return 0;
}

bool IsSystemKey(SDL_Keycode sym, std::uint16_t mod)
{
    if (sym == SDLK_F10)
        return true;
    const bool ctrlHeld = (mod & KMOD_CTRL) != 0;
    if (sym == SDLK_LALT || sym == SDLK_RALT)
        return !ctrlHeld;
    return (mod & KMOD_ALT) != 0 && !ctrlHeld;
}
