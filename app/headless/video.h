// app/headless/video.h: the frames of a replay written as one video, its container and codec
// chosen by the file's extension. The encoder runs on a thread of its own beside the renderer:
// a frame is drawn while the one before it is being encoded.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/display.h"

struct VideoSettings {
    std::string path;
    std::int64_t fps = 0;  // 0: every frame at its own time; else a constant rate
    std::int64_t crf = -1;  // -1: this program's default for the codec
    std::int64_t quality = -1;
    int threads = 0;  // the encoder's threads; 0: every core
};

// Whether this build writes video at all; false, with the one line that says so, when not.
bool VideoSupported(std::string* error);
// Checks that the extension names a format this build writes, that the settings are ones
// its codec has, and that the codec takes a width x height picture; false with one line.
bool CheckVideo(const VideoSettings& settings, std::int32_t width, std::int32_t height, std::string* error);
// Starts the encoder writing to file (open, at its start); false with one line.
bool StartVideo(const VideoSettings& settings, std::FILE* file, std::int32_t width, std::int32_t height,
                std::string* error);
// Hands a copy of the frame to the encoder, shown from startMs (from the first frame's 0) on.
// Waits while the encoder is two frames behind. False once a write has failed.
bool AddVideoFrame(const Frame& frame, std::int64_t startMs);
// The last frame lasts until endMs; every frame is encoded and the file finished. False,
// with one line, when a write failed along the way.
bool FinishVideo(std::int64_t endMs, std::string* error);
// Stops the encoder without finishing the file, which the caller discards.
void AbandonVideo();
