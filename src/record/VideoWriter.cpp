#include "record/VideoWriter.h"
#include "record/OutputTarget.h"
#include "record/WriterState.h"

#include "base/SystemErrors.h"
#include "record/ProResStripes.h"
#include "record/Yuv420.h"
#include "record/Yuva444.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
}

namespace mirtos {

// How pictures and sound are coded: FFmpeg's encoders and the picture's
// layout.
struct VideoCoding {
    const char *video;
    AVPixelFormat pixels;
    const char *audio;
    const char *videoName; // for the user
    const char *audioName;
};

namespace {

// x264's settings for a board: a still picture in which one strip scrolls.
// x264 spends most of a recording's time, so it runs its fastest preset:
// a still board leaves little for the slower presets to gain, and on two
// cores "superfast" falls below twice real time at 1920x1080. The
// "stillimage" tune suits the sharp dots and text. A constant quantiser
// spares x264 the half-size copy of every picture that its rate factor
// measures the picture with (an eighth of the CPU time of a recording); 12
// is what a rate factor of 20 chooses for a board, so the default quality
// (VideoEncoding::kDefaultQuality) is the same.
constexpr const char *kX264Preset = "ultrafast";
constexpr const char *kX264Tune = "stillimage";
constexpr std::int64_t kAudioBitRate = 192000;
// x264's frame threads. Its bytes depend on how many there are (each thread
// searches only the rows of the picture before that are done), so the
// number is fixed rather than taken from the cores: the same video on every
// machine. Twelve are as fast as x264's own choice on two cores and within
// a tenth of it on sixteen; more would slow two cores down.
constexpr int kX264Threads = 12;
// What the High profile adds to the fastest preset: CABAC takes an eighth
// off a board's file for a tenth more time, and the 8x8 transform is what
// marks the stream High.
constexpr const char *kX264High = "cabac=1:8x8dct=1";
// The longest stretch of the video's time between two keyframes, seconds.
constexpr int kKeyframeSeconds = 2;

QString avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

QString cannotWrite(const QString &path, const QString &why)
{
    return cannotWriteText(path, why);
}

// An FFmpeg error of a write: a system error's reason in Japanese, any
// other with FFmpeg's words.
QString cannotWrite(const QString &path, int averror)
{
    if (averror < 0 && -averror < 4096) // AVERROR(errno); FFmpeg's own codes are tags far below
        return cannotWrite(path, systemErrorReason(-averror));
    return cannotWrite(path, QStringLiteral("書き込みに失敗しました（%1）").arg(avErrorText(averror)));
}

constexpr VideoCoding kH264{"libx264", AV_PIX_FMT_YUV420P, "aac", "H.264", "AAC"};
// ProRes 4444 keeps 16-bit alpha beside 10-bit colour; editors take it with
// uncompressed sound.
constexpr VideoCoding kProRes{"prores_ks", AV_PIX_FMT_YUVA444P10LE, "pcm_s16le", "ProRes 4444", "PCM"};
constexpr VideoCoding kVp9{"libvpx-vp9", AV_PIX_FMT_YUV420P, "libopus", "VP9", "Opus"};
constexpr VideoCoding kVp9Alpha{"libvpx-vp9", AV_PIX_FMT_YUVA420P, "libopus", "VP9", "Opus"};

// The containers by the name's ending, with their coding without and with
// alpha (none: the container cannot hold it).
struct Container {
    const char *suffix; // lower case, without the dot
    const char *muxer;  // FFmpeg's name
    const char *name;   // for the user
    bool fastStart;     // the MP4 family's index can go to the front
    const VideoCoding *coding;
    const VideoCoding *alphaCoding;
};

constexpr Container kContainers[] = {
    {"mp4", "mp4", "MP4", true, &kH264, nullptr},
    {"mov", "mov", "MOV", true, &kH264, &kProRes},
    {"mkv", "matroska", "Matroska", false, &kH264, nullptr},
    {"webm", "webm", "WebM", false, &kVp9, &kVp9Alpha},
};
// ProRes's stripes are coded apart, so their bytes do not depend on the threads.
constexpr int kProResThreads = 8;
// libvpx's threads and speed: realtime at its fastest, whose quality a
// still board hardly misses; the threads fixed for the same bytes anywhere.
constexpr int kVp9Threads = 8;
constexpr int kVp9Speed = 8;
constexpr int kVp9Quality = 24; // its constant quality (0..63)
// libvpx codes the alpha plane with the colour's settings, and any lossy
// quality lets the see-through area around the board decode as 1, not 0:
// overlays are coded lossless (a still board costs little more, 25 %).

// Any other name is written as an MP4.
const Container &containerOf(const QString &path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    for (const Container &c : kContainers)
        if (suffix == c.suffix)
            return c;
    return kContainers[0];
}

// The QImage layouts read in place: 32-bit words 0xAARRGGBB. Without alpha
// a premultiplied picture's is dropped, which shows it over black; with
// alpha it is made straight, as ProRes and VP9 keep it.
bool readsInPlace(QImage::Format f, bool alpha)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
           (!alpha && f == QImage::Format_ARGB32_Premultiplied);
}

} // namespace

struct VideoWriter::Impl : record::WriterState {
    VideoEncoding encoding;
    const VideoCoding *coding = &kH264;
    QString path;
    QString temp;
    VideoFormat format;
    bool fastStart = false; // the index moved to the front at the end

