#pragma once
// ProRes 4444 frames coded a stripe of rows at a time. A ProRes frame is a
// list of slices, each coded alone and a row of 16-pixel blocks high; at a
// fixed quantiser a slice's bytes depend only on its own pixels. So a frame
// is put together from the slices of stripes, and only the stripes whose
// rows changed are coded again: the bytes are those of the whole frame coded
// at once, on any number of threads. A frame that did not change is the
// last one again.

#include <QSize>
#include <QString>

#include <memory>

extern "C" {
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
}

namespace mirtos {

class ProResStripes {
public:
    // Rows of a stripe: two rows of blocks.
    static constexpr int kStripeRows = 32;
    // The finest quantiser: the search among the coarser ones costs six
    // codings of every slice, and with alpha its budget of bits never makes
    // it leave this one.
    static constexpr int kQuantiser = 1;

    ProResStripes();
    ~ProResStripes();
    ProResStripes(const ProResStripes &) = delete;
    ProResStripes &operator=(const ProResStripes &) = delete;

    // Settings of a ProRes 4444 coder (yuva444p10) as the stripes use them,
    // for the stream's own context too.
    static void configure(AVCodecContext *codec);
    // One coder per stripe of a `size` picture, coding on up to `threads`
    // threads. The error text is empty when it worked.
    QString open(QSize size, int threads);
    // `picture` as a whole frame in `packet`; only rows [top, bottom) of it
    // changed since the last one (every row the first time). The error text
    // is empty when it worked.
    QString code(const AVFrame *picture, int top, int bottom, AVPacket *packet);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace mirtos
