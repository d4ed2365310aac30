// core/platform.h: what the portable program asks of the machine it runs on, in four groups:
// the ground floor's contract, which every floor above may call, and the one place where a
// call reaches up, to the program's own folder. The shell's services and the main loop's
// entries come from that folder: exactly one of app/win32, app/sdl2, app/web, app/headless is
// linked in. The threads come
// from the system's file of core/threads, chosen by the system built for, so the Windows
// headless program has KERNEL32's and the Linux one std::thread; so do the file checks of
// core/files. No platform types here.
#pragma once
#include <cstdint>
#include <cstdio>

// The shell's services, one file per program.

// Called by the frame meter at the start and end of a frame's work. Milliseconds, wraps
// at 2^32. Headless: the virtual clock, which moves only as the script says.
std::uint32_t PlatformTickCount();

// Called by RenderFrame before the rig moves, inside the frame meter's interval: take
// whatever the present will draw with (Win32: the window and memory device contexts).
void PlatformOpenFrame();

// Called once per frame after the figure is drawn: shows width*height words of
// 0x00RRGGBB, row 0 at the top, at the window's origin, then gives back what
// PlatformOpenFrame took. Headless: does nothing; the dumps read the buffer.
void PlatformPresent(const std::uint32_t* colourBuffer, int width, int height);

// Called by the input rules. Show raises and hide lowers the cursor's display count by
// one; the cursor shows while the count is at least 0.
void PlatformShowCursor(bool show);
// Screen coordinates. Reading gives where the cursor is now; centring warps it to
// (centreX, centreY), so the next read measures only new travel. Centred by the input rules
// while the program is active, and once by the start-up before it is.
void PlatformReadCursor(int* x, int* y);
void PlatformCentreCursor();
// Asks the main loop to end after its current pass, with result 0.
void PlatformPostQuit();

// The main loop, one file per program that has one: every program but the headless one,
// whose script draws its frames itself. Its rule, kept for every shell by RunLoopPass
// (app/main_loop.h), which alone calls these three: appActive is read once at the start of
// each pass. An active pass takes at most one waiting message and turns it into its input
// rule, renders a frame whether or not it took one, then waits 30 ms: input is consumed no
// faster than frames, and the frames are paced by the wait alone. An inactive pass blocks
// until a message comes and turns it into its rule, rendering nothing. The loop ends after
// the pass that took the quit request PlatformPostQuit posted; an active pass that takes it
// still renders its frame and waits. A new shell is its entries and a main that runs the one
// start-up and then passes until one returns true.

// Called by an active pass before its frame: takes the oldest waiting message, if any, and
// turns it into its input rule. True when it was the quit request.
bool PlatformTakeMessage();
// Called by an inactive pass: blocks until a message comes and turns it into its rule. True
// when it was the quit request. A shell that cannot block (the page) runs an inactive pass
// only once a message waits.
bool PlatformAwaitMessage();
// Called by an active pass after its frame: waits waitMs milliseconds. A shell that cannot
// block (the page) returns at once and starts the next pass no sooner than that.
void PlatformWaitAfterFrame(std::uint32_t waitMs);

// The threads, one file per system.

// The processors this process can run on, at least 1. Read by RenderThreadsInUse when the
// thread count is left to the machine.
int PlatformCoreCount();
// Runs job(0) to job(count - 1) at the same time, job 0 on the calling thread and each other
// on a worker of its own, and returns once every one has returned, its writes visible to
// the caller. Called on the main thread only, never from a job: by the frame's steps, and by
// PrepareFrames at start-up to make the workers before the first frame. Workers are made on
// first use and kept, idle, between calls. A worker that cannot be made leaves its job to
// the calling thread, after job 0, so no job may wait for another.
void PlatformRunParallel(int count, void (*job)(int index, void* context), void* context);
// The same for jobs that share their work out among themselves, so that whichever of them run
// do all of it, job 0 alone included: job 0 runs on the calling thread, and job i only where
// worker i is free to start it before job 0 has returned. Returns once job 0 and every job
// that started have returned, their writes visible. A worker held up (by other programs on
// its processor, say) then holds up no one; a job that never started leaves no trace.
void PlatformRunShared(int count, void (*job)(int index, void* context), void* context);

// Files, one file per system, in core/files.

// Called first in main by every program with a command line: a standard descriptor (0 to 2)
// the program was started without is opened on the null device, so no file the program
// opens later takes its number and receives what is meant for the terminal. It is opened for
// reading only, so that a write to it fails as one to the closed descriptor did.
void PlatformFillStandardStreams();

// Opens path for reading as raw bytes when it names a regular file. Anything else (missing,
// a directory, a FIFO, a device, a socket) gives nullptr at once, never after waiting on
// the file. Called by the font loader at start-up and by the headless script reader.
std::FILE* PlatformOpenRegularFile(const char* path);
// A hold on a file this process made: while it lasts, no other run's sweep removes the file,
// and a run that would replace it is told it is in use. It lasts past the stream's close,
// so a file can be closed, its last write checked, and renamed into place still held.
// -1 is no hold.
using PlatformHold = std::intptr_t;
// Creates path as a new, empty file, opens it for writing raw bytes and holds it; nullptr,
// with errno set, when anything already bears the name (a file, a directory, a link, a
// FIFO), which is left as it was. The hold is a lock other processes see across process
// namespaces and, where its file system carries locks, across machines; where it does not,
// the file is made unheld. The dump writer's temporaries are made so.
std::FILE* PlatformCreateHeldFile(const char* path, PlatformHold* hold);
// Ends a hold (the file stays, under whatever name it now has).
void PlatformReleaseHold(PlatformHold hold);
// Removes path when it is a regular file that no process holds, and says so; anything held,
// or on a file system where a hold cannot be seen, is left as it is.
bool PlatformRemoveUnheld(const char* path);
// Whether a process holds the regular file at path (this one included, through another open).
bool PlatformFileHeld(const char* path);
// This process's id, which the dump writer puts in its temporaries' names.
long PlatformProcessId();