    AVFormatContext *out = nullptr;
    AVCodecContext *video = nullptr;
    AVCodecContext *audio = nullptr;
    AVStream *videoStream = nullptr;
    AVStream *audioStream = nullptr;
    AVStream *subtitleStream = nullptr;
    SwrContext *swr = nullptr;
    AVAudioFifo *fifo = nullptr;
    AVFrame *picture = nullptr; // the last converted picture, sent again while the QImage is the same
    QImage converted;           // the pixels `picture` holds, to find the rows that change
    // Pictures given to the encoder, their buffers used again; each with
    // the rows [top, bottom) converted since it was the last picture.
    struct Spare {
        AVFrame *frame = nullptr;
        int top = 0;
        int bottom = 0;
    };
    std::vector<Spare> spares;
    QThreadPool bands;        // compares and converts bands of rows beside the caller's thread
    AVFrame *sound = nullptr; // one encoder frame of audio
    qint64 pictureKey = 0;
    bool havePicture = false;
    // ProRes is coded by stripes of rows: those that changed since the
    // picture sent last, [changedTop, changedBottom), are coded again.
    std::unique_ptr<ProResStripes> prores;
    int changedTop = 0;
    int changedBottom = 0;
    std::int64_t framesSent = 0;
    std::int64_t lastKeyframe = -1; // the time of the last keyframe asked for, frames
    std::int64_t samplesSent = 0;
    std::vector<std::uint8_t> left; // the encoder's samples: its two planes, or both in `left`
    std::vector<std::uint8_t> right;
    std::vector<Chapter> chapters;

    // Each encoder runs on a thread of its own, so that the caller paints
    // the next picture while this one is encoded, and the audio's encoding
    // does not hold up the video's (x264's own thread that takes the
    // pictures in is what limits a recording on many cores). A job is a
    // frame, or the stop, which drains the encoder first unless an error
    // came before. The muxer takes the packets of both, one at a time.
    struct Job {
        AVFrame *frame = nullptr;
        bool stop = false;
        int top = 0; // the rows that changed since the picture before
        int bottom = 0;
    };
    struct Lane {
        AVCodecContext *codec = nullptr;
        AVStream *stream = nullptr;
        AVPacket *packet = nullptr;
        std::deque<Job> jobs; // guarded by `mutex`
        std::thread thread;
    };
    // Pictures queued at most; the audio's jobs are small and always get
    // in, so that adding sound never waits.
    static constexpr std::size_t kQueued = 8;
    Lane videoLane;
    Lane audioLane;
    std::mutex mutex;
    std::condition_variable changed;
    QString workerError; // guarded by `mutex`
    std::mutex muxing;   // around the muxer's calls

    ~Impl() { release(); }

    void release()
    {
        stopWorkers(false);
        av_packet_free(&videoLane.packet);
        av_packet_free(&audioLane.packet);
        av_frame_free(&sound);
        av_frame_free(&picture);
        for (Spare &spare : spares)
            av_frame_free(&spare.frame);
        spares.clear();
        av_audio_fifo_free(fifo);
        fifo = nullptr;
        swr_free(&swr);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (out) {
            if (out->pb)
                avio_closep(&out->pb);
            avformat_free_context(out);
            out = nullptr;
        }
    }

    bool usable() { return record::WriterState::usable(QStringLiteral("動画ファイルが開かれていません。")); }

    bool openVideo();
    AVFrame *newPicture() const;
    bool writablePicture();
    // Converts rows [top, bottom) of `rgb` that differ from `previous` (all
    // when null) into `picture`.
    ConvertedRows convertRows(const QImage &rgb, QImage *previous, int top, int bottom) const;
    void rowsConverted(int top, int bottom);
    bool openAudio();
    bool openSubtitles(const char *muxer);
    QString encode(Lane &lane, const AVFrame *frame);
    QString encodeProRes(Lane &lane, const Job &job);
    QString writePacket(Lane &lane);
    void rowsChanged(ConvertedRows rows);
    bool sendAudioFrame();
    // `n` stereo frames of 16-bit samples into the encoder's format and rate
    // and on to the encoder; null `in` gives what the conversion holds back.
    bool convertAudio(const std::int16_t *in, int n);
    void work(Lane &lane);
    // `mayWait`: a picture waits for room in the queue.
    bool queue(Lane &lane, Job job, bool mayWait);
    // The last converted picture, shown from `pts`; a keyframe when one is due.
    bool sendPicture(std::int64_t pts, bool mayWait);
    std::int64_t keyframeDistance() const { return kKeyframeSeconds * std::int64_t{format.fps}; }
    // Ends the threads: after draining the encoders when `drain`, else at once.
    bool stopWorkers(bool drain);
    // `chapters` into the muxer, which writes them with its trailer.
    bool addChapters();
};

// The sample description of a 3GPP text track: shown at the bottom, centred,
// white on nothing, in the player's own sans-serif face.
constexpr std::uint8_t kTx3gDescription[] = {0,    0,    0,    0,                         // display flags
                                             1,    0xff,                                  // centred, at the bottom
                                             0,    0,    0,    0,                         // background RGBA
                                             0,    0,    0,    0,    0,   0,   0,   0,    // text box: the player's
                                             0,    0,    0,    0,    0,   1,   0,   0x12, // style: font 1, plain, 18
                                             0xff, 0xff, 0xff, 0xff,                      // text RGBA
                                             0,    0,    0,    0x12, 'f', 't', 'a', 'b',  // the font table
                                             0,    1,    0,    1,    5,   'S', 'e', 'r',  'i', 'f'};

