// app/web/key_codes.h: a page key event's key and code names turned into the Windows
// virtual-key code the input rules are written against, the same code the Linux program
// gives the same key. Called by the page event handlers for every key event.
#pragma once
#include <cstdint>

// key is KeyboardEvent.key (what the layout makes of the key), code is KeyboardEvent.code
// (the key's place). 0 for keys with no code here; such keys are dropped, as if never pressed.
std::uint32_t VirtualKeyFor(const char* key, const char* code);
// Keys that Windows delivers as system-key messages, which never reach the key table:
// F10, Alt itself, and any key while Alt is held without Ctrl.
bool IsSystemKey(const char* key, bool altHeld, bool ctrlHeld);
