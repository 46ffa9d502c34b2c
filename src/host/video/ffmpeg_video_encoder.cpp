// The video file through FFmpeg's libraries: H.264 by libx264, the sound by FFmpeg's own AAC
// or FLAC encoder, in MP4 or Matroska, written as an OutputFile so that only a whole file ever
// carries the name asked for. With the colour conversion, this is the video module; the
// executable loads it only for a run that writes video.

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include "host/files/output_file.h"
#include "host/files/wav_writer.h"
#include "host/process/quoted_name.h"
#include "host/video/video_encoder.h"
#include "host/video/yuv_converter.h"

namespace host {

namespace {

// libx264's fastest preset, for a run that must go faster than the intro plays: the screen is
// flat colours in sharp-edged blocks, mostly still from one retrace to the next, which its
// cheap analysis codes about as well as a slow one. Three things back from the preset:
// the arithmetic coder (CABAC, a sixth smaller for little time), the 4 x 4 intra and 8 x 8
// inter partitions (edges of small blocks; smaller at the same quality) and chroma quantised
// three steps finer than luma (the blue and white edges live in chroma). No B-frames: at
// this quality they save less than they cost in time and sharpness. No deblocking (the
// preset's own choice): it would soften the very edges the pictures are made of. A constant
// quantiser rather than a rate factor: every picture as sharp as the next, and no look-ahead
// analysis (an eighth of the time); at this one a decoded 4:2:0 picture keeps above 35 dB
// of the screen's colours.
constexpr char kX264Preset[] = "ultrafast";
constexpr char kX264Params[] = "cabac=1:bframes=0:chroma-qp-offset=-3:partitions=i4x4,p8x8";
// At a rate of the video's own every frame is a new blend of retraces (the floor's colours
// in between two steps of their cycle, in a pattern that repeats only after dozens of
// frames), and the arithmetic coder, which costs little on exact repeats, takes a third of
// the encoder's time there: the faster variable-length coder, for a file about a sixth larger.
constexpr char kX264ParamsBlended[] = "cabac=0:bframes=0:chroma-qp-offset=-3:partitions=i4x4,p8x8";
constexpr char kQuantiser[] = "18";
// AAC-LC for one channel of music: transparent well below this.
constexpr std::int64_t kAacBitRate = 128'000;
constexpr int kWriteBufferBytes = 256 * 1024;
// Below this many rows a picture's conversion is quicker than starting a thread for half of it.
constexpr int kRowsWorthAThread = 64;
constexpr int kReadBufferBytes = 256 * 1024;
// What the muxer is told the file is called: not a path, and no protocol's name.
constexpr char kOwnFileUrl[] = "velox-output-file";

struct Container {
    const char* muxer;
    const char* movflags;  // "" for none
    AVPixelFormat pixels;
    const char* sound_encoder;
    AVSampleFormat samples;
};

// MP4 is for sharing: 4:2:0, which every browser, phone and player decodes, AAC, and the
// index at the front so that playback starts before the whole file is there. Matroska is for
// keeping and editing: 4:4:4 (H.264's High 4:4:4 profile), every pixel's colour kept, and
// FLAC, the very samples --audio-out writes; desktop players (mpv, VLC, ffplay) and editors
// read both.
Container ContainerFor(VideoContainer container) {
    switch (container) {
        case VideoContainer::Matroska:
            return {"matroska", "", AV_PIX_FMT_YUV444P, "flac", AV_SAMPLE_FMT_S16};
        case VideoContainer::Mp4:
        default:
            return {"mp4", "faststart", AV_PIX_FMT_YUV420P, "aac", AV_SAMPLE_FMT_FLTP};
    }
}

// FFmpeg's own messages stay off standard error; the last error among them, which often
// says more than the error code (libx264: "width not divisible by 2"), goes into ours.
std::mutex log_mutex;
std::string last_logged_error;

void KeepLoggedError(void* context, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR) return;
    char line[512];
    int print_prefix = 0;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &print_prefix);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const std::lock_guard lock(log_mutex);
    last_logged_error = text;
}

// The last error logged since the last call.
std::string TakeLoggedError() {
    const std::lock_guard lock(log_mutex);
    return std::exchange(last_logged_error, std::string());
}

std::string Reason(int av_error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(av_error, text, sizeof text);
    std::string reason = text;
    if (const std::string logged = TakeLoggedError(); !logged.empty()) {
        reason += " (" + logged + ")";
    }
    return reason;
}

struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FormatContextFree {
    void operator()(AVFormatContext* f) const { avformat_free_context(f); }
};
struct IoContextFree {
    void operator()(AVIOContext* io) const {
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextFree>;
using IoContext = std::unique_ptr<AVIOContext, IoContextFree>;

class FfmpegVideoEncoder final : public VideoEncoder {
public:
    explicit FfmpegVideoEncoder(const VideoSettings& settings)
        : settings_(settings), container_(ContainerFor(settings.container)) {}

    // Encoders first, then the file: an encoder that cannot open leaves nothing behind.
    std::string Open() {
        if (std::string problem = OpenVideoEncoder(); !problem.empty()) return problem;
        if (std::string problem = OpenSoundEncoder(); !problem.empty()) return problem;
        file_ = std::make_unique<OutputFile>(settings_.path);
        if (file_->Failed()) return file_->Error();
        if (!file_->CanWriteAnywhere()) return QuotedName(settings_.path) + ": not a regular file";
        if (std::string problem = OpenMuxer(); !problem.empty()) return problem;
        return "";
    }

    bool AddPicture(const std::uint32_t* pixels, int pitch,
                    std::span<const RowRun> changed) override {
        if (Failed()) return false;
        if (const int e = av_frame_make_writable(picture_.get()); e < 0) {
            return Fail("the picture buffer: " + Reason(e));
        }
        const YuvPlanes planes{picture_->data[0], picture_->data[1], picture_->data[2],
                               picture_->linesize[0], picture_->linesize[1]};
        const bool subsampled = container_.pixels == AV_PIX_FMT_YUV420P;
        for (const auto& [first, count] : changed) {
            if (subsampled) {
                // Whole 2 x 2 blocks: a changed row changes its partner's chroma too.
                const int from = first & ~1;
                const int to = std::min(settings_.height, (first + count + 1) & ~1);
                if (settings_.sharp_pixels) {
                    converter_.ConvertRows420(pixels, pitch, settings_.width, from, to - from,
                                              planes);
                } else {
                    ConvertAveragedOnTwoThreads(pixels, pitch, from, to, planes);
                }
            } else {
                YuvConverter::ConvertRows444(pixels, pitch, settings_.width, first, count, planes);
            }
        }
        return RepeatPicture();
    }

    // The CRT model's pictures change throughout: their rows are converted in two halves at
    // once, the second on a thread of its own, while the encoder's threads wait for the picture.
    void ConvertAveragedOnTwoThreads(const std::uint32_t* pixels, int pitch, int from, int to,
                                     const YuvPlanes& planes) const {
        const auto convert = [&](int first, int end) {
            YuvConverter::ConvertRows420Averaged(pixels, pitch, settings_.width, first, end - first,
                                                 planes);
        };
        if (to - from < kRowsWorthAThread) {
            convert(from, to);
            return;
        }
        const int middle = (from + (to - from) / 2) & ~1;
        std::thread second([&] { convert(middle, to); });
        convert(from, middle);
        second.join();
    }

    bool RepeatPicture() override {
        if (Failed()) return false;
        picture_->pts = pictures_++;
        return Send(video_.get(), video_stream_, picture_.get());
    }

    bool AddSound(std::span<const float> samples) override {
        if (Failed()) return false;
        while (!samples.empty()) {
            const std::size_t room = std::size_t(sound_->frame_size) - pending_sound_.size();
            const std::size_t taken = std::min(room, samples.size());
            pending_sound_.insert(pending_sound_.end(), samples.begin(),
                                  samples.begin() + std::ptrdiff_t(taken));
            samples = samples.subspan(taken);
            if (pending_sound_.size() == std::size_t(sound_->frame_size) && !SendSound()) {
                return false;
            }
        }
        return true;
    }

    bool Finish() override {
        if (Failed()) return false;
        // The sound lasts as long as the pictures: the mix after the run's end is silence.
        const std::int64_t wanted =
            av_rescale_rnd(pictures_, std::int64_t(FrameDuration().num) * settings_.sound_rate_hz,
                           FrameDuration().den, AV_ROUND_UP);
        const std::vector<float> silence(1024, 0.0f);
        while (sound_samples_ + std::int64_t(pending_sound_.size()) < wanted) {
            const std::int64_t missing =
                wanted - sound_samples_ - std::int64_t(pending_sound_.size());
            if (!AddSound(std::span(silence).first(
                    std::size_t(std::min<std::int64_t>(missing, std::int64_t(silence.size())))))) {
                return false;
            }
        }
        if (!pending_sound_.empty() && !SendSound()) return false;
        if (!Send(video_.get(), video_stream_, nullptr)) return false;
        if (!Send(sound_.get(), sound_stream_, nullptr)) return false;
        if (const int e = av_write_trailer(format_.get()); e < 0) {
            return Fail("finishing the file: " + Reason(e));
        }
        avio_flush(io_.get());
        if (io_->error < 0) return Fail(Reason(io_->error));
        if (!file_->Commit()) return Fail("");
        finished_ = true;
        return true;
    }

    const std::string& Error() const override { return error_; }
    std::int64_t Pictures() const override { return pictures_; }
    std::uint64_t BytesWritten() const override { return size_; }

private:
    bool Failed() const { return !error_.empty() || finished_; }
    AVRational FrameRate() const {
        return {settings_.frame_rate.numerator, settings_.frame_rate.denominator};
    }
    // Also the time base: every frame's time exact.
    AVRational FrameDuration() const {
        return {settings_.frame_rate.denominator, settings_.frame_rate.numerator};
    }

    // Records the first failure and removes the unfinished file at once (a full disk gets its
    // space back). A failed write of the file itself says most: its reason comes first.
    bool Fail(const std::string& what) {
        if (error_.empty()) {
            error_ = file_ && file_->Failed() ? file_->Error()
                                              : QuotedName(settings_.path) + ": " + what;
        }
        file_.reset();
        return false;
    }

    std::string OpenVideoEncoder() {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) return "this system's FFmpeg has no H.264 encoder (libx264)";
        video_.reset(avcodec_alloc_context3(codec));
        picture_.reset(av_frame_alloc());
        if (!video_ || !picture_) return "out of memory";
        AVCodecContext& c = *video_;
        c.width = settings_.width;
        c.height = settings_.height;
        c.pix_fmt = container_.pixels;
        c.time_base = FrameDuration();
        c.framerate = FrameRate();
        c.sample_aspect_ratio = {1, 1};
        c.color_range = AVCOL_RANGE_MPEG;
        c.colorspace = AVCOL_SPC_BT709;
        c.color_primaries = AVCOL_PRI_BT709;
        c.color_trc = AVCOL_TRC_BT709;
        c.chroma_sample_location = container_.pixels == AV_PIX_FMT_YUV420P
                                       ? AVCHROMA_LOC_CENTER
                                       : AVCHROMA_LOC_UNSPECIFIED;
        c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // both containers keep it out of band
        av_opt_set(c.priv_data, "preset", kX264Preset, 0);
        av_opt_set(c.priv_data, "qp", kQuantiser, 0);
        av_opt_set(c.priv_data, "x264-params",
                   settings_.frame_rate.IsRetraceRate() ? kX264Params : kX264ParamsBlended, 0);
        if (const int e = avcodec_open2(&c, codec, nullptr); e < 0) {
            return "cannot open the H.264 encoder at " + std::to_string(c.width) + "x" +
                   std::to_string(c.height) + ": " + Reason(e);
        }
        picture_->format = c.pix_fmt;
        picture_->width = c.width;
        picture_->height = c.height;
        picture_->color_range = c.color_range;
        picture_->colorspace = c.colorspace;
        picture_->color_primaries = c.color_primaries;
        picture_->color_trc = c.color_trc;
        picture_->chroma_location = c.chroma_sample_location;
        if (const int e = av_frame_get_buffer(picture_.get(), 0); e < 0) {
            return "the picture buffer: " + Reason(e);
        }
        return "";
    }

    std::string OpenSoundEncoder() {
        const std::string name = container_.sound_encoder;
        const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
        if (!codec) return "this system's FFmpeg has no " + name + " encoder";
        sound_.reset(avcodec_alloc_context3(codec));
        chunk_.reset(av_frame_alloc());
        if (!sound_ || !chunk_) return "out of memory";
        AVCodecContext& c = *sound_;
        c.sample_fmt = container_.samples;
        c.sample_rate = settings_.sound_rate_hz;
        const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        av_channel_layout_copy(&c.ch_layout, &mono);
        if (c.sample_fmt == AV_SAMPLE_FMT_FLTP) c.bit_rate = kAacBitRate;
        c.time_base = {1, settings_.sound_rate_hz};
        c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (const int e = avcodec_open2(&c, codec, nullptr); e < 0) {
            return "cannot open the " + name + " encoder: " + Reason(e);
        }
        pending_sound_.reserve(std::size_t(c.frame_size));
        return "";
    }

    std::string OpenMuxer() {
        AVFormatContext* format = nullptr;
        if (const int e =
                avformat_alloc_output_context2(&format, nullptr, container_.muxer, nullptr);
            e < 0) {
            return "the " + std::string(container_.muxer) + " muxer: " + Reason(e);
        }
        format_.reset(format);
        // Every byte goes through the file velox opened, never through FFmpeg's protocols: the
        // muxer writes through `pb`, and the MP4 muxer's second pass, which moves the index to
        // the front, reads the file back through OpenOwnFile(). The name the muxer is given
        // is a token that only OpenOwnFile() answers to, whatever the file is called.
        format->url = av_strdup(kOwnFileUrl);
        format->opaque = this;
        format->io_open = &OpenOwnFile;
        format->io_close2 = &CloseOwnFile;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kWriteBufferBytes));
        io_.reset(
            avio_alloc_context(buffer, kWriteBufferBytes, 1, this, nullptr, &WritePacket, &Seek));
        if (!buffer || !io_ || !format->url) {
            if (!io_) av_free(buffer);
            return "out of memory";
        }
        format->pb = io_.get();
        format->flags |= AVFMT_FLAG_CUSTOM_IO;