// Each container's own kind of text track: WebVTT in WebM, SubRip in
// Matroska, 3GPP timed text in MP4 and MOV. The first two carry the text alone.
bool VideoWriter::Impl::openSubtitles(const char *muxer)
{
    const bool webm = std::strcmp(muxer, "webm") == 0;
    const bool matroska = webm || std::strcmp(muxer, "matroska") == 0;
    subtitleStream = avformat_new_stream(out, nullptr);
    if (!subtitleStream)
        return fail(QStringLiteral("字幕のトラックを用意するメモリが足りません。"));
    AVCodecParameters *par = subtitleStream->codecpar;
    par->codec_type = AVMEDIA_TYPE_SUBTITLE;
    par->codec_id = webm ? AV_CODEC_ID_WEBVTT : matroska ? AV_CODEC_ID_SUBRIP : AV_CODEC_ID_MOV_TEXT;
    subtitleStream->time_base = AVRational{1, 1000};
    if (matroska)
        return true;
    par->extradata = static_cast<std::uint8_t *>(av_mallocz(sizeof kTx3gDescription + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata)
        return fail(QStringLiteral("字幕のトラックを用意するメモリが足りません。"));
    std::memcpy(par->extradata, kTx3gDescription, sizeof kTx3gDescription);
    par->extradata_size = sizeof kTx3gDescription;
    return true;
}

bool VideoWriter::Impl::addChapters()
{
    const std::int64_t endMs = framesSent * 1000 / format.fps;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const std::int64_t start = std::clamp<std::int64_t>(chapters[i].startMs, 0, endMs);
        const std::int64_t end =
            i + 1 < chapters.size() ? std::clamp<std::int64_t>(chapters[i + 1].startMs, start, endMs) : endMs;
        if (end <= start) // a chapter of no time is none
            continue;
        // The muxers keep their chapters in the context, freed with it.
        auto **grown = static_cast<AVChapter **>(
            av_realloc_array(out->chapters, static_cast<std::size_t>(out->nb_chapters) + 1, sizeof(AVChapter *)));
        if (!grown)
            return false;
        out->chapters = grown;
        AVChapter *c = static_cast<AVChapter *>(av_mallocz(sizeof(AVChapter)));
        if (!c)
            return false;
        out->chapters[out->nb_chapters++] = c;
        c->id = out->nb_chapters;
        c->time_base = AVRational{1, 1000};
        c->start = start;
        c->end = end;
        if (av_dict_set(&c->metadata, "title", chapters[i].title.toUtf8().constData(), 0) < 0)
            return false;
    }
    return true;
}

bool VideoWriter::Impl::openVideo()
{
    const QString name = QString::fromLatin1(coding->videoName);
    const AVCodec *codec = avcodec_find_encoder_by_name(coding->video);
    if (!codec)
        return fail(QStringLiteral("%1 の符号化器が見つかりません（libavcodec に %2 がありません）。")
                        .arg(name, QString::fromLatin1(coding->video)));
    videoStream = avformat_new_stream(out, nullptr);
    video = avcodec_alloc_context3(codec);
    if (!videoStream || !video)
        return fail(QStringLiteral("動画の符号化器を用意するメモリが足りません。"));
    video->width = format.size.width();
    video->height = format.size.height();
    video->pix_fmt = coding->pixels;
    video->time_base = AVRational{1, format.fps};
    video->framerate = AVRational{format.fps, 1};
    video->sample_aspect_ratio = AVRational{1, 1};
    video->colorspace = AVCOL_SPC_BT709;
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    video->color_range = AVCOL_RANGE_MPEG;
    video->gop_size = kKeyframeSeconds * format.fps;
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (coding == &kProRes) {
        ProResStripes::configure(video);
    } else if (coding->video == kVp9.video) {
        video->thread_count = kVp9Threads;
        video->bit_rate = 0; // with crf: constant quality
        av_opt_set(video->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(video->priv_data, "cpu-used", kVp9Speed, 0);
        if (coding == &kVp9Alpha)
            av_opt_set_int(video->priv_data, "lossless", 1, 0);
        else
            av_opt_set_int(video->priv_data, "crf", kVp9Quality, 0);
        av_opt_set_int(video->priv_data, "row-mt", 1, 0);
        av_opt_set_int(video->priv_data, "lag-in-frames", 0, 0);
    } else {
        video->thread_count = kX264Threads;
        // Frame threads: slices would change the bytes with their number too.
        video->thread_type = FF_THREAD_FRAME;
        // Every keyframe an IDR picture: nothing after it refers to a picture before.
        video->flags |= AV_CODEC_FLAG_CLOSED_GOP;
        av_opt_set(video->priv_data, "preset", kX264Preset, 0);
        av_opt_set(video->priv_data, "tune", kX264Tune, 0);
        av_opt_set_int(video->priv_data, "qp", encoding.quality, 0);
        av_opt_set_int(video->priv_data, "forced-idr", 1, 0);
        if (profileFor(encoding, format.size.height()) == VideoEncoding::Profile::High) {
            av_opt_set(video->priv_data, "profile", "high", 0);
            av_opt_set(video->priv_data, "x264-params", kX264High, 0);
        } else {
            av_opt_set(video->priv_data, "profile", "baseline", 0);
        }
    }
    int r = avcodec_open2(video, codec, nullptr);
    if (r < 0)
        return fail(QStringLiteral("%1 の符号化器を開けません：%2").arg(name, avErrorText(r)));
    r = avcodec_parameters_from_context(videoStream->codecpar, video);
    if (r < 0)
        return fail(QStringLiteral("%1 の符号化器を開けません：%2").arg(name, avErrorText(r)));
    videoStream->time_base = video->time_base;
    videoStream->avg_frame_rate = video->framerate;
    if (coding == &kProRes) {
        prores = std::make_unique<ProResStripes>();
        const QString why = prores->open(format.size, kProResThreads);
        if (!why.isEmpty())
            return fail(why);
    }

    bands.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4) - 1);
    picture = newPicture();
    if (!picture)
        return fail(QStringLiteral("動画の符号化器を用意するメモリが足りません。"));
    return true;
}

