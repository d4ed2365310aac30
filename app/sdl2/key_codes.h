// app/sdl2/key_codes.h: the SDL keycode of a key event turned into the Windows virtual-key
// code the input rules are written against. Called by the SDL event pump for every key event.
#pragma once
#include <SDL_keyboard.h>

#include <cstdint>

// 0 for keys with no code here; such keys are dropped, as if never pressed.
std::uint32_t VirtualKeyFor(SDL_Keycode sym);
// Keys that Windows delivers as system-key messages, which never reach the key table:
// F10, Alt itself, and any key while Alt is held without Ctrl.
bool IsSystemKey(SDL_Keycode sym, std::uint16_t mod);