        video_stream_ = avformat_new_stream(format, nullptr);
        sound_stream_ = avformat_new_stream(format, nullptr);
        if (!video_stream_ || !sound_stream_) return "out of memory";
        avcodec_parameters_from_context(video_stream_->codecpar, video_.get());
        video_stream_->time_base = video_->time_base;
        video_stream_->avg_frame_rate = FrameRate();
        video_stream_->r_frame_rate = FrameRate();
        avcodec_parameters_from_context(sound_stream_->codecpar, sound_.get());
        sound_stream_->time_base = sound_->time_base;

        AVDictionary* options = nullptr;
        if (*container_.movflags) av_dict_set(&options, "movflags", container_.movflags, 0);
        if (settings_.container == VideoContainer::Mp4) {
            // Ticks of exactly one frame at a whole rate (1/60 s), else of 1/125,875 s.
            av_dict_set_int(&options, "video_track_timescale", settings_.frame_rate.numerator, 0);
        }
        const int e = avformat_write_header(format, &options);
        av_dict_free(&options);
        if (e < 0) {
            Fail(Reason(e));
            return error_;
        }
        packet_.reset(av_packet_alloc());
        if (!packet_) return "out of memory";
        return "";
    }

    bool SendSound() {
        // A fresh buffer each time: the encoder may still hold the one before.
        av_frame_unref(chunk_.get());
        chunk_->nb_samples = int(pending_sound_.size());
        chunk_->format = sound_->sample_fmt;
        chunk_->sample_rate = sound_->sample_rate;
        av_channel_layout_copy(&chunk_->ch_layout, &sound_->ch_layout);
        if (const int e = av_frame_get_buffer(chunk_.get(), 0); e < 0) {
            return Fail("the sound buffer: " + Reason(e));
        }
        if (sound_->sample_fmt == AV_SAMPLE_FMT_S16) {
            // Rounded and clipped as the WAV file has them.
            std::transform(pending_sound_.begin(), pending_sound_.end(),
                           reinterpret_cast<std::int16_t*>(chunk_->data[0]), &WavWriter::ToPcm);
        } else {
            std::copy(pending_sound_.begin(), pending_sound_.end(),
                      reinterpret_cast<float*>(chunk_->data[0]));
        }
        chunk_->pts = sound_samples_;
        sound_samples_ += chunk_->nb_samples;
        pending_sound_.clear();
        return Send(sound_.get(), sound_stream_, chunk_.get());
    }

    // Hands `frame` (nullptr: the end) to `codec` and writes out every packet it has ready.
    bool Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
        if (const int e = avcodec_send_frame(codec, frame); e < 0) {
            return Fail("encoding: " + Reason(e));
        }
        for (;;) {
            const int e = avcodec_receive_packet(codec, packet_.get());
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return true;
            if (e < 0) return Fail("encoding: " + Reason(e));
            av_packet_rescale_ts(packet_.get(), codec->time_base, stream->time_base);
            packet_->stream_index = stream->index;
            if (const int w = av_interleaved_write_frame(format_.get(), packet_.get()); w < 0) {
                return Fail(Reason(w));
            }
        }
    }

    // A reader of the output file, for the MP4 muxer's second pass: its own position, the
    // same file.
    struct ReadBack {
        FfmpegVideoEncoder* encoder;
        std::uint64_t position = 0;
    };

    static int OpenOwnFile(AVFormatContext* format, AVIOContext** pb, const char* url, int flags,
                           AVDictionary** /*options*/) {
        auto& self = *static_cast<FfmpegVideoEncoder*>(format->opaque);
        *pb = nullptr;
        if (std::string_view(url) != kOwnFileUrl || (flags & AVIO_FLAG_WRITE) || !self.file_) {
            return AVERROR(EPERM);  // no other file, and no protocol, is the muxer's
        }
        auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBufferBytes));
        auto* reader = new (std::nothrow) ReadBack{&self};
        AVIOContext* io = buffer && reader ? avio_alloc_context(buffer, kReadBufferBytes, 0, reader,
                                                                &ReadPacket, nullptr, &ReadSeek)
                                           : nullptr;
        if (!io) {
            av_free(buffer);
            delete reader;
            return AVERROR(ENOMEM);
        }
        *pb = io;
        return 0;
    }

    static int CloseOwnFile(AVFormatContext* format, AVIOContext* pb) {
        if (pb == static_cast<FfmpegVideoEncoder*>(format->opaque)->io_.get()) return 0;
        delete static_cast<ReadBack*>(pb->opaque);
        IoContextFree()(pb);
        return 0;
    }

    static int ReadPacket(void* opaque, std::uint8_t* bytes, int size) {
        auto& reader = *static_cast<ReadBack*>(opaque);
        if (!reader.encoder->file_) return AVERROR(EIO);
        const std::int64_t n =
            reader.encoder->file_->ReadAt(reader.position, std::span(bytes, std::size_t(size)));
        if (n < 0) return AVERROR(EIO);
        if (n == 0) return AVERROR_EOF;
        reader.position += std::uint64_t(n);
        return int(n);
    }

    static std::int64_t ReadSeek(void* opaque, std::int64_t offset, int whence) {
        auto& reader = *static_cast<ReadBack*>(opaque);
        return SeekTo(reader.position, reader.encoder->size_, offset, whence);
    }

    // Moves `position` as `whence` asks, in a file of `size` bytes.
    static std::int64_t SeekTo(std::uint64_t& position, std::uint64_t size, std::int64_t offset,
                               int whence) {
        std::int64_t at = 0;
        switch (whence & ~AVSEEK_FORCE) {
            case AVSEEK_SIZE:
                return std::int64_t(size);
            case SEEK_SET:
                at = offset;
                break;
            case SEEK_CUR:
                at = std::int64_t(position) + offset;
                break;
            case SEEK_END:
                at = std::int64_t(size) + offset;
                break;
            default:
                return AVERROR(EINVAL);
        }
        if (at < 0) return AVERROR(EINVAL);
        position = std::uint64_t(at);
        return at;
    }

    // The muxers write where they last sought to.
    static int WritePacket(void* opaque, std::uint8_t* bytes, int size) {
        auto& self = *static_cast<FfmpegVideoEncoder*>(opaque);
        if (!self.file_ ||
            !self.file_->WriteAt(self.position_, std::span(bytes, std::size_t(size)))) {
            return AVERROR(EIO);
        }
        self.position_ += std::uint64_t(size);
        self.size_ = std::max(self.size_, self.position_);
        return size;
    }

    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        auto& self = *static_cast<FfmpegVideoEncoder*>(opaque);
        return SeekTo(self.position_, self.size_, offset, whence);
    }

    VideoSettings settings_;
    Container container_;
    CodecContext video_;
    CodecContext sound_;
    Frame picture_;
    Frame chunk_;
    Packet packet_;
    std::unique_ptr<OutputFile> file_;
    IoContext io_;
    FormatContext format_;  // after io_: freed first, while the I/O context still exists
    AVStream* video_stream_ = nullptr;
    AVStream* sound_stream_ = nullptr;
    YuvConverter converter_;
    std::vector<float> pending_sound_;
    std::int64_t pictures_ = 0;
    std::int64_t sound_samples_ = 0;
    std::uint64_t position_ = 0;  // in the file, where the muxer writes next
    std::uint64_t size_ = 0;
    bool finished_ = false;
    std::string error_;
};

std::unique_ptr<VideoEncoder> OpenFfmpegVideoEncoder(const VideoSettings& settings,
                                                     std::string& error) {
    av_log_set_callback(&KeepLoggedError);
    TakeLoggedError();
    auto encoder = std::make_unique<FfmpegVideoEncoder>(settings);
    if (std::string problem = encoder->Open(); !problem.empty()) {
        error = problem;
        return nullptr;
    }
    return encoder;
}

const VideoModule kModule = {&OpenFfmpegVideoEncoder};

}  // namespace

}  // namespace host

extern "C" const host::VideoModule* velox_video_module() {
    return &host::kModule;
}