AVFrame *VideoWriter::Impl::newPicture() const
{
    AVFrame *f = av_frame_alloc();
    if (!f)
        return nullptr;
    f->format = coding->pixels;
    f->width = format.size.width();
    f->height = format.size.height();
    f->colorspace = AVCOL_SPC_BT709;
    f->color_primaries = AVCOL_PRI_BT709;
    f->color_trc = AVCOL_TRC_BT709;
    f->color_range = AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(f, 0) < 0)
        av_frame_free(&f);
    return f;
}

// While the encoder's thread still holds the last picture, the next one
// starts as its copy (the rows that stay the same are then kept) in a buffer
// the encoder has given back: new memory for every frame costs more in page
// faults than the copy itself, and of a buffer given back only the rows
// converted since it left need copying.
bool VideoWriter::Impl::writablePicture()
{
    if (av_frame_is_writable(picture))
        return true;
    const int height = format.size.height();
    Spare next{nullptr, 0, height};
    const auto given = std::find_if(spares.begin(), spares.end(),
                                    [](const Spare &spare) { return av_frame_is_writable(spare.frame); });
    if (given != spares.end()) {
        next = *given;
        spares.erase(given);
    } else {
        next.frame = newPicture();
        if (!next.frame)
            return false;
    }
    const AVPixFmtDescriptor *layout = av_pix_fmt_desc_get(coding->pixels);
    for (int plane = 0; plane < av_pix_fmt_count_planes(coding->pixels); ++plane) {
        const int shift = plane == 1 || plane == 2 ? layout->log2_chroma_h : 0;
        const int top = next.top >> shift;
        const int rows = ((next.bottom + (1 << shift) - 1) >> shift) - top;
        if (rows <= 0)
            continue;
        av_image_copy_plane(next.frame->data[plane] + top * next.frame->linesize[plane], next.frame->linesize[plane],
                            picture->data[plane] + top * picture->linesize[plane], picture->linesize[plane],
                            av_image_get_linesize(coding->pixels, format.size.width(), plane), rows);
    }
    spares.push_back(Spare{picture, 0, 0});
    picture = next.frame;
    return true;
}

// Rows [top, bottom) of the picture may have changed: the buffers given to
// the encoder lack them.
void VideoWriter::Impl::rowsConverted(int top, int bottom)
{
    if (top >= bottom)
        return;
    for (Spare &spare : spares) {
        if (spare.top >= spare.bottom) {
            spare.top = top;
            spare.bottom = bottom;
        } else {
            spare.top = std::min(spare.top, top);
            spare.bottom = std::max(spare.bottom, bottom);
        }
    }
}

ConvertedRows VideoWriter::Impl::convertRows(const QImage &rgb, QImage *previous, int top, int bottom) const
{
    if (coding->pixels == AV_PIX_FMT_YUVA444P10LE) {
        const Yuva444Planes planes{reinterpret_cast<std::uint16_t *>(picture->data[0]),
                                   reinterpret_cast<std::uint16_t *>(picture->data[1]),
                                   reinterpret_cast<std::uint16_t *>(picture->data[2]),
                                   reinterpret_cast<std::uint16_t *>(picture->data[3]), picture->linesize[0] / 2};
        return convertToYuva444p10(rgb, planes, previous, top, bottom);
    }
    Yuv420Planes planes{picture->data[0],     picture->data[1],     picture->data[2],
                        picture->linesize[0], picture->linesize[1], picture->linesize[2]};
    if (coding->pixels == AV_PIX_FMT_YUVA420P) {
        planes.a = picture->data[3];
        planes.aStride = picture->linesize[3];
    }
    // The row pairs converted are somewhere in the band.
    return convertToYuv420(rgb, planes, previous, top, bottom) > 0 ? ConvertedRows{top, bottom} : ConvertedRows{};
}

