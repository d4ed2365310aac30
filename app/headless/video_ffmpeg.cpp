// app/headless/video_ffmpeg.cpp: the video writer through libavformat and libavcodec. The
// renderer's thread copies each frame into a free slot and goes on drawing; the encoder's
// thread turns slots into the codec's pictures, encodes them and writes the packets.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "app/headless/video.h"
#include "app/session/arguments.h"

namespace {

// What each extension is written as. A setting's range is the codec's own; a range of -1 to
// -1 means the codec has no such setting.
struct VideoKind {
    const char* extension;
    const char* container;  // libavformat's short name
    const char* encoder;  // libavcodec's encoder name
    const char* codecName;  // for messages
    // Convert, OpenCodec and CheckVideo all branch on this format, so it fixes how a slot is
    // converted, whether colour tags are set and which size limit applies.
    AVPixelFormat pixels;
    bool evenSides;  // 4:2:0 chroma halves both sides
    std::int64_t crfLow, crfHigh, crfDefault;
    std::int64_t qualityLow, qualityHigh, qualityDefault;
};

// A new row needs more than its data: a case in Convert if its pixel format is new, and a branch
// in OpenCodec if its encoder takes options, since an encoder matched by no branch opens with its
// own defaults.
constexpr VideoKind kinds[] = {
    {".mp4", "mp4", "libx264", "H.264", AV_PIX_FMT_YUV420P, true, 0, 51, 20, -1, -1, -1},
    {".webm", "webm", "libvpx-vp9", "VP9", AV_PIX_FMT_YUV420P, true, 0, 63, 32, -1, -1, -1},
    // The colour buffer's own words (B, G, R, unused in memory), kept exactly.
    {".mkv", "matroska", "ffv1", "FFV1", AV_PIX_FMT_BGR0, false, -1, -1, -1, -1, -1, -1},
    {".gif", "gif", "gif", "GIF", AV_PIX_FMT_PAL8, false, -1, -1, -1, -1, -1, -1},
    {".webp", "webp", "libwebp_anim", "WebP", AV_PIX_FMT_BGRA, false, -1, -1, -1, 0, 100, 75},
};

// The lookup ignores ASCII case, so "out/Run.MP4" gives ".mp4". Null means no extension or an
// unlisted one.
const VideoKind* KindOf(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "runs.v2/clip" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nullptr;
    std::string extension = path.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const VideoKind& kind : kinds) {
        if (extension == kind.extension)
            return &kind;
    }
    return nullptr;
}

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A GIF frame's 256 colours, chosen for that frame by cutting its colours' box at the median
// along its longest side until there are 256 boxes, each colour then its box's mean.
class GifPalette {
public:
    // Writes all 256 entries of palette and keeps the pointer, which IndexOf reads later, so the
    // array must outlive those calls. Each call starts afresh and forgets the frame before.
    void Build(const std::uint32_t* pixels, std::int64_t count, std::uint32_t* palette)
    {
        // Five bits a channel: 32768 cells, each with its count and colour sums.
        cells.assign(32768, Cell{});
        for (std::int64_t i = 0; i < count; i++) {
            const std::uint32_t p = pixels[i];
            Cell& cell = cells[CellOf(p)];
            cell.count++;
            cell.r += (p >> 16) & 0xFF;
            cell.g += (p >> 8) & 0xFF;
            cell.b += p & 0xFF;
        }
        // From here on only cells that occur are handled. A box is a range of this list, and
        // sorting within one box leaves the other boxes' ranges untouched.
        used.clear();
        for (std::uint32_t c = 0; c < 32768; c++) {
            if (cells[c].count != 0)
                used.push_back(c);
        }
        std::vector<Box> boxes{{0, used.size()}};
        while (boxes.size() < 256) {
            // The box with the widest side among those that can still be cut.
            std::size_t widest = boxes.size();
            int widestSpan = 0;
            int widestAxis = 0;
            for (std::size_t b = 0; b < boxes.size(); b++) {
                // A box of one cell cannot be split, and its spread would be zero anyway.
                if (boxes[b].end - boxes[b].begin < 2)
                    continue;
                for (int axis = 0; axis < 3; axis++) {
                    int low = 31, high = 0;
                    for (std::size_t i = boxes[b].begin; i < boxes[b].end; i++) {
                        // Axis 0, 1 and 2 give shifts of 10, 5 and 0: the red, green and blue
                        // fields of the cell number.
                        const int v = (used[i] >> (10 - 5 * axis)) & 31;
                        low = std::min(low, v);
                        high = std::max(high, v);
                    }
                    if (high - low > widestSpan) {
                        widestSpan = high - low;
                        widest = b;
                        widestAxis = axis;
                    }
                }
            }
            // Two different cells differ on some axis, so this is reached only when no box holds
            // two cells. A frame with 40 occupied cells ends here with 40 boxes.
            if (widest == boxes.size())
                break;
            Box& box = boxes[widest];
            const int shift = 10 - 5 * widestAxis;
            std::sort(used.begin() + static_cast<std::ptrdiff_t>(box.begin), used.begin() + static_cast<std::ptrdiff_t>(box.end),
                      [shift](std::uint32_t a, std::uint32_t b) { return ((a >> shift) & 31) < ((b >> shift) & 31); });
            // The median is taken over pixels, not cells, so common colours get the finer boxes.
            // Four cells of one pixel each have total 4 and are cut after the second.
            std::uint64_t total = 0;
            for (std::size_t i = box.begin; i < box.end; i++)
                total += cells[used[i]].count;
            std::uint64_t below = 0;
            std::size_t cut = box.begin;
            while (cut < box.end - 1 && below + cells[used[cut]].count <= total / 2)
                below += cells[used[cut++]].count;
            // Both halves must keep a cell. With counts 5, 1, 1 the half is 3, the loop stops at
            // once, and this moves the cut past the first cell. The loop's own bound keeps the
            // last cell for the upper half.
            cut = std::max(cut, box.begin + 1);
            const Box upper{cut, box.end};
            // The box is shortened before the push, because push_back may move the vector's
            // storage and leave this reference dangling.
            box.end = cut;
            boxes.push_back(upper);
        }
        // Entries beyond the last box would otherwise stay unset; they become opaque black, and
        // IndexOf does not search them.
        std::fill(palette, palette + 256, 0xFF000000u);
        for (std::size_t b = 0; b < boxes.size(); b++) {
            std::uint64_t n = 0, r = 0, g = 0, bl = 0;
            for (std::size_t i = boxes[b].begin; i < boxes[b].end; i++) {
                const Cell& cell = cells[used[i]];
                n += cell.count;
                r += cell.r;
                g += cell.g;
                bl += cell.b;
            }
            // Only a build over no pixels has such a box, the single empty one; skipping it avoids
            // a division by zero.
            if (n == 0)
                continue;
            // Adding half the count rounds to the nearest value: a sum of 5 over 2 pixels gives 3.
            // The sums hold the full eight bits, so the mean is finer than the cells.
            palette[b] = 0xFF000000u | static_cast<std::uint32_t>((r + n / 2) / n) << 16
                       | static_cast<std::uint32_t>((g + n / 2) / n) << 8 | static_cast<std::uint32_t>((bl + n / 2) / n);
        }
        colours = static_cast<int>(boxes.size());
        // -1 marks a cell not looked up yet; answers for the previous palette would be wrong for
        // this one.
        nearest.assign(32768, -1);
        this->palette = palette;
    }

