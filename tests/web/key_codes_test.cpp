// tests/web/key_codes_test.cpp: the page shell's key and code names to Windows virtual-key
// codes, and its system-key rule. Expected codes are those of the Windows virtual-key list,
// the ones the Linux program gives the same keys.
#include <gtest/gtest.h>

#include "app/web/key_codes.h"

namespace {

// key is the browser's name for what the press produces, which varies with layout and Shift; code
// names the physical place. A virtualKey of 0 means no code.
struct KeyCase {
    const char* name;
    const char* key;
    const char* code;
    std::uint32_t virtualKey;
};

// The telling rows are those where the two names disagree. "z" at KeyY gives 90, the code of Z, so
// letters follow key. "!" at Digit1 gives 49, the code of 1, so digits follow code. Numpad1 gives
// 97 whether key is "1" or "End".
constexpr KeyCase keyCases[] = {
    {"light key W", "w", "KeyW", 87},
    {"a letter with Shift is the same key", "W", "KeyW", 87},
    {"a letter follows the layout, not the place", "z", "KeyY", 90},
    {"a digit", "7", "Digit7", 55},
    {"a digit with Shift is still the digit key", "!", "Digit1", 49},
    {"Escape", "Escape", "Escape", 27},
    {"right Shift shares the Shift code", "Shift", "ShiftRight", 16},
    {"left Ctrl", "Control", "ControlLeft", 17},
    {"space", " ", "Space", 32},
    {"down arrow", "ArrowDown", "ArrowDown", 40},
    {"F12", "F12", "F12", 123},
    {"keypad digit with Num Lock on", "1", "Numpad1", 97},
    {"keypad digit with Num Lock off", "End", "Numpad1", 97},
    {"keypad Enter is Enter", "Enter", "NumpadEnter", 13},
    {"punctuation with Shift, by its place", ":", "Semicolon", 186},
    {"quote", "'", "Quote", 222},
    {"a media key has no code", "AudioVolumeUp", "AudioVolumeUp", 0},
    {"an unnamed key has no code", "Unidentified", "", 0},
};

TEST(PageKeyCodes, VirtualKeyForEachKey)
{
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VirtualKeyFor(c.key, c.code), c.virtualKey);
    }
}

// alt and ctrl are the modifiers held during the press; system is the expected answer.
struct SystemCase {
    const char* name;
    const char* key;
    bool alt, ctrl;
    bool system;
};

// Alt makes a key a system key unless Ctrl is held too, since AltGr arrives as Ctrl with Alt and
// must still type. F10 counts even with no modifier.
constexpr SystemCase systemCases[] = {
    {"plain letter", "w", false, false, false},
    {"letter with Alt", "w", true, false, true},
    {"letter with Ctrl and Alt (AltGr)", "w", true, true, false},
    {"Alt itself", "Alt", true, false, true},
    {"Alt with Ctrl held", "Alt", true, true, false},
    {"F10", "F10", false, false, true},
    {"Escape", "Escape", false, false, false},
};

TEST(PageKeyCodes, SystemKeysNeverReachTheTable)
{
    for (const SystemCase& c : systemCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSystemKey(c.key, c.alt, c.ctrl), c.system);
    }
}

}  // namespace
