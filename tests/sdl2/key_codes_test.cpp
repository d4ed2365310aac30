// tests/sdl2/key_codes_test.cpp: the SDL shell's keycode to Windows virtual-key table and
// its system-key rule. Expected codes are those of the Windows virtual-key list.
#include <gtest/gtest.h>

#include "app/sdl2/key_codes.h"

namespace {

// Runs two constant tables through the key functions of the SDL shell, VirtualKeyFor and
// IsSystemKey. Both are called with plain values, so no window or event loop is needed. A new case
// is one more row, and its name appears in the trace when it fails.
struct KeyCase {
    const char* name;
    SDL_Keycode sym;
    std::uint32_t virtualKey;
};

// SDL names letters by their lower-case characters, so SDLK_a is 97 and must become 65. Different
// keys may share a code: both Enters give 13 and both Shifts 16. A result of 0 means no key, which
// is also the answer for 'A', although its value 65 would be a valid virtual key.
constexpr KeyCase keyCases[] = {
    {"first letter", SDLK_a, 65},         {"last letter", SDLK_z, 90},
    {"light key W", SDLK_w, 87},          {"first digit", SDLK_0, 48},
    {"last digit", SDLK_9, 57},           {"Escape", SDLK_ESCAPE, 27},
    {"Enter", SDLK_RETURN, 13},           {"keypad Enter", SDLK_KP_ENTER, 13},
    {"space", SDLK_SPACE, 32},            {"left Shift", SDLK_LSHIFT, 16},
    {"right Shift", SDLK_RSHIFT, 16},     {"right Ctrl", SDLK_RCTRL, 17},
    {"left arrow", SDLK_LEFT, 37},        {"down arrow", SDLK_DOWN, 40},
    {"F1", SDLK_F1, 112},                 {"F12", SDLK_F12, 123},
    {"keypad 0", SDLK_KP_0, 96},          {"keypad 9", SDLK_KP_9, 105},
    {"semicolon", SDLK_SEMICOLON, 186},   {"slash", SDLK_SLASH, 191},
    {"quote", SDLK_QUOTE, 222},           {"a media key has no code", SDLK_AUDIOPLAY, 0},
    {"an upper-case sym is no key", 'A', 0},
};

TEST(KeyCodes, VirtualKeyForEachKey)
{
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VirtualKeyFor(c.sym), c.virtualKey);
    }
}

struct SystemCase {
    const char* name;
    SDL_Keycode sym;
    // The modifiers held at the time of the event; for an Alt key the cases include that key's own
    // bit.
    std::uint16_t mod;
    bool system;
};

// Alt makes a key a system key unless Ctrl is held as well, and this applies to the Alt keys
// themselves. F10 is one with no modifier at all, while F9 is not.
constexpr SystemCase systemCases[] = {
    {"plain letter", SDLK_w, KMOD_NONE, false},
    {"letter with Shift", SDLK_w, KMOD_LSHIFT, false},
    {"letter with left Alt", SDLK_w, KMOD_LALT, true},
    {"letter with right Alt", SDLK_w, KMOD_RALT, true},
    {"letter with Ctrl and Alt", SDLK_w, KMOD_LCTRL | KMOD_LALT, false},
    {"F10 alone", SDLK_F10, KMOD_NONE, true},
    {"F9 alone", SDLK_F9, KMOD_NONE, false},
    {"Alt itself", SDLK_LALT, KMOD_LALT, true},
    {"Alt itself while Ctrl is held", SDLK_RALT, KMOD_RCTRL | KMOD_RALT, false},
    {"Escape with Alt", SDLK_ESCAPE, KMOD_LALT, true},
};

TEST(KeyCodes, SystemKeysAsWindowsSendsThem)
{
    for (const SystemCase& c : systemCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSystemKey(c.sym, c.mod), c.system);
    }
}

}  // namespace
