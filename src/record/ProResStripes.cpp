#include "record/ProResStripes.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace mirtos {

// The layout of a coded frame, read and written.
namespace prores {

std::uint32_t be32(const std::uint8_t *p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

int be16(const std::uint8_t *p)
{
    return (p[0] << 8) | p[1];
}

void putBe32(std::uint8_t *p, std::size_t v)
{
    for (int i = 3; i >= 0; --i, v >>= 8)
        p[i] = static_cast<std::uint8_t>(v & 0xff);
}

void putBe16(std::uint8_t *p, int v)
{
    p[0] = static_cast<std::uint8_t>((v >> 8) & 0xff);
    p[1] = static_cast<std::uint8_t>(v & 0xff);
}

QString codingFailed(int r)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(r, text, sizeof text);
    return QStringLiteral("ProRes 4444 の符号化に失敗しました：%1").arg(QString::fromLocal8Bit(text));
}

// The parts of a coded frame: its frame header, and the table of slice sizes
// and the slices of its one (progressive) picture.
struct Parts {
    int headerEnd = 0; // the frame header ends, the picture header starts
    int tableAt = 0;   // the slice sizes, two bytes each
    int slices = 0;    // how many
    int slicesAt = 0;  // the slices' bytes
    int slicesEnd = 0;
    bool valid = false;
};

// Reads the layout of a frame the coder wrote, checking every size against
// the packet's.
Parts partsOf(const AVPacket *packet)
{
    Parts p;
    const std::uint8_t *b = packet->data;
    const int size = packet->size;
    if (!b || size < 8 + 2 || be32(b) != static_cast<std::uint32_t>(size) || std::memcmp(b + 4, "icpf", 4) != 0)
        return p;
    p.headerEnd = 8 + be16(b + 8);
    if (p.headerEnd + 8 > size)
        return p;
    const std::uint8_t *picture = b + p.headerEnd;
    const int headerBytes = picture[0] >> 3;
    const std::uint32_t pictureSize = be32(picture + 1);
    p.slices = be16(picture + 5);
    p.tableAt = p.headerEnd + headerBytes;
    p.slicesAt = p.tableAt + 2 * p.slices;
    if (headerBytes < 8 || pictureSize != static_cast<std::uint32_t>(size - p.headerEnd) || p.slicesAt > size)
        return p;
    std::int64_t total = 0;
    for (int i = 0; i < p.slices; ++i)
        total += be16(b + p.tableAt + 2 * i);
    p.slicesEnd = p.slicesAt + static_cast<int>(total);
    p.valid = total == size - p.slicesAt;
    return p;
}

} // namespace prores

struct ProResStripes::Impl {
    struct Stripe {
        int top = 0;
        int rows = 0;
        AVCodecContext *codec = nullptr;
        AVFrame *view = nullptr;    // its rows of the picture
        AVPacket *packet = nullptr; // its last coding, a frame of its own
        prores::Parts parts;
        std::int64_t pts = 0;
        QString error;
    };
    std::vector<Stripe> stripes;
    QSize size;
    AVPacket *last = nullptr; // the last whole frame
    QThreadPool pool;

    ~Impl()
    {
        for (Stripe &s : stripes) {
            avcodec_free_context(&s.codec);
            av_frame_free(&s.view);
            av_packet_free(&s.packet);
        }
        av_packet_free(&last);
    }

    void codeStripe(Stripe &s, const AVFrame *picture)
    {
        s.error.clear();
        av_frame_unref(s.view);
        int r = av_frame_ref(s.view, picture);
        if (r >= 0) {
            for (int plane = 0; plane < 4; ++plane)
                s.view->data[plane] += static_cast<std::ptrdiff_t>(s.top) * s.view->linesize[plane];
            s.view->height = s.rows;
            s.view->pts = s.pts++;
            r = avcodec_send_frame(s.codec, s.view);
        }
        av_frame_unref(s.view);
        av_packet_unref(s.packet);
        if (r >= 0)
            r = avcodec_receive_packet(s.codec, s.packet);
        if (r < 0) {
            s.error = prores::codingFailed(r);
            return;
        }
        s.parts = prores::partsOf(s.packet);
        if (!s.parts.valid)
            s.error = prores::codingFailed(AVERROR_BUG);
    }
};

ProResStripes::ProResStripes() : d_(std::make_unique<Impl>()) {}

ProResStripes::~ProResStripes() = default;

void ProResStripes::configure(AVCodecContext *codec)
{
    codec->pix_fmt = AV_PIX_FMT_YUVA444P10LE;
    codec->thread_count = 1;
    codec->global_quality = FF_QP2LAMBDA * kQuantiser;
    codec->colorspace = AVCOL_SPC_BT709;
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = AVCOL_TRC_BT709;
    codec->color_range = AVCOL_RANGE_MPEG;
    av_opt_set(codec->priv_data, "profile", "4444", 0);
}

