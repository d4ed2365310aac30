// app/web/web_shell.h: state shared by the files of the browser shell only: the queue of page
// events the main loop takes from, the cursor's display count and the page's pixels. Nothing
// outside app/web/ includes this.
#pragma once
#include <cstdint>

struct PageEvent {
    enum Kind { keyDown, keyUp, motion, rightDown, rightUp, focusLost };
    Kind kind;
    std::uint32_t code;  // virtual-key code of a key event
    double dx, dy;  // travel of a motion, in screen pixels
};

// As a window's message queue: events wait here until a pass takes them.
constexpr int pageQueueSize = 4096;

struct WebShell {
    PageEvent queue[pageQueueSize];
    int queueHead;  // the oldest event
    int queueCount;
    // Taken by the next pass before any waiting input, as Windows hands out its quit message
    // before keyboard and mouse messages.
    bool quitPosted;
    int cursorCount;  // as the Windows display count: the cursor shows while it is >= 0
    bool pageHasFocus;  // a blur, a hidden page and a lost pointer lock are one focus loss
    std::uint8_t* pagePixels;  // screenWidth * screenHeight bytes R, G, B, 255, as ImageData takes them
};
extern WebShell webShell;

// Appends an event; false when the queue is full and the event is dropped, as a full
// Windows queue drops new messages.
bool QueuePageEvent(const PageEvent& event);
// Turns the colour buffer's 0x00RRGGBB words into the page's bytes.
void ConvertToPagePixels(const std::uint32_t* colour, std::uint8_t* pixels, std::int32_t count);
