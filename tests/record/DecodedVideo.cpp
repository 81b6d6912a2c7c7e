#include "DecodedVideo.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace mirtos::test {

namespace {

struct DecodedInput {
    AVFormatContext *format = nullptr;
    ~DecodedInput() { avformat_close_input(&format); }
};
struct DecodedCodec {
    AVCodecContext *codec = nullptr;
    ~DecodedCodec() { avcodec_free_context(&codec); }
};
struct DecodedPacket {
    AVPacket *packet = av_packet_alloc();
    ~DecodedPacket() { av_packet_free(&packet); }
};
struct DecodedFrame {
    AVFrame *frame = av_frame_alloc();
    ~DecodedFrame() { av_frame_free(&frame); }
};

QString decodedErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

QString openDecodedInput(const QString &path, DecodedInput &in)
{
    int r = avformat_open_input(&in.format, QFile::encodeName(path).constData(), nullptr, nullptr);
    if (r >= 0)
        r = avformat_find_stream_info(in.format, nullptr);
    return r < 0 ? decodedErrorText(r) : QString();
}

QString openDecoder(const AVStream *stream, DecodedCodec &out)
{
    // FFmpeg's own VP9 decoder leaves out the alpha that WebM keeps beside
    // each picture; libvpx reads it.
    const AVCodec *codec = stream->codecpar->codec_id == AV_CODEC_ID_VP9
                               ? avcodec_find_decoder_by_name("libvpx-vp9")
                               : avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return QStringLiteral("no decoder");
    out.codec = avcodec_alloc_context3(codec);
    int r = avcodec_parameters_to_context(out.codec, stream->codecpar);
    if (r >= 0) {
        out.codec->pkt_timebase = stream->time_base;
        r = avcodec_open2(out.codec, codec, nullptr);
    }
    return r < 0 ? decodedErrorText(r) : QString();
}

QImage decodedToImage(const AVFrame *frame)
{
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor *pixels = av_pix_fmt_desc_get(format);
    const bool alpha = pixels && (pixels->flags & AV_PIX_FMT_FLAG_ALPHA);
    QImage image(frame->width, frame->height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    SwsContext *sws = sws_getContext(frame->width, frame->height, format, frame->width, frame->height, AV_PIX_FMT_RGB32,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws)
        return {};
    const int space = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    sws_setColorspaceDetails(sws, sws_getCoefficients(space), fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                             1 << 16, 1 << 16);
    std::uint8_t *dst[1] = {image.bits()};
    const int dstStride[1] = {static_cast<int>(image.bytesPerLine())};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    sws_freeContext(sws);
    return image;
}

// Whether an H.264 packet holds an IDR slice (NAL unit type 5). MP4 and
// Matroska store each NAL unit after its length, in as many bytes as the
// stream's avcC record says.
bool holdsIdr(const AVPacket *packet, const AVCodecParameters *codec)
{
    int lengthSize = 4;
    if (codec->extradata_size >= 5 && codec->extradata[0] == 1)
        lengthSize = (codec->extradata[4] & 3) + 1;
    const std::uint8_t *p = packet->data;
    const std::size_t size = packet->size > 0 ? static_cast<std::size_t>(packet->size) : 0;
    for (std::size_t at = 0; at + static_cast<std::size_t>(lengthSize) < size;) {
        std::size_t length = 0;
        for (int i = 0; i < lengthSize; ++i)
            length = (length << 8) | p[at + static_cast<std::size_t>(i)];
        at += static_cast<std::size_t>(lengthSize);
        if (length == 0 || length > size - at)
            return false;
        if ((p[at] & 0x1f) == 5)
            return true;
        at += length;
    }
    return false;
}

} // namespace

DecodedVideo::DecodedVideo(const QString &path) : path_(path)
{
    DecodedInput in;
    error_ = openDecodedInput(path, in);
    if (!error_.isEmpty())
        return;
    if (in.format->duration != AV_NOPTS_VALUE)
        duration_ = static_cast<double>(in.format->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < in.format->nb_chapters; ++i) {
        const AVChapter *c = in.format->chapters[i];
        const AVDictionaryEntry *title = av_dict_get(c->metadata, "title", nullptr, 0);
        chapters_.push_back({static_cast<double>(c->start) * av_q2d(c->time_base),
                             static_cast<double>(c->end) * av_q2d(c->time_base),
                             title ? QString::fromUtf8(title->value) : QString()});
    }
    const int videoIndex = av_find_best_stream(in.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(in.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (videoIndex >= 0) {
        const AVStream *s = in.format->streams[videoIndex];
        videoCodec_ = QString::fromLatin1(avcodec_get_name(s->codecpar->codec_id));
        const char *pix = av_get_pix_fmt_name(static_cast<AVPixelFormat>(s->codecpar->format));
        pixelFormat_ = pix ? QString::fromLatin1(pix) : QString();
        size_ = QSize(s->codecpar->width, s->codecpar->height);
        fps_ = av_q2d(s->avg_frame_rate);
        const char *profile = avcodec_profile_name(s->codecpar->codec_id, s->codecpar->profile);
        videoProfile_ = profile ? QString::fromLatin1(profile) : QString();
        if (s->duration != AV_NOPTS_VALUE)
            videoDuration_ = static_cast<double>(s->duration) * av_q2d(s->time_base);
    }
    DecodedCodec audio;
    SwrContext *swr = nullptr;
    if (audioIndex >= 0) {
        const AVStream *s = in.format->streams[audioIndex];
        audioCodec_ = QString::fromLatin1(avcodec_get_name(s->codecpar->codec_id));
        sampleRate_ = s->codecpar->sample_rate;
        channels_ = s->codecpar->ch_layout.nb_channels;
        error_ = openDecoder(s, audio);
        if (!error_.isEmpty())
            return;
    }
    const int subtitleIndex = av_find_best_stream(in.format, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    DecodedCodec subtitles;
    if (subtitleIndex >= 0) {
        const AVStream *s = in.format->streams[subtitleIndex];
        subtitleCodec_ = QString::fromLatin1(avcodec_get_name(s->codecpar->codec_id));
        error_ = openDecoder(s, subtitles);
        if (!error_.isEmpty())
            return;
    }
    // The text of an ASS event as FFmpeg's decoders give it, after its
    // eight fields of layout.
    const auto assText = [](const char *ass) {
        QString line = QString::fromUtf8(ass);
        for (int i = 0; i < 8 && line.indexOf(QLatin1Char(',')) >= 0; ++i)
            line = line.mid(line.indexOf(QLatin1Char(',')) + 1);
        return line.replace(QStringLiteral("\\N"), QStringLiteral("\n"));
    };
    DecodedPacket packet;
    DecodedFrame frame;
    const auto drainAudio = [&]() -> bool {
        while (avcodec_receive_frame(audio.codec, frame.frame) >= 0) {
            if (!swr) {
                AVChannelLayout stereo;
                av_channel_layout_default(&stereo, 2);
                if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, frame.frame->sample_rate,
                                        &frame.frame->ch_layout, static_cast<AVSampleFormat>(frame.frame->format),
                                        frame.frame->sample_rate, 0, nullptr) < 0 ||
                    swr_init(swr) < 0) {
                    error_ = QStringLiteral("cannot convert the audio");
                    return false;
                }
            }
            const std::size_t at = audio_.size();
            audio_.resize(at + 2 * static_cast<std::size_t>(frame.frame->nb_samples));
            std::uint8_t *out[1] = {reinterpret_cast<std::uint8_t *>(audio_.data() + at)};
            const int got =
                swr_convert(swr, out, frame.frame->nb_samples,
                            const_cast<const std::uint8_t **>(frame.frame->extended_data), frame.frame->nb_samples);
            audio_.resize(at + 2 * static_cast<std::size_t>(std::max(got, 0)));
            av_frame_unref(frame.frame);
        }
        return true;
    };
    while (av_read_frame(in.format, packet.packet) >= 0) {
        const AVStream *s = in.format->streams[packet.packet->stream_index];
        if (packet.packet->stream_index == videoIndex && packet.packet->pts != AV_NOPTS_VALUE) {
            const double t = static_cast<double>(packet.packet->pts) * av_q2d(s->time_base);
            frameTimes_.push_back(t);
            if (packet.packet->flags & AV_PKT_FLAG_KEY)
                keyframes_.push_back(Keyframe{t, holdsIdr(packet.packet, s->codecpar)});
            else if (!keyframes_.empty() && t < keyframes_.back().time)
                ++leadingFrames_;
        }
        if (packet.packet->stream_index == subtitleIndex) {
            AVSubtitle sub{};
            int got = 0;
            const std::int64_t start = av_rescale_q(packet.packet->pts, s->time_base, AVRational{1, 1000});
            const std::int64_t length = av_rescale_q(packet.packet->duration, s->time_base, AVRational{1, 1000});
            if (avcodec_decode_subtitle2(subtitles.codec, &sub, &got, packet.packet) >= 0 && got) {
                QString text;
                for (unsigned i = 0; i < sub.num_rects; ++i)
                    if (sub.rects[i]->ass)
                        text += assText(sub.rects[i]->ass);
                if (!text.isEmpty())
                    cues_.push_back({start, start + length, text});
                avsubtitle_free(&sub);
            }
        }
        if (packet.packet->stream_index == audioIndex) {
            avcodec_send_packet(audio.codec, packet.packet);
            if (!drainAudio())
                break;
        }
        av_packet_unref(packet.packet);
    }
    if (audio.codec) {
        avcodec_send_packet(audio.codec, nullptr);
        drainAudio();
    }
    swr_free(&swr);
    std::sort(frameTimes_.begin(), frameTimes_.end());
}

QImage DecodedVideo::frameAt(double seconds) const
{
    DecodedInput in;
    if (!openDecodedInput(path_, in).isEmpty())
        return {};
    const int index = av_find_best_stream(in.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return {};
    const AVStream *stream = in.format->streams[index];
    DecodedCodec video;
    if (!openDecoder(stream, video).isEmpty())
        return {};
    const double tb = av_q2d(stream->time_base);
    av_seek_frame(in.format, index, static_cast<std::int64_t>(seconds / tb), AVSEEK_FLAG_BACKWARD);
    // A frame counts as starting at `seconds` within half a tick of the
    // stream's time base.
    const double limit = seconds + tb / 2;
    DecodedPacket packet;
    DecodedFrame frame;
    DecodedFrame shown;
    bool have = false;
    bool past = false;
    const auto drain = [&] {
        while (!past && avcodec_receive_frame(video.codec, frame.frame) >= 0) {
            const double t = static_cast<double>(frame.frame->best_effort_timestamp) * tb;
            if (t <= limit) {
                av_frame_unref(shown.frame);
                av_frame_move_ref(shown.frame, frame.frame);
                have = true;
            } else {
                past = true;
            }
            av_frame_unref(frame.frame);
        }
    };
    while (!past && av_read_frame(in.format, packet.packet) >= 0) {
        if (packet.packet->stream_index == index) {
            avcodec_send_packet(video.codec, packet.packet);
            drain();
        }
        av_packet_unref(packet.packet);
    }
    if (!past) {
        avcodec_send_packet(video.codec, nullptr);
        drain();
    }
    return have ? decodedToImage(shown.frame) : QImage();
}

QStringList DecodedVideo::topLevelBoxes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList boxes;
    const qint64 end = file.size();
    qint64 at = 0;
    while (at + 8 <= end) {
        file.seek(at);
        const QByteArray head = file.read(16);
        if (head.size() < 8)
            break;
        const auto *p = reinterpret_cast<const uchar *>(head.constData());
        quint64 size = qFromBigEndian<quint32>(p);
        boxes << QString::fromLatin1(head.mid(4, 4));
        if (size == 1 && head.size() == 16)
            size = qFromBigEndian<quint64>(p + 8);
        else if (size == 0)
            size = static_cast<quint64>(end - at);
        if (size < 8)
            break;
        at += static_cast<qint64>(size);
    }
    return boxes;
}

} // namespace mirtos::test
