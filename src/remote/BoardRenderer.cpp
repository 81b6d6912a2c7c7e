#include "remote/BoardRenderer.h"

#include "board/BoardPaintCache.h"
#include "board/BoardSnapshot.h"

#include <QBuffer>
#include <QImage>
#include <QThread>

#include <malloc.h>

#include <algorithm>

namespace mirtos {

BoardRenderer::BoardRenderer(std::function<BoardScene()> scene, QObject *parent)
    : QObject(parent), scene_(std::move(scene))
{
    pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, kMaxWorkers));
    // A worker's own memory (its fonts, its encoder's rows) goes with it.
    pool_.setExpiryTimeout(5000);
}

BoardRenderer::~BoardRenderer()
{
    closeStreams();
    pool_.waitForDone();
}

bool BoardRenderer::png(QSize size, BoardScene::Background background, QObject *context,
                        std::function<void(const QByteArray &)> done)
{
    BoardScene still = stillScene();
    const BoardStream::Options look = BoardStream::normalized({size, background, still.chroma});
    for (PngPaint &paint : pngs_) {
        if (paint.look == look) {
            paint.waiters.push_back({context, std::move(done)});
            return true;
        }
    }
    // Sizes are many: the paints waiting stay as few as whole scales allowed.
    if (pngs_.size() >= kMaxPngPaints)
        return false;
    pngs_.append(PngPaint{look, {}});
    pngs_.back().waiters.push_back({context, std::move(done)});
    const auto hook = onPaint;
    run(
        this,
        [still = std::move(still), look, hook] {
            if (hook)
                hook(look);
            // A cache for this picture alone: a size asked for now and then keeps nothing.
            BoardPaintCache cache;
            const QImage image = boardSnapshot(still, look.size, look.background, look.chroma, cache);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return png;
        },
        [this, look](const QByteArray &png) {
            const auto it = std::find_if(pngs_.begin(), pngs_.end(), [&](const PngPaint &p) { return p.look == look; });
            if (it == pngs_.end())
                return;
            const std::vector<PngWaiter> waiters = std::move(it->waiters);
            pngs_.erase(it);
            for (const PngWaiter &waiter : waiters)
                if (waiter.context)
                    waiter.done(png);
        });
    return true;
}

int BoardRenderer::pngsWaiting() const
{
    int waiting = 0;
    for (const PngPaint &paint : pngs_)
        waiting += static_cast<int>(paint.waiters.size());
    return waiting;
}

void BoardRenderer::addStreamClient(QWebSocket *socket, const BoardStream::Options &options)
{
    BoardStream *stream = this->stream(options);
    if (!stream) {
        stream = new BoardStream(*this, BoardStream::normalized(options), this);
        streams_.append(stream);
        connect(stream, &BoardStream::finished, this, [this, stream] {
            streams_.removeAll(stream);
            jobDone();
        });
    }
    stream->addClient(socket);
}

BoardStream *BoardRenderer::stream(const BoardStream::Options &options) const
{
    const BoardStream::Options look = BoardStream::normalized(options);
    for (BoardStream *stream : streams_)
        if (stream->options() == look)
            return stream;
    return nullptr;
}

void BoardRenderer::closeStreams()
{
    const QList<BoardStream *> streams = std::exchange(streams_, {});
    for (BoardStream *stream : streams) {
        disconnect(stream, &BoardStream::finished, this, nullptr);
        stream->close();
    }
    jobDone();
}

void BoardRenderer::jobDone()
{
    if (!idle())
        return;
    // The pictures and encodings of large sizes came and went on the
    // workers; their free memory goes back to the system rather than
    // staying with the program.
    pool_.start([] { malloc_trim(0); });
}

} // namespace mirtos

#include "moc_BoardRenderer.cpp"