    // The palette entry nearest the pixel's cell, found once a cell.
    std::uint8_t IndexOf(std::uint32_t p)
    {
        const std::uint32_t c = CellOf(p);
        if (nearest[c] < 0) {
            // The cell's middle stands for all its pixels: field 31 covers 248 to 255 and is
            // measured as 252. The answer thus does not depend on which pixel of the cell came
            // first.
            const int r = static_cast<int>((c >> 10) << 3) + 4, g = static_cast<int>(((c >> 5) & 31) << 3) + 4,
                      b = static_cast<int>((c & 31) << 3) + 4;
            int best = 0;
            // Above any possible distance, which is at most 3 * 255 * 255 = 195075, so the first
            // entry always replaces it. On a tie the lower index stays.
            int bestDistance = 1 << 30;
            for (int i = 0; i < colours; i++) {
                const int dr = r - static_cast<int>((palette[i] >> 16) & 0xFF);
                const int dg = g - static_cast<int>((palette[i] >> 8) & 0xFF);
                const int db = b - static_cast<int>(palette[i] & 0xFF);
                const int d = dr * dr + dg * dg + db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            nearest[c] = static_cast<std::int16_t>(best);
        }
        return static_cast<std::uint8_t>(nearest[c]);
    }

private:
    struct Cell {
        std::uint64_t count, r, g, b;
    };
    struct Box {
        std::size_t begin, end;
    };
    // Keeps the top five bits of each channel, red highest: 0xFF8040 gives fields 31, 16 and 8,
    // cell 32264. The top byte of the pixel is ignored.
    static std::uint32_t CellOf(std::uint32_t p) { return ((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31); }
    std::vector<Cell> cells;
    std::vector<std::uint32_t> used;
    std::vector<std::int16_t> nearest;
    const std::uint32_t* palette = nullptr;
    int colours = 0;
};

// One frame's pixels on their way between the threads. Slots are moved, not copied, between the
// free and queued lists, so the same buffers serve the whole video.
struct Slot {
    std::vector<std::uint32_t> pixels;
    std::int64_t startMs;
};

// Everything one video needs, owned here except file, which the caller opened and which is never
// closed here. Once the thread runs, the libav objects and the fields for the shown frame belong
// to it alone until it is joined.
struct Writer {
    const VideoKind* kind = nullptr;
    std::string path;
    std::FILE* file = nullptr;
    std::int32_t width = 0, height = 0;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scale = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* shown = nullptr;  // the last frame handed in, until its end is known
    std::int64_t shownStartMs = 0;
    std::int64_t nextTick = 0;  // at a constant rate: the next output frame's number
    std::int64_t fps = 0;
    GifPalette gifPalette;
    // Frames' durations by their time stamp, for the packets an encoder hands back without one.
    std::map<std::int64_t, std::int64_t> durations;
    bool ioFailed = false;
    int ioErrno = 0;

    std::thread thread;
    // Guards free, queued, finishing, abandon, endMs and error, the fields both threads touch
    // while the encoder runs.
    std::mutex mutex;
    // Signals in both directions: a slot queued, finish or abandon for the encoder, a slot freed
    // or a failure for the renderer. Each waiter therefore tests its own condition again.
    std::condition_variable changed;
    std::vector<Slot> free;
    std::deque<Slot> queued;
    bool finishing = false;
    bool abandon = false;
    std::int64_t endMs = 0;
    std::string error;  // the first failure; the encoder stops at it
};

// Set once StartVideo has fully succeeded and cleared by FinishVideo or AbandonVideo, so one video
// is written at a time.
Writer* writer = nullptr;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int WriteBytes(void* opaque, const std::uint8_t* data, int size)
#else
int WriteBytes(void* opaque, std::uint8_t* data, int size)
#endif
{
    Writer* w = static_cast<Writer*>(opaque);
    // A short write counts as failure. The errno is kept in the writer, so the message can give
    // the system's reason even when libavformat reports the failure later or under another code.
    if (std::fwrite(data, 1, static_cast<std::size_t>(size), w->file) != static_cast<std::size_t>(size)) {
        w->ioFailed = true;
        // An errno of 0 would make the returned code 0, which is no error code, so EIO takes its
        // place.
        w->ioErrno = errno != 0 ? errno : EIO;
        return AVERROR(w->ioErrno);
    }
    return size;
}

std::int64_t SeekBytes(void* opaque, std::int64_t offset, int whence)
{
    Writer* w = static_cast<Writer*>(opaque);
    // This asks for the file's size rather than for a move; -1 says the size is not provided.
    if (whence == AVSEEK_SIZE)
        return -1;
    // Some muxers go back to fill in sizes or indexes. AVSEEK_FORCE is libavformat's own flag and
    // must be masked off, as fseeko knows only the standard whence values.
    if (std::fflush(w->file) != 0 || fseeko(w->file, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE) != 0)
        return AVERROR(errno != 0 ? errno : EIO);
    return static_cast<std::int64_t>(ftello(w->file));
}

std::string WriteFailure(Writer* w, int code)
{
    return "cannot write video " + Quoted(w->path) + ": " + (w->ioFailed ? std::strerror(w->ioErrno) : AvError(code));
}

// Every packet the encoder has ready, into the file.
bool DrainPackets(Writer* w, std::string* error)
{
    for (;;) {
        // EAGAIN means the encoder wants another frame first, and AVERROR_EOF that it has been
        // flushed empty; both end the drain without an error.
        int code = avcodec_receive_packet(w->codec, w->packet);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
            return true;
        if (code < 0) {
            *error = "cannot encode video " + Quoted(w->path) + ": " + AvError(code);
            return false;
        }
        // The map is keyed by time stamps in the codec's time base, so the lookup must come before
        // the rescale below.
        if (w->packet->duration == 0) {
            auto it = w->durations.find(w->packet->pts);
            if (it != w->durations.end())
                w->packet->duration = it->second;
        }
        // Dropped whether or not it was used, or the map would grow by an entry for each frame of
        // the video.
        w->durations.erase(w->packet->pts);
        // The muxer may have picked another time base when the header was written. Tick 3 at 1/30
        // of a second becomes 100 in a time base of milliseconds.
        av_packet_rescale_ts(w->packet, w->codec->time_base, w->stream->time_base);
        w->packet->stream_index = w->stream->index;
        // This call takes over the packet's data and leaves the packet blank, so the same one is
        // used for the next receive.
        code = av_interleaved_write_frame(w->format, w->packet);
        if (code < 0) {
            *error = WriteFailure(w, code);
            return false;
        }
    }
}

bool Encode(Writer* w, AVFrame* frame, std::int64_t pts, std::int64_t duration, std::string* error)
{
    // At a constant rate the same picture is sent several times, so its time and duration are set
    // anew for each send.
    frame->pts = pts;
#if LIBAVUTIL_VERSION_MAJOR >= 58
    frame->duration = duration;
#else
    frame->pkt_duration = duration;
#endif
    // Noted before sending, since an encoder may hold frames back and return this one's packet
    // several calls later.
    w->durations[pts] = duration;
    // Packets are drained after every send, which leaves the encoder ready to accept the next
    // frame.
    const int code = avcodec_send_frame(w->codec, frame);
    if (code < 0) {
        *error = "cannot encode video " + Quoted(w->path) + ": " + AvError(code);
        return false;
    }
    return DrainPackets(w, error);
}

// The frame shown until untilMs: once at its own time, or at a constant rate as every
// output frame whose time falls before untilMs.
bool EmitShown(Writer* w, std::int64_t untilMs, std::string* error)
{
    // Nothing is held when the first slot arrives, or when the video finishes without any frame.
    if (w->shown == nullptr)
        return true;
    // A frame shown from 40 until 73 gets time stamp 40 and duration 33, in the milliseconds
    // OpenCodec sets as time base.
    if (w->fps == 0)
        return Encode(w, w->shown, w->shownStartMs, untilMs - w->shownStartMs, error);
    // Tick n falls at n * 1000 / fps; multiplying out avoids rounding. At 25 a second with frames
    // at 0, 33 and 66, tick 0 shows the first and tick 1, at 40 ms, the second. A frame with no
    // tick in its span is left out, and one spanning several is repeated.
    while (w->nextTick * 1000 < untilMs * w->fps) {
        if (!Encode(w, w->shown, w->nextTick, 1, error))
            return false;
        w->nextTick++;
    }
    return true;
}

// The codec's picture of one slot.
bool Convert(Writer* w, const Slot& slot, AVFrame** picture, std::string* error)
{
    AVFrame* frame = av_frame_alloc();
    // av_frame_get_buffer reads the format and size, so the comma expression sets them first, and
    // only once the frame is known to exist. The library picks the row alignment, hence the use of
    // linesize for every row below.
    if (frame == nullptr || (frame->format = w->kind->pixels, frame->width = w->width, frame->height = w->height,
                             av_frame_get_buffer(frame, 0) < 0)) {
        av_frame_free(&frame);
        *error = "not enough memory to encode video " + Quoted(w->path);
        return false;
    }
    const std::uint32_t* pixels = slot.pixels.data();
    const std::int64_t width = w->width;
    switch (w->kind->pixels) {
    case AV_PIX_FMT_YUV420P: {
        const std::uint8_t* source[1] = {reinterpret_cast<const std::uint8_t*>(pixels)};
        const int stride[1] = {static_cast<int>(width * 4)};
        sws_scale(w->scale, source, stride, 0, w->height, frame->data, frame->linesize);
        break;
    }
    case AV_PIX_FMT_BGR0:
        av_image_copy_plane(frame->data[0], frame->linesize[0], reinterpret_cast<const std::uint8_t*>(pixels),
                            static_cast<int>(width * 4), static_cast<int>(width * 4), w->height);
        break;
    case AV_PIX_FMT_BGRA:
        // The unused byte is the alpha here: opaque.
        for (std::int32_t y = 0; y < w->height; y++) {
            std::uint32_t* row = reinterpret_cast<std::uint32_t*>(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0]);
            for (std::int64_t x = 0; x < width; x++)
                row[x] = pixels[y * width + x] | 0xFF000000u;
        }
        break;
    case AV_PIX_FMT_PAL8: {
        // A PAL8 picture keeps its 256 palette words in the second plane. The palette is built
        // straight into the picture, which stays alive while IndexOf reads it in the loop below.
        std::uint32_t* palette = reinterpret_cast<std::uint32_t*>(frame->data[1]);
        w->gifPalette.Build(pixels, width * w->height, palette);
        for (std::int32_t y = 0; y < w->height; y++) {
            std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
            for (std::int64_t x = 0; x < width; x++)
                row[x] = w->gifPalette.IndexOf(pixels[y * width + x]);
        }
        break;
    }
    default:
        break;
    }
    *picture = frame;
    return true;
}

// The encoder's thread: slots in the order handed in, until the last has been encoded and
// the file finished, or a failure or an abandon stops it.
void EncoderLoop(Writer* w)
{
    std::string error;
    for (;;) {
        Slot slot;
        bool finish = false;
        {
            std::unique_lock<std::mutex> lock(w->mutex);
            // The lock is held only to take work and to report back, so the renderer can fill the
            // other slot during the slow conversion and encoding.
            w->changed.wait(lock, [w] { return w->abandon || !w->queued.empty() || w->finishing; });
            // Tested first, so an abandon discards the frames still queued and writes no trailer.
            if (w->abandon)
                return;
            // Finishing counts only once the queue is empty, so every frame handed in before
            // FinishVideo is encoded first.
            if (w->queued.empty()) {
                finish = true;
            } else {
                slot = std::move(w->queued.front());
                w->queued.pop_front();
            }
        }
        bool ok;
        if (finish) {
            ok = EmitShown(w, w->endMs, &error);
            if (ok) {
                // A null frame tells the encoder that no more will come, so the drain below also
                // yields the packets it was holding back.
                const int code = avcodec_send_frame(w->codec, nullptr);
                ok = code >= 0 || code == AVERROR_EOF;
                if (!ok)
                    error = "cannot encode video " + Quoted(w->path) + ": " + AvError(code);
            }
            ok = ok && DrainPackets(w, &error);
            if (ok) {
                const int code = av_write_trailer(w->format);
                // The flush returns nothing, so a failure while writing the last buffered bytes
                // shows only in ioFailed or the context's error, both checked next.
                avio_flush(w->format->pb);
                if (code < 0 || w->ioFailed || w->format->pb->error < 0) {
                    error = WriteFailure(w, code < 0 ? code : w->format->pb->error);
                    ok = false;
                }
            }
        } else {
            AVFrame* picture = nullptr;
            // A new slot's start is the end of the frame before it, so that one is encoded now and
            // the new picture is held back. The encoding thus runs one frame behind the slots.
            ok = EmitShown(w, slot.startMs, &error) && Convert(w, slot, &picture, &error);
            if (ok) {
                av_frame_free(&w->shown);
                w->shown = picture;
                w->shownStartMs = slot.startMs;
            }
        }
        std::lock_guard<std::mutex> lock(w->mutex);
        // The error text doubles as the sign that the thread has stopped; the wake-up releases a
        // renderer waiting for a slot that will not be freed.
        if (!ok) {
            w->error = error;
            w->changed.notify_all();
            return;
        }
        if (finish) {
            w->finishing = false;
            w->changed.notify_all();
            return;
        }
        // The picture has its own copy of the pixels, so the slot can be refilled while that
        // picture is still held.
        w->free.push_back(std::move(slot));
        w->changed.notify_all();
    }
}

void FreeWriter(Writer* w)
{
    // The thread uses everything released below, so it must end first. Callers have asked it to
    // finish or abandon beforehand, or this join would wait forever; after a failed start there is
    // no thread.
    if (w->thread.joinable())
        w->thread.join();
    av_frame_free(&w->shown);
    av_packet_free(&w->packet);
    sws_freeContext(w->scale);
    avcodec_free_context(&w->codec);
    // With custom I/O, avformat_free_context leaves the I/O context to its owner. The buffer is
    // freed through the context's pointer, because libavformat may have replaced the one first
    // allocated.
    if (w->format != nullptr) {
        if (w->format->pb != nullptr) {
            av_freep(&w->format->pb->buffer);
            avio_context_free(&w->format->pb);
        }
        avformat_free_context(w->format);
    }
    delete w;
}

bool Fail(Writer* w, const std::string& message, std::string* error)
{
    *error = message;
    // The writer no longer exists after this, so callers return at once.
    FreeWriter(w);
    return false;
}

// The codec opened with the settings; a negative AVERROR when it refuses them. A context
// from an attempt before is let go first.
int OpenCodec(Writer* w, const VideoSettings& settings, int slices)
{
    const VideoKind& kind = *w->kind;
    // Does nothing on the first attempt, when the pointer is null.
    avcodec_free_context(&w->codec);
    const AVCodec* encoder = avcodec_find_encoder_by_name(kind.encoder);
    w->codec = encoder != nullptr ? avcodec_alloc_context3(encoder) : nullptr;
    if (w->codec == nullptr)
        return AVERROR(ENOMEM);
    AVCodecContext* c = w->codec;
    c->width = w->width;
    c->height = w->height;
    c->pix_fmt = kind.pixels;
    c->sample_aspect_ratio = AVRational{1, 1};
    // Must agree with EmitShown's time stamps: output frame numbers at a constant rate,
    // milliseconds otherwise.
    c->time_base = settings.fps != 0 ? AVRational{1, static_cast<int>(settings.fps)} : AVRational{1, 1000};
    if (settings.fps != 0)
        c->framerate = AVRational{static_cast<int>(settings.fps), 1};
    c->thread_count = settings.threads;
    if (kind.pixels == AV_PIX_FMT_YUV420P) {
        // What swscale's conversion makes: BT.601 at the video range.
        c->colorspace = AVCOL_SPC_SMPTE170M;
        c->color_primaries = AVCOL_PRI_SMPTE170M;
        c->color_trc = AVCOL_TRC_SMPTE170M;
        c->color_range = AVCOL_RANGE_MPEG;
    }
    // Containers with this flag keep the codec's headers once for the whole file instead of in the
    // packets, and the encoder has to know before it is opened.
    if (w->format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    const std::int64_t crf = settings.crf >= 0 ? settings.crf : kind.crfDefault;
    if (std::strcmp(kind.encoder, "libx264") == 0) {
        av_dict_set_int(&options, "crf", crf, 0);
        av_dict_set(&options, "preset", "medium", 0);
    } else if (std::strcmp(kind.encoder, "libvpx-vp9") == 0) {
        // Constant quality, with the rows of a frame shared among the threads.
        av_dict_set_int(&options, "crf", crf, 0);
        // For VP9, crf means constant quality only with a bit rate of zero; otherwise the rate
        // acts as a cap.
        av_dict_set_int(&options, "b", 0, 0);
        av_dict_set_int(&options, "row-mt", 1, 0);
        av_dict_set_int(&options, "cpu-used", 4, 0);
    } else if (std::strcmp(kind.encoder, "ffv1") == 0) {
        // Version 3 codes slices apart, so every thread has one to code.
        av_dict_set_int(&options, "level", 3, 0);
        av_dict_set_int(&options, "slices", slices, 0);
        av_dict_set_int(&options, "slicecrc", 1, 0);
        // Every frame is a key frame, so each can be decoded without the ones before it.
        av_dict_set_int(&options, "g", 1, 0);
    } else if (std::strcmp(kind.encoder, "libwebp_anim") == 0) {
        av_dict_set_int(&options, "quality", settings.quality >= 0 ? settings.quality : kind.qualityDefault, 0);
    }
    const int code = avcodec_open2(c, encoder, &options);
    // avcodec_open2 takes out the options it used and leaves the rest, so the dictionary is freed
    // whether or not the opening succeeded.
    av_dict_free(&options);
    return code;
}

}  // namespace

bool VideoSupported(std::string*) { return true; }

bool CheckVideo(const VideoSettings& settings, std::int32_t width, std::int32_t height, std::string* error)
{
    const VideoKind* kind = KindOf(settings.path);
    const std::string named = "video " + Quoted(settings.path);
    if (kind == nullptr) {
        *error = "cannot write " + named + ": its extension names no video this program writes"
                 " (want .mp4, .webm, .mkv, .gif or .webp)";
        return false;
    }
    // The encoder and the container are separate parts of FFmpeg, and a build may lack either one.
    if (avcodec_find_encoder_by_name(kind->encoder) == nullptr || av_guess_format(kind->container, nullptr, nullptr) == nullptr) {
        *error = "cannot write " + named + ": this build's libavcodec has no " + kind->codecName + " encoder";
        return false;
    }
    // A negative value means the option was not given and passes for every codec; a given one
    // fails where the codec's range is -1 to -1.
    if (settings.crf >= 0 && (kind->crfLow < 0 || settings.crf < kind->crfLow || settings.crf > kind->crfHigh)) {
        *error = kind->crfLow < 0 ? std::string("--crf is for .mp4 and .webm; ") + kind->codecName + " has none"
                                  : "bad --crf " + std::to_string(settings.crf) + " for " + kind->codecName + " (want "
                                        + std::to_string(kind->crfLow) + " to " + std::to_string(kind->crfHigh) + ")";
        return false;
    }
    if (settings.quality >= 0 && (kind->qualityLow < 0 || settings.quality > kind->qualityHigh)) {
        *error = kind->qualityLow < 0 ? std::string("--quality is for .webp; ") + kind->codecName + " has none"
                                      : "bad --quality " + std::to_string(settings.quality) + " (want 0 to 100)";
        return false;
    }
    if (kind->evenSides && (width % 2 != 0 || height % 2 != 0)) {
        *error = "cannot write " + named + ": " + kind->codecName + " 4:2:0 video wants an even width and height, not "
               + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    // Past what the codec takes; 16384 is more than any of these players shows.
    const int limit = kind->pixels == AV_PIX_FMT_PAL8 ? 65535 : kind->pixels == AV_PIX_FMT_BGRA ? 16383 : 16384;
    // GIF stores a side in 16 bits and WebP in 14, hence 65535 and 16383.
    if (width > limit || height > limit) {
        *error = "cannot write " + named + ": " + kind->codecName + " takes at most " + std::to_string(limit)
               + " pixels a side";
        return false;
    }
    return true;
}

bool StartVideo(const VideoSettings& settings, std::FILE* file, std::int32_t width, std::int32_t height, std::string* error)
{
    // This setting holds for the whole process: FFmpeg prints nothing itself, and failures are
    // told through the error strings.
    av_log_set_level(AV_LOG_QUIET);
    Writer* w = new Writer;
    // The result is used without a null test, so the path must already have passed CheckVideo.
    w->kind = KindOf(settings.path);
    w->path = settings.path;
    w->file = file;
    w->width = width;
    w->height = height;
    w->fps = settings.fps;
    const VideoKind& kind = *w->kind;
    const std::string noMemory = "not enough memory to encode video " + Quoted(settings.path);

    if (avformat_alloc_output_context2(&w->format, nullptr, kind.container, nullptr) < 0)
        return Fail(w, noMemory, error);
    constexpr int ioBytes = 1 << 16;
    std::uint8_t* ioBuffer = static_cast<std::uint8_t*>(av_malloc(ioBytes));
    // The writer is handed to WriteBytes and SeekBytes as their opaque pointer, so it must stay at
    // the same address for the life of the I/O context.
    w->format->pb = ioBuffer != nullptr ? avio_alloc_context(ioBuffer, ioBytes, 1, w, nullptr, WriteBytes, SeekBytes) : nullptr;
    if (w->format->pb == nullptr) {
        // The buffer belongs to the I/O context only once that exists; until then FreeWriter
        // cannot find it.
        av_free(ioBuffer);
        return Fail(w, noMemory, error);
    }
    w->format->flags |= AVFMT_FLAG_CUSTOM_IO;

    w->packet = av_packet_alloc();
    if (w->packet == nullptr)
        return Fail(w, noMemory, error);
    if (kind.pixels == AV_PIX_FMT_YUV420P) {
        // Source and target have the same size, so only the pixel format changes.
        w->scale = sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height, AV_PIX_FMT_YUV420P,
                                  SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (w->scale == nullptr)
            return Fail(w, noMemory, error);
    }
    // FFV1 takes no more slices than a small picture can be cut into: fewer are tried down to one.
    int code = AVERROR(ENOSYS);
    for (int slices : {24, 12, 4, 1}) {
        code = OpenCodec(w, settings, slices);
        // Only FFV1 is tried again, as the slice count means nothing to the others; the code of
        // the last attempt is the one reported.
        if (code >= 0 || std::strcmp(kind.encoder, "ffv1") != 0)
            break;
    }
    if (code == AVERROR(ENOMEM))
        return Fail(w, noMemory, error);
    if (code < 0)
        return Fail(w, "cannot start the " + std::string(kind.codecName) + " encoder for " + Quoted(settings.path) + ": "
                           + AvError(code), error);
    AVCodecContext* c = w->codec;
    w->stream = avformat_new_stream(w->format, nullptr);
    if (w->stream == nullptr || avcodec_parameters_from_context(w->stream->codecpar, c) < 0)
        return Fail(w, noMemory, error);
    // Only a wish: the header written below may change it, which is why DrainPackets rescales each
    // packet.
    w->stream->time_base = c->time_base;
    if (settings.fps != 0)
        w->stream->avg_frame_rate = c->framerate;
    code = avformat_write_header(w->format, nullptr);
    if (code < 0)
        return Fail(w, WriteFailure(w, code), error);

    const std::size_t words = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Both the allocations and the thread's start report failure by throwing. Two slots bound the
    // memory and set how far the renderer can run ahead.
    try {
        for (int i = 0; i < 2; i++)
            w->free.push_back(Slot{std::vector<std::uint32_t>(words), 0});
        w->thread = std::thread(EncoderLoop, w);
    } catch (...) {
        return Fail(w, noMemory, error);
    }
    writer = w;
    return true;
}

bool AddVideoFrame(const Frame& frame, std::int64_t startMs)
{
    Writer* w = writer;
    std::unique_lock<std::mutex> lock(w->mutex);
    // Also woken by a failure, since a stopped encoder gives back no slots.
    w->changed.wait(lock, [w] { return !w->free.empty() || !w->error.empty(); });
    if (!w->error.empty())
        return false;
    Slot slot = std::move(w->free.back());
    w->free.pop_back();
    // The slot has left both lists and is this thread's alone, so the copy needs no lock and does
    // not hold up the encoder.
    lock.unlock();
    // The size comes from StartVideo's width and height, so the frame must hold at least that many
    // words, row after row without gaps.
    std::memcpy(slot.pixels.data(), frame.colour, slot.pixels.size() * sizeof(std::uint32_t));
    // Start times have to rise from frame to frame, as each frame's duration is the next start
    // less its own.
    slot.startMs = startMs;
    lock.lock();
    w->queued.push_back(std::move(slot));
    w->changed.notify_all();
    return true;
}

bool FinishVideo(std::int64_t endMs, std::string* error)
{
    Writer* w = writer;
    writer = nullptr;
    {
        std::lock_guard<std::mutex> lock(w->mutex);
        w->endMs = endMs;
        // After a failure the thread has already returned, so there is nothing left to ask of it.
        w->finishing = w->error.empty();
        w->changed.notify_all();
    }
    if (w->thread.joinable())
        w->thread.join();
    // The thread has been joined, so its error can be read without the lock; it is copied out
    // before the writer is freed.
    const bool ok = w->error.empty();
    if (!ok)
        *error = w->error;
    FreeWriter(w);
    return ok;
}

void AbandonVideo()
{
    Writer* w = writer;
    // Without a running video there is nothing to stop, so this may follow a failed start or a
    // finish.
    if (w == nullptr)
        return;
    writer = nullptr;
    {
        std::lock_guard<std::mutex> lock(w->mutex);
        w->abandon = true;
        w->changed.notify_all();
    }
    // The join inside waits for the step the encoder is on, as the flag is looked at only between
    // slots.
    FreeWriter(w);
}
