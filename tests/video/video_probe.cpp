// tests/video/video_probe.cpp: reads a video (or a PNG) back through libavformat and
// libavcodec and prints one line per decoded frame: its time in milliseconds, its size and a
// hash of its pixels as 8-bit RGB, so the CLI tests can set a video's frames beside the
// PNG dumps of the same frames.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cinttypes>
#include <cstdio>
#include <vector>

namespace {

// The scaler context belongs to the caller and is kept between frames: it is reused while size and
// pixel format stay the same, and replaced when either changes.
std::uint64_t HashRgb(const AVFrame* frame, SwsContext** scale)
{
    *scale = sws_getCachedContext(*scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                  frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    // Rows are packed with no padding, so the decoder's own line padding never reaches the hash; a
    // 64x48 frame gives 64 * 48 * 3 = 9216 bytes.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame->width) * frame->height * 3);
    std::uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {frame->width * 3};
    sws_scale(*scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    for (std::uint8_t byte : rgb) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    return hash;
}

void Print(const AVFrame* frame, AVRational timeBase, SwsContext** scale)
{
    // A frame without a timestamp prints as time 0. Otherwise ticks of the stream's time base
    // become milliseconds, rounded to nearest: tick 1 at 1/30 s prints 33.
    const std::int64_t pts = frame->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : frame->best_effort_timestamp;
    std::printf("%" PRId64 " %dx%d %016" PRIx64 "\n", av_rescale_q(pts, timeBase, AVRational{1, 1000}), frame->width,
                frame->height, HashRgb(frame, scale));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: video_probe FILE\n");
        return 2;
    }
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, argv[1], nullptr, nullptr) < 0 || avformat_find_stream_info(format, nullptr) < 0) {
        std::fprintf(stderr, "video_probe: cannot read %s\n", argv[1]);
        return 1;
    }
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    AVCodecContext* codec = index >= 0 ? avcodec_alloc_context3(decoder) : nullptr;
    // A negative index leaves codec null, so this test stops before streams[index] is read.
    if (codec == nullptr || avcodec_parameters_to_context(codec, format->streams[index]->codecpar) < 0
        || avcodec_open2(codec, decoder, nullptr) < 0) {
        std::fprintf(stderr, "video_probe: no video stream in %s\n", argv[1]);
        return 1;
    }
    const AVRational timeBase = format->streams[index]->time_base;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scale = nullptr;
    bool more = true;
    while (more) {
        more = av_read_frame(format, packet) >= 0;
        // Packets of other streams, such as sound, are released here and never reach the decoder.
        if (more && packet->stream_index != index) {
            av_packet_unref(packet);
            continue;
        }
        // At the end of the file a null packet drains the decoder, so frames it held back for
        // reordering still come out in this last pass.
        avcodec_send_packet(codec, more ? packet : nullptr);
        av_packet_unref(packet);
        // One packet may yield no frame or several, so frames are taken until the decoder has none
        // ready.
        while (avcodec_receive_frame(codec, frame) >= 0)
            Print(frame, timeBase, &scale);
    }
    return 0;
}
