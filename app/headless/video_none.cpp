// app/headless/video_none.cpp: builds without FFmpeg's libraries (the Windows console build,
// a Linux build made without them) write no video and say so.
#include "app/headless/video.h"

bool VideoSupported(std::string* error)
{
    *error = "this build has no video output (it was built without FFmpeg's libraries)";
    return false;
}

bool CheckVideo(const VideoSettings&, std::int32_t, std::int32_t, std::string* error) { return VideoSupported(error); }
bool StartVideo(const VideoSettings&, std::FILE*, std::int32_t, std::int32_t, std::string* error)
{
    return VideoSupported(error);
}
bool AddVideoFrame(const Frame&, std::int64_t) { return false; }
bool FinishVideo(std::int64_t, std::string* error) { return VideoSupported(error); }
void AbandonVideo() {}
