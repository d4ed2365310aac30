// app/session/arguments.h: the numbers the command lines of the Linux program and
// ombrel-headless take, read by one set of rules so a size or count means the same to both,
// and outside text made fit for their one-line messages.
#pragma once
#include <cstdint>
#include <string>

// Decimal digits only (no sign, no blanks, nothing after), from 1 to limit.
bool ParseCount(const std::string& text, std::int64_t limit, std::int64_t* value);
// WIDTHxHEIGHT with a lower-case x, each side a count from 1 to sideLimit.
bool ParseSize(const std::string& text, std::int64_t sideLimit, std::int32_t* width, std::int32_t* height);
// text with every byte outside printable ASCII written as \xNN, cut after limit bytes.
std::string Printable(const std::string& text, std::size_t limit = 40);
