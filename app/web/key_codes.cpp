// app/web/key_codes.cpp: page key names to Windows virtual-key codes, for the page event
// handlers. Letters follow the layout, as the Linux program's keycodes do, so A is the key
// labelled A; keys whose character changes with Shift (digits, punctuation) are named by
// their place instead, so that Shift+1 is still the 1 key, as it is to SDL.
#include "app/web/key_codes.h"

#include <cstring>

namespace {

struct KeyPair {
    const char* name;
    std::uint32_t virtualKey;
};

// By KeyboardEvent.key. Left and right Shift, Ctrl and Alt share one code each, as Windows
// key messages carry.
constexpr KeyPair namedKeys[] = {
    {"Backspace", 8},  {"Tab", 9},         {"Enter", 13},      {"Shift", 16},     {"Control", 17},
    {"Alt", 18},       {"Pause", 19},      {"CapsLock", 20},   {"Escape", 27},    {" ", 32},
    {"PageUp", 33},    {"PageDown", 34},   {"End", 35},        {"Home", 36},      {"ArrowLeft", 37},
    {"ArrowUp", 38},   {"ArrowRight", 39}, {"ArrowDown", 40},  {"PrintScreen", 44}, {"Insert", 45},
    {"Delete", 46},    {"Meta", 91},       {"ContextMenu", 93}, {"F1", 112},      {"F2", 113},
    {"F3", 114},       {"F4", 115},        {"F5", 116},        {"F6", 117},       {"F7", 118},
    {"F8", 119},       {"F9", 120},        {"F10", 121},       {"F11", 122},      {"F12", 123},
    {"NumLock", 144},  {"ScrollLock", 145},
};

// By KeyboardEvent.code: the keypad (whose key names are those of the main keys) and the keys
// whose character Shift changes.
constexpr KeyPair placedKeys[] = {
    {"Numpad0", 96},        {"Numpad1", 97},       {"Numpad2", 98},          {"Numpad3", 99},
    {"Numpad4", 100},       {"Numpad5", 101},      {"Numpad6", 102},         {"Numpad7", 103},
    {"Numpad8", 104},       {"Numpad9", 105},      {"NumpadMultiply", 106},  {"NumpadAdd", 107},
    {"NumpadSubtract", 109}, {"NumpadDecimal", 110}, {"NumpadDivide", 111},  {"NumpadEnter", 13},
    {"Semicolon", 186},     {"Equal", 187},        {"Comma", 188},           {"Minus", 189},
    {"Period", 190},        {"Slash", 191},        {"Backquote", 192},       {"BracketLeft", 219},
    {"Backslash", 220},     {"BracketRight", 221}, {"Quote", 222},
};

std::uint32_t Find(const KeyPair* pairs, std::size_t count, const char* name)
{
    for (std::size_t i = 0; i < count; i++) {
        if (std::strcmp(pairs[i].name, name) == 0)
            return pairs[i].virtualKey;
    }
    return 0;
}

}  // namespace

std::uint32_t VirtualKeyFor(const char* key, const char* code)
{
    // The keypad first: with Num Lock on its keys are named "1", "+" and so on.
    if (std::strncmp(code, "Numpad", 6) == 0)
        return Find(placedKeys, sizeof placedKeys / sizeof placedKeys[0], code);
    // One letter, either case: Windows names letters by the upper-case character.
    if (key[0] != '\0' && key[1] == '\0') {
        const char c = key[0];
        if (c >= 'a' && c <= 'z')
            return static_cast<std::uint32_t>('A' + (c - 'a'));
        if (c >= 'A' && c <= 'Z')
            return static_cast<std::uint32_t>(c);
    }
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == '\0')
        return static_cast<std::uint32_t>(code[5]);
    if (const std::uint32_t named = Find(namedKeys, sizeof namedKeys / sizeof namedKeys[0], key))
        return named;
    return Find(placedKeys, sizeof placedKeys / sizeof placedKeys[0], code);
}

bool IsSystemKey(const char* key, bool altHeld, bool ctrlHeld)
{
    if (std::strcmp(key, "F10") == 0)
        return true;
    if (std::strcmp(key, "Alt") == 0)
        return !ctrlHeld;
    return altHeld && !ctrlHeld;
}
