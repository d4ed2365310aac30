// app/headless/dumps.cpp: the headless tool's raw and state dumps, in the format every
// program that writes them shares.
#include "app/dumps.h"
#include "app/headless/headless.h"

bool WriteRaw(const std::string& prefix, std::string* error) { return WriteRawDumps(prefix, error); }

bool WriteState(const char* path, std::string* error) { return WriteStateDump(path, headlessQuitPosted, error); }
