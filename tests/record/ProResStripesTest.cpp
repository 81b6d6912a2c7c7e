#include "record/ProResStripes.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

using mirtos::ProResStripes;

// Neither a multiple of a slice's width nor of a block's height: the last
// slice of a row is narrower, the last block row half empty, in the last stripe.
constexpr int kWidth = 200;
constexpr int kHeight = 88;

// Fills rows [top, bottom) of every plane with a pattern that changes with `seed`.
void paint(AVFrame *frame, int top, int bottom, unsigned seed)
{
    for (int plane = 0; plane < 4; ++plane)
        for (int y = top; y < bottom; ++y) {
            auto *row = reinterpret_cast<std::uint16_t *>(frame->data[plane] + y * frame->linesize[plane]);
            for (int x = 0; x < kWidth; ++x) {
                unsigned v = (static_cast<unsigned>(x * 131 + y * 977 + plane * 7919) ^ seed) * 2654435761u;
                // Flat runs beside noise, as a board has both.
                row[x] = static_cast<std::uint16_t>(x % 40 < 20 ? 64 + (seed + plane) % 800 : 64 + (v >> 20) % 876);
            }
        }
}

// The frame coded whole, by one coder of the same settings.
QByteArray codedWhole(const AVFrame *frame)
{
    const AVCodec *encoder = avcodec_find_encoder_by_name("prores_ks");
    AVCodecContext *codec = avcodec_alloc_context3(encoder);
    codec->width = kWidth;
    codec->height = kHeight;
    codec->time_base = AVRational{1, 30};
    ProResStripes::configure(codec);
    AVPacket *packet = av_packet_alloc();
    QByteArray bytes;
    if (avcodec_open2(codec, encoder, nullptr) >= 0 && avcodec_send_frame(codec, frame) >= 0 &&
        avcodec_receive_packet(codec, packet) >= 0)
        bytes = QByteArray(reinterpret_cast<const char *>(packet->data), packet->size);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    return bytes;
}

// A picture changed in bands of rows, told to the coder: each frame is the
// whole picture coded at once, byte for byte, whichever stripes were coded
// again, and a frame with nothing changed is the one before.
TEST(ProResStripesTest, EachFrameIsThePictureCodedWhole)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUVA444P10LE;
    frame->width = kWidth;
    frame->height = kHeight;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
    paint(frame, 0, kHeight, 1);

    ProResStripes stripes;
    ASSERT_EQ(stripes.open(QSize(kWidth, kHeight), 3), QString());
    const struct {
        const char *name;
        int top, bottom; // the rows changed, and told
    } steps[] = {
        {"the first frame", 0, 0},
        {"a row in the middle stripe", 40, 41},
        {"across two stripes", 20, 50},
        {"the last, short stripe", 80, 88},
        {"nothing", 0, 0},
        {"every row", 0, kHeight},
    };
    AVPacket *packet = av_packet_alloc();
    QByteArray before;
    unsigned seed = 1;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        paint(frame, step.top, step.bottom, ++seed);
        ASSERT_EQ(stripes.code(frame, step.top, step.bottom, packet), QString());
        const QByteArray got(reinterpret_cast<const char *>(packet->data), packet->size);
        const QByteArray want = codedWhole(frame);
        ASSERT_FALSE(want.isEmpty());
        EXPECT_TRUE(got == want) << got.size() << " bytes against " << want.size();
        EXPECT_TRUE(packet->flags & AV_PKT_FLAG_KEY);
        if (step.top >= step.bottom && !before.isEmpty()) {
            EXPECT_TRUE(got == before);
        }
        before = got;
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
}

} // namespace
