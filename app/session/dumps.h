// app/session/dumps.h: what a session leaves on disk: the raw and state dumps (written by
// ombrel-headless after its script and by the Linux program when it ends, in one format so
// the two can be compared) and the writer both programs put every output file through, which
// makes a run's files appear whole, all together, or not at all.
// Beside app/startup.h, under the programs' own folders.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "core/display.h"
#include "core/platform.h"

// One output file on its way. Its bytes go to a temporary of the program's own, a short name
// (".ombrel-PID-N.part") in the directory of the file it will replace, and the temporary is
// renamed onto that file once it is complete. A symbolic link is followed: its target is
// replaced and the link stays. The temporary is held from its making until the dump is
// committed or discarded, under either name: no other run removes it, and none replaces the
// file it has become (the Linux program's record, while the session lasts).
struct Dump {
    std::string path;  // as named, for messages
    std::string target;  // the file it replaces: absolute, with every link resolved
    std::string temporary;  // empty once renamed into place
    std::FILE* file;  // open on temporary until committed or discarded; nullptr once closed
    PlatformHold hold;  // -1 once released
};

// Checks that path can be replaced (a regular file or nothing, in a directory that takes a
// new file, and no other run's output still being written) and is not the file of an output
// already in dumps, and opens its temporary; false with a one-line message otherwise. The
// first time a run writes into a directory it removes the temporaries there that no run
// holds any longer.
bool OpenDump(std::vector<Dump>* dumps, const std::string& path, std::string* error);
// Renames one dump's temporary onto its file now, leaving the file open for more writes:
// the Linux program's record, which grows while the session lasts.
bool PlaceDump(Dump* dump, std::string* error);
// Closes every open temporary and renames each onto its file; on any failure, a message,
// and every temporary not yet placed is removed.
bool CommitDumps(std::vector<Dump>* dumps, std::string* error);
// Closes every open temporary and removes those not yet placed.
void DiscardDumps(std::vector<Dump>* dumps);
// The end of a run of writes into the open dumps: committed when written, else failure as
// the message and every temporary removed.
bool CommitWrittenDumps(std::vector<Dump>* dumps, bool written, const std::string& failure, std::string* error);

// The dumps' contents, written to files already open. PREFIX.colour and PREFIX.depth hold
// the frame's buffers' own words, little-endian as they lie in memory; the state file the light,
// the rig's vertices, the glide, the meter and the input flags as text, quitPosted saying
// whether a quit had been asked for. False when a write fails.
bool WriteRawWords(std::FILE* colour, std::FILE* depth, const Frame& frame);
bool WriteStateText(std::FILE* file, bool quitPosted);
// The PNG of the frame's colour, written to an open file; false when a write fails. The
// Linux program's screenshots and ombrel-headless's --png.
bool PngSupported(std::string* error);  // false, with the reason, in a build without PNG
bool WritePngDump(std::FILE* file, const Frame& frame);