bool VideoWriter::Impl::openAudio()
{
    const QString name = QString::fromLatin1(coding->audioName);
    const AVCodec *codec = avcodec_find_encoder_by_name(coding->audio);
    if (!codec)
        return fail(QStringLiteral("%1 の符号化器が見つかりません（libavcodec に %2 がありません）。")
                        .arg(name, QString::fromLatin1(coding->audio)));
    // A rate the encoder does not take (Opus codes 48 kHz, the mixer plays
    // 44.1) is converted to the highest it does.
    int codedRate = format.sampleRate;
    if (codec->supported_samplerates) {
        bool known = false;
        int highest = 0;
        for (const int *rate = codec->supported_samplerates; *rate; ++rate) {
            known = known || *rate == format.sampleRate;
            highest = std::max(highest, *rate);
        }
        if (!known)
            codedRate = highest;
    }
    audioStream = avformat_new_stream(out, nullptr);
    audio = avcodec_alloc_context3(codec);
    if (!audioStream || !audio)
        return fail(QStringLiteral("音声の符号化器を用意するメモリが足りません。"));
    const AVSampleFormat samples = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    audio->sample_fmt = samples;
    audio->sample_rate = codedRate;
    av_channel_layout_default(&audio->ch_layout, 2);
    audio->bit_rate = kAudioBitRate;
    audio->time_base = AVRational{1, codedRate};
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The native encoder's default search costs more time than the video;
    // the fast coder sounds the same for chimes and speech at this rate.
    av_opt_set(audio->priv_data, "aac_coder", "fast", 0);
    int r = avcodec_open2(audio, codec, nullptr);
    if (r < 0)
        return fail(QStringLiteral("%1 の符号化器を開けません：%2").arg(name, avErrorText(r)));
    r = avcodec_parameters_from_context(audioStream->codecpar, audio);
    if (r < 0)
        return fail(QStringLiteral("%1 の符号化器を開けません：%2").arg(name, avErrorText(r)));
    // PCM takes frames of any size: a video frame's worth at 30 fps.
    if (audio->frame_size <= 0)
        audio->frame_size = 1600;
    audioStream->time_base = audio->time_base;

    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    r = swr_alloc_set_opts2(&swr, &stereo, samples, codedRate, &stereo, AV_SAMPLE_FMT_S16, format.sampleRate, 0,
                            nullptr);
    if (r >= 0)
        r = swr_init(swr);
    if (r < 0)
        return fail(QStringLiteral("音声の変換を用意できません：%1").arg(avErrorText(r)));
    fifo = av_audio_fifo_alloc(samples, 2, std::max(audio->frame_size, 1) * 4);
    sound = av_frame_alloc();
    if (!fifo || !sound)
        return fail(QStringLiteral("音声の符号化器を用意するメモリが足りません。"));
    sound->format = samples;
    sound->sample_rate = codedRate;
    sound->nb_samples = audio->frame_size;
    av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
    r = av_frame_get_buffer(sound, 0);
    if (r < 0)
        return fail(QStringLiteral("音声の符号化器を用意するメモリが足りません。"));
    return true;
}

// Sends `frame` (nullptr: the end) and writes every packet the encoder gives
// back. Returns the error, empty when none.
QString VideoWriter::Impl::encode(Lane &lane, const AVFrame *frame)
{
    AVCodecContext *codec = lane.codec;
    AVPacket *packet = lane.packet;
    int r = avcodec_send_frame(codec, frame);
    if (r < 0)
        return QStringLiteral("%1 の符号化に失敗しました：%2")
            .arg(QString::fromLatin1(codec->codec->name), avErrorText(r));
    for (;;) {
        r = avcodec_receive_packet(codec, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return {};
        if (r < 0)
            return QStringLiteral("%1 の符号化に失敗しました：%2")
                .arg(QString::fromLatin1(codec->codec->name), avErrorText(r));
        if (QString why = writePacket(lane); !why.isEmpty())
            return why;
    }
}

QString VideoWriter::Impl::writePacket(Lane &lane)
{
    AVPacket *packet = lane.packet;
    av_packet_rescale_ts(packet, lane.codec->time_base, lane.stream->time_base);
    packet->stream_index = lane.stream->index;
    std::lock_guard lock(muxing);
    const int r = av_interleaved_write_frame(out, packet);
    return r < 0 ? cannotWrite(path, r) : QString();
}

// Every ProRes frame stands alone: one that shows the same picture is the
// frame before at its own time.
QString VideoWriter::Impl::encodeProRes(Lane &lane, const Job &job)
{
    if (QString why = prores->code(job.frame, job.top, job.bottom, lane.packet); !why.isEmpty())
        return why;
    lane.packet->pts = lane.packet->dts = job.frame->pts;
    lane.packet->duration = 1;
    return writePacket(lane);
}

void VideoWriter::Impl::rowsChanged(ConvertedRows rows)
{
    if (rows.empty())
        return;
    if (changedTop >= changedBottom) {
        changedTop = rows.top;
        changedBottom = rows.bottom;
    } else {
        changedTop = std::min(changedTop, rows.top);
        changedBottom = std::max(changedBottom, rows.bottom);
    }
}

void VideoWriter::Impl::work(Lane &lane)
{
    for (;;) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !lane.jobs.empty(); });
        Job job = lane.jobs.front();
        lane.jobs.pop_front();
        const bool failed = !workerError.isEmpty();
        lock.unlock();
        changed.notify_all();
        // Nothing more is encoded after an error.
        const QString why = failed                                       ? QString()
                            : prores && &lane == &videoLane && !job.stop ? encodeProRes(lane, job)
                                                                         : encode(lane, job.stop ? nullptr : job.frame);
        av_frame_free(&job.frame);
        if (!why.isEmpty()) {
            lock.lock();
            if (workerError.isEmpty())
                workerError = why;
            lock.unlock();
            changed.notify_all();
        }
        if (job.stop)
            return;
    }
}

bool VideoWriter::Impl::queue(Lane &lane, Job job, bool mayWait)
{
    std::unique_lock lock(mutex);
    if (mayWait && &lane == &videoLane)
        changed.wait(lock, [&] { return lane.jobs.size() < kQueued || !workerError.isEmpty(); });
    if (!workerError.isEmpty()) {
        const QString why = workerError;
        lock.unlock();
        av_frame_free(&job.frame);
        return fail(why);
    }
    lane.jobs.push_back(job);
    lock.unlock();
    changed.notify_all();
    return true;
}

