// app/session/dumps.h: the raw and state dumps of a finished run, written by ombrel-headless after its
// script and by the Linux program when it ends, in one format so the two can be compared.
#pragma once
#include <cstdio>
#include <string>

// PREFIX.colour and PREFIX.depth: the buffers' own words, little-endian as they lie in memory.
bool WriteRawDumps(const std::string& prefix, std::string* error);
// The light, the rig's vertices, the glide, the meter and the input flags as text; quitPosted
// says whether a quit had been asked for. False with a message when a file cannot be written.
bool WriteStateDump(const char* path, int quitPosted, std::string* error);

// The same contents written to files already open, for a caller that decides where they go
// and when they count as written; false when a write fails.
bool WriteRawWords(std::FILE* colour, std::FILE* depth);
bool WriteStateText(std::FILE* file, int quitPosted);
