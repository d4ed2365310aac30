// bench/together.h: copies of the benchmark run side by side, for --scaling: each does its
// start-up and warm-up, then waits until every copy is ready, so that their timed frames run
// at the same time and share the machine as separate programs would.
#pragma once
#include <string>
#include <vector>

// Starts count copies of this program with args and the waiting option added, lets them go
// together once all are ready, and gives the figure each printed on its "together" line, in
// milliseconds. False, with every copy ended, when one fails or none is ready within a minute.
bool RunTogether(int count, const std::vector<std::string>& args, std::vector<double>* figures, std::string* error);
// In a copy: reads "READY,GO" (the descriptors its starter gave it); false when it is not that.
bool ParseTogether(const char* value, int* readyFd, int* goFd);
// In a copy, after its warm-up: tells the starter it is ready and waits for the word to go.
void WaitForTheOthers(int readyFd, int goFd);