bool VideoWriter::Impl::stopWorkers(bool drain)
{
    Lane *lanes[] = {&audioLane, &videoLane};
    bool running = false;
    {
        std::lock_guard lock(mutex);
        for (Lane *lane : lanes) {
            if (!lane->thread.joinable())
                continue;
            running = true;
            if (!drain) {
                for (Job &j : lane->jobs)
                    av_frame_free(&j.frame);
                lane->jobs.clear();
            }
            // The stop job ignores the queue's limit: it must always get in.
            lane->jobs.push_back(Job{nullptr, true});
        }
        if (running && !drain && workerError.isEmpty())
            workerError = QStringLiteral("録画を中止しました。");
    }
    if (!running)
        return true;
    changed.notify_all();
    for (Lane *lane : lanes)
        if (lane->thread.joinable())
            lane->thread.join();
    if (!drain)
        return true;
    std::lock_guard lock(mutex);
    return workerError.isEmpty() || fail(workerError);
}

// Keyframes go by the video's time, not by x264's count of frames, which
// does not see the gaps that skipped frames leave.
bool VideoWriter::Impl::sendPicture(std::int64_t pts, bool mayWait)
{
    AVFrame *job = av_frame_clone(picture);
    if (!job)
        return fail(QStringLiteral("動画の符号化器を用意するメモリが足りません。"));
    job->pts = pts;
    job->pict_type = AV_PICTURE_TYPE_NONE;
    if (lastKeyframe < 0 || pts - lastKeyframe >= keyframeDistance()) {
        job->pict_type = AV_PICTURE_TYPE_I;
        lastKeyframe = pts;
    }
    const Job next{job, false, changedTop, changedBottom};
    changedTop = changedBottom = 0;
    return queue(videoLane, next, mayWait);
}

// One encoder frame from the buffered samples; silence fills what is missing.
bool VideoWriter::Impl::sendAudioFrame()
{
    int r = av_frame_make_writable(sound);
    if (r < 0)
        return fail(QStringLiteral("音声の符号化器を用意するメモリが足りません。"));
    const int size = audio->frame_size;
    const int got = av_audio_fifo_read(fifo, reinterpret_cast<void **>(sound->data), size);
    const int have = std::max(got, 0);
    if (have < size)
        av_samples_set_silence(sound->data, have, size - have, 2, static_cast<AVSampleFormat>(sound->format));
    sound->nb_samples = size;
    sound->pts = samplesSent;
    samplesSent += size;
    AVFrame *job = av_frame_clone(sound);
    if (!job)
        return fail(QStringLiteral("音声の符号化器を用意するメモリが足りません。"));
    return queue(audioLane, Job{job}, false);
}

VideoWriter::VideoWriter(VideoEncoding encoding) : d_(std::make_unique<Impl>())
{
    d_->encoding = encoding;
}

VideoEncoding::Profile VideoWriter::profileFor(const VideoEncoding &encoding, int height)
{
    if (encoding.profile != VideoEncoding::Profile::BySize)
        return encoding.profile;
    return height >= VideoEncoding::kHighFromHeight ? VideoEncoding::Profile::High : VideoEncoding::Profile::Baseline;
}

VideoWriter::~VideoWriter()
{
    if (!d_->opened || d_->finished)
        return;
    d_->release();
    QFile::remove(d_->temp);
}

QStringList VideoWriter::fileSuffixes()
{
    QStringList suffixes;
    for (const Container &c : kContainers)
        suffixes << QString::fromLatin1(c.suffix);
    return suffixes;
}

QStringList VideoWriter::alphaSuffixes()
{
    QStringList suffixes;
    for (const Container &c : kContainers)
        if (c.alphaCoding)
            suffixes << QString::fromLatin1(c.suffix);
    return suffixes;
}

bool VideoWriter::writesAs(const QString &path)
{
    return fileSuffixes().contains(QFileInfo(path).suffix().toLower());
}

QString VideoWriter::temporaryPath(const QString &path)
{
    const QFileInfo info(path);
    return info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".part"));
}