QString ProResStripes::open(QSize size, int threads)
{
    Impl &d = *d_;
    d.size = size;
    const AVCodec *encoder = avcodec_find_encoder_by_name("prores_ks");
    if (!encoder)
        return QStringLiteral("ProRes 4444 の符号化器が見つかりません（libavcodec に prores_ks がありません）。");
    d.last = av_packet_alloc();
    if (!d.last)
        return QStringLiteral("動画の符号化器を用意するメモリが足りません。");
    for (int top = 0; top < size.height(); top += kStripeRows) {
        Impl::Stripe s;
        s.top = top;
        s.rows = std::min(kStripeRows, size.height() - top);
        s.codec = avcodec_alloc_context3(encoder);
        s.view = av_frame_alloc();
        s.packet = av_packet_alloc();
        d.stripes.push_back(s);
        if (!s.codec || !s.view || !s.packet)
            return QStringLiteral("動画の符号化器を用意するメモリが足りません。");
        s.codec->width = size.width();
        s.codec->height = s.rows;
        s.codec->time_base = AVRational{1, 30};
        configure(s.codec);
        const int r = avcodec_open2(s.codec, encoder, nullptr);
        if (r < 0)
            return prores::codingFailed(r);
    }
    d.pool.setMaxThreadCount(std::max(threads - 1, 1));
    return {};
}

QString ProResStripes::code(const AVFrame *picture, int top, int bottom, AVPacket *packet)
{
    Impl &d = *d_;
    av_packet_unref(packet);
    if (d.last->size > 0 && top >= bottom)
        return av_packet_ref(packet, d.last) < 0 ? QStringLiteral("動画の符号化器を用意するメモリが足りません。")
                                                 : QString();
    if (d.last->size == 0) {
        top = 0;
        bottom = d.size.height();
    }
    std::vector<Impl::Stripe *> changed;
    for (Impl::Stripe &s : d.stripes)
        if (s.top < bottom && s.top + s.rows > top)
            changed.push_back(&s);
    QSemaphore done;
    for (std::size_t i = 1; i < changed.size(); ++i)
        d.pool.start([&d, &done, picture, s = changed[i]] {
            d.codeStripe(*s, picture);
            done.release();
        });
    if (!changed.empty())
        d.codeStripe(*changed[0], picture);
    done.acquire(static_cast<int>(changed.size()) - (changed.empty() ? 0 : 1));
    for (Impl::Stripe *s : changed)
        if (!s->error.isEmpty())
            return s->error;

    // The frame header of any stripe with the picture's height, then one
    // picture of all the stripes' slices.
    const Impl::Stripe &first = d.stripes.front();
    const prores::Parts &head = first.parts;
    std::size_t slicesBytes = 0;
    int slices = 0;
    for (const Impl::Stripe &s : d.stripes) {
        slicesBytes += static_cast<std::size_t>(s.parts.slicesEnd - s.parts.slicesAt);
        slices += s.parts.slices;
    }
    const int pictureHeader = head.tableAt - head.headerEnd;
    const std::size_t frameSize =
        static_cast<std::size_t>(head.headerEnd + pictureHeader) + 2 * static_cast<std::size_t>(slices) + slicesBytes;
    if (slices > 0xffff || frameSize > 0x7fffffff)
        return prores::codingFailed(AVERROR(EINVAL));
    AVPacket *whole = d.last;
    av_packet_unref(whole);
    if (av_new_packet(whole, static_cast<int>(frameSize)) < 0)
        return QStringLiteral("動画の符号化器を用意するメモリが足りません。");
    std::uint8_t *out = whole->data;
    std::memcpy(out, first.packet->data, static_cast<std::size_t>(head.tableAt));
    prores::putBe32(out, frameSize);
    prores::putBe16(out + 18, d.size.height()); // after the size, "icpf", the header's size, version, vendor and width
    prores::putBe32(out + head.headerEnd + 1, frameSize - static_cast<std::size_t>(head.headerEnd));
    prores::putBe16(out + head.headerEnd + 5, slices);
    std::uint8_t *table = out + head.tableAt;
    std::uint8_t *data = table + 2 * slices;
    for (const Impl::Stripe &s : d.stripes) {
        const auto tableBytes = static_cast<std::size_t>(2 * s.parts.slices);
        std::memcpy(table, s.packet->data + s.parts.tableAt, tableBytes);
        table += tableBytes;
        const auto bytes = static_cast<std::size_t>(s.parts.slicesEnd - s.parts.slicesAt);
        std::memcpy(data, s.packet->data + s.parts.slicesAt, bytes);
        data += bytes;
    }
    whole->flags |= AV_PKT_FLAG_KEY;
    return av_packet_ref(packet, whole) < 0 ? QStringLiteral("動画の符号化器を用意するメモリが足りません。")
                                            : QString();
}

} // namespace mirtos