bool VideoWriter::open(const QString &path, const VideoFormat &format, QString *error)
{
    Impl &d = *d_;
    const auto failed = [&] {
        if (error)
            *error = d.error;
        return false;
    };
    if (d.opened || !d.error.isEmpty()) {
        d.fail(QStringLiteral("動画ファイルはすでに開かれています。"));
        return failed();
    }
    // FFmpeg's notes go to the terminal only when something fails; the
    // errors themselves come back as texts.
    av_log_set_level(AV_LOG_ERROR);
    const OutputTarget target = outputTarget(path, false);
    d.path = target.path.isEmpty() ? QFileInfo(path).absoluteFilePath() : target.path;
    d.temp = temporaryPath(d.path);
    d.format = format;
    const QSize size = format.size;
    if (size.width() <= 0 || size.height() <= 0 || size.width() % 2 != 0 || size.height() % 2 != 0) {
        d.fail(QStringLiteral("動画の大きさ（%1×%2）は幅も高さも正の偶数でなければなりません。")
                   .arg(size.width())
                   .arg(size.height()));
        return failed();
    }
    if (format.fps <= 0 || format.sampleRate <= 0) {
        d.fail(QStringLiteral("動画のフレームレート（%1）と音声のサンプリング周波数（%2）は正でなければなりません。")
                   .arg(format.fps)
                   .arg(format.sampleRate));
        return failed();
    }
    const VideoEncoding &encoding = d.encoding;
    if (encoding.quality < VideoEncoding::kBestQuality || encoding.quality > VideoEncoding::kWorstQuality) {
        d.fail(QStringLiteral("動画の画質（%1）は %2 から %3 まででなければなりません。")
                   .arg(encoding.quality)
                   .arg(VideoEncoding::kBestQuality)
                   .arg(VideoEncoding::kWorstQuality));
        return failed();
    }
    if (!target.error.isEmpty()) {
        d.fail(cannotWrite(d.path, target.error));
        return failed();
    }
    if (QFileInfo(d.path).isDir()) {
        d.fail(cannotWrite(d.path, QStringLiteral("同じ名前のフォルダがあります")));
        return failed();
    }
    // What a killed recording left under this name is no one's: it goes, and is told.
    const QFileInfo left(d.temp);
    if (left.exists() || left.isSymLink()) {
        if (left.isSymLink() || !left.isFile() || !QFile::remove(d.temp)) {
            d.fail(cannotWrite(d.path,
                               QStringLiteral("作業用の %1 がすでにあります").arg(QDir::toNativeSeparators(d.temp))));
            return failed();
        }
        d.notice = QStringLiteral("前の録画の残り %1 を消しました").arg(QDir::toNativeSeparators(d.temp));
    }
    // The muxer opens its file again by this name to move the index to the front.
    const Container container = containerOf(path);
    if (encoding.alpha && !container.alphaCoding) {
        d.fail(QStringLiteral("%1 は透明にできません。透明な動画は %2 にしてください。")
                   .arg(QString::fromLatin1(container.name), alphaSuffixes().join(QStringLiteral("、"))));
        return failed();
    }
    d.coding = encoding.alpha ? container.alphaCoding : container.coding;
    int r = avformat_alloc_output_context2(&d.out, nullptr, container.muxer, QFile::encodeName(d.temp).constData());
    if (r < 0 || !d.out) {
        d.fail(QStringLiteral("%1 の書き出しを用意できません（%2）")
                   .arg(QString::fromLatin1(container.name), avErrorText(r)));
        return failed();
    }
    d.fastStart = container.fastStart;
    d.videoLane.packet = av_packet_alloc();
    d.audioLane.packet = av_packet_alloc();
    if (!d.videoLane.packet || !d.audioLane.packet) {
        d.fail(QStringLiteral("動画の符号化器を用意するメモリが足りません。"));
        return failed();
    }
    if (!d.openVideo() || !d.openAudio() || (d.encoding.subtitles && !d.openSubtitles(container.muxer))) {
        d.release();
        return failed();
    }
    r = avio_open(&d.out->pb, QFile::encodeName(d.temp).constData(), AVIO_FLAG_WRITE);
    if (r < 0) {
        d.fail(cannotWrite(d.path, r));
        d.release();
        return failed();
    }
    d.opened = true;
    AVDictionary *options = nullptr;
    if (d.fastStart)
        av_dict_set(&options, "movflags", "+faststart", 0);
    r = avformat_write_header(d.out, &options);
    av_dict_free(&options);
    if (r < 0) {
        d.fail(cannotWrite(d.path, r));
        return failed();
    }
    d.videoLane.codec = d.video;
    d.videoLane.stream = d.videoStream;
    d.audioLane.codec = d.audio;
    d.audioLane.stream = d.audioStream;
    d.videoLane.thread = std::thread([&d] { d.work(d.videoLane); });
    d.audioLane.thread = std::thread([&d] { d.work(d.audioLane); });
    return true;
}

bool VideoWriter::addFrame(const QImage &frame, FrameRows changed)
{
    Impl &d = *d_;
    if (!d.usable())
        return false;
    if (frame.size() != d.format.size)
        return d.fail(record::frameSizeMismatchText(frame.size(), d.format.size));
    if (!d.havePicture || frame.cacheKey() != d.pictureKey) {
        if (!d.writablePicture())
            return d.fail(QStringLiteral("動画の符号化器を用意するメモリが足りません。"));
        const bool alpha = d.encoding.alpha;
        const QImage rgb = readsInPlace(frame.format(), alpha)
                               ? frame
                               : frame.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // A board mostly stands still: after the first picture only the rows
        // that differ from the last one are converted again, and of those
        // only the rows the caller says may have changed are compared (whole
        // row pairs, as the 4:2:0 converter takes them).
        QImage *previous = d.havePicture ? &d.converted : nullptr;
        const int height = d.format.size.height();
        int first = 0;
        int last = height;
        if (previous) {
            first = std::clamp(changed.top, 0, height) & ~1;
            last = std::max(first, (std::clamp(changed.bottom, 0, height) + 1) & ~1);
        } else {
            d.converted = rgb.copy();
        }
        // Comparing with the last picture reads both; bands on a few cores
        // keep that off the critical path of the caller's thread.
        const int count = d.bands.maxThreadCount() + 1;
        const int band = ((last - first) / count + 2) & ~1;
        std::vector<ConvertedRows> done(static_cast<std::size_t>(count));
        QSemaphore finished;
        int started = 0;
        for (int top = first + band; top < last; top += band, ++started)
            d.bands.start([&, top, slot = static_cast<std::size_t>(started) + 1] {
                done[slot] = d.convertRows(rgb, previous, top, std::min(top + band, last));
                finished.release();
            });
        done[0] = d.convertRows(rgb, previous, first, std::min(first + band, last));
        finished.acquire(started);
        d.rowsConverted(first, last);
        for (const ConvertedRows &rows : done)
            d.rowsChanged(rows);
        d.pictureKey = frame.cacheKey();
        d.havePicture = true;
    }
    return d.sendPicture(d.framesSent++, true);
}

bool VideoWriter::busy() const
{
    Impl &d = *d_;
    std::lock_guard lock(d.mutex);
    return d.videoLane.jobs.size() >= Impl::kQueued && d.workerError.isEmpty();
}

bool VideoWriter::skipFrames(std::int64_t count)
{
    Impl &d = *d_;
    if (!d.usable())
        return false;
    // The next frame's time leaves a gap that the one before fills. A
    // keyframe due within the gap is that picture again at its time; it
    // does not wait for the encoder, as the caller skips because it is busy.
    const std::int64_t end = d.framesSent + std::max<std::int64_t>(count, 0);
    if (d.havePicture)
        for (std::int64_t due = d.lastKeyframe + d.keyframeDistance(); due < end;
             due = d.lastKeyframe + d.keyframeDistance())
            if (!d.sendPicture(due, false))
                return false;
    d.framesSent = end;
    return true;
}

bool VideoWriter::addAudio(const std::int16_t *interleavedStereo, std::size_t frames)
{
    Impl &d = *d_;
    if (!d.usable())
        return false;
    // Chunks the size of a few video frames keep the buffers small.
    constexpr std::size_t kChunk = 8192;
    for (std::size_t done = 0; done < frames;) {
        const int n = static_cast<int>(std::min(kChunk, frames - done));
        if (!d.convertAudio(interleavedStereo + 2 * done, n))
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool VideoWriter::Impl::convertAudio(const std::int16_t *in, int n)
{
    // A change of rate may give more samples than it takes.
    const int room = swr_get_out_samples(swr, in ? n : 0);
    if (room < 0)
        return fail(QStringLiteral("音声を変換できません：%1").arg(avErrorText(room)));
    if (room == 0)
        return true;
    const auto bytes = static_cast<std::size_t>(av_samples_get_buffer_size(nullptr, 2, room, audio->sample_fmt, 1));
    left.resize(bytes);
    right.resize(bytes);
    std::uint8_t *planes[2] = {left.data(), right.data()};
    const std::uint8_t *from[1] = {reinterpret_cast<const std::uint8_t *>(in)};
    const int got = swr_convert(swr, planes, room, in ? from : nullptr, in ? n : 0);
    if (got < 0)
        return fail(QStringLiteral("音声を変換できません：%1").arg(avErrorText(got)));
    if (av_audio_fifo_write(fifo, reinterpret_cast<void **>(planes), got) < got)
        return fail(QStringLiteral("音声の符号化器を用意するメモリが足りません。"));
    while (av_audio_fifo_size(fifo) >= audio->frame_size)
        if (!sendAudioFrame())
            return false;
    return true;
}

bool VideoWriter::finish(QString *error)
{
    Impl &d = *d_;
    const auto result = [&](bool ok) { return d.result(ok, error); };
    if (!d.usable())
        return result(false);
    if (!d.convertAudio(nullptr, 0))
        return result(false);
    if (av_audio_fifo_size(d.fifo) > 0 && !d.sendAudioFrame())
        return result(false);
    if (!d.stopWorkers(true))
        return result(false);
    if (!d.addChapters())
        return result(d.fail(QStringLiteral("動画のチャプターを用意するメモリが足りません。")));
    int r = av_write_trailer(d.out);
    if (r < 0)
        return result(d.fail(cannotWrite(d.path, r)));
    r = avio_closep(&d.out->pb);
    if (r < 0)
        return result(d.fail(cannotWrite(d.path, r)));
    d.release();
    if (std::rename(QFile::encodeName(d.temp).constData(), QFile::encodeName(d.path).constData()) != 0)
        return result(d.fail(cannotWrite(d.path, systemErrorReason(errno))));
    d.finished = true;
    return result(true);
}

bool VideoWriter::addCue(const Cue &cue)
{
    Impl &d = *d_;
    if (!d.usable())
        return false;
    if (!d.subtitleStream || cue.endMs <= cue.startMs)
        return true;
    // A timed-text sample is the length of its UTF-8 text, two bytes big
    // endian, and the text; a SubRip one the text alone.
    const bool timedText = d.subtitleStream->codecpar->codec_id == AV_CODEC_ID_MOV_TEXT;
    QString shown = cue.text;
    // WebVTT reads < > & as markup: the text says them as entities.
    if (d.subtitleStream->codecpar->codec_id == AV_CODEC_ID_WEBVTT)
        shown.replace(u'&', QStringLiteral("&amp;"))
            .replace(u'<', QStringLiteral("&lt;"))
            .replace(u'>', QStringLiteral("&gt;"));
    const QByteArray text = shown.toUtf8().left(0xffff);
    const int head = timedText ? 2 : 0;
    AVPacket *packet = av_packet_alloc();
    if (!packet || av_new_packet(packet, head + static_cast<int>(text.size())) < 0) {
        av_packet_free(&packet);
        return d.fail(QStringLiteral("字幕のトラックを用意するメモリが足りません。"));
    }
    if (timedText) {
        packet->data[0] = static_cast<std::uint8_t>(text.size() >> 8);
        packet->data[1] = static_cast<std::uint8_t>(text.size() & 0xff);
    }
    std::memcpy(packet->data + head, text.constData(), static_cast<std::size_t>(text.size()));
    packet->pts = packet->dts = cue.startMs;
    packet->duration = cue.endMs - cue.startMs;
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->stream_index = d.subtitleStream->index;
    av_packet_rescale_ts(packet, AVRational{1, 1000}, d.subtitleStream->time_base);
    int r = 0;
    {
        std::lock_guard lock(d.muxing);
        r = av_interleaved_write_frame(d.out, packet);
    }
    av_packet_free(&packet);
    if (r < 0)
        return d.fail(cannotWrite(d.path, r));
    return true;
}

void VideoWriter::setChapters(std::vector<Chapter> chapters)
{
    d_->chapters = std::move(chapters);
}

QString VideoWriter::error() const
{
    return d_->error;
}

QString VideoWriter::notice() const
{
    return d_->notice;
}

} // namespace mirtos
