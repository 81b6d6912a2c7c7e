#include "remote/BoardStream.h"

#include "remote/BoardRenderer.h"
#include "remote/BoardSize.h"
#include "remote/FastPng.h"

#include <QImage>
#include <QWebSocket>

#include <algorithm>

namespace mirtos {

namespace {

void streamPutUint16(QByteArray &out, int value)
{
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

} // namespace

// What the worker gives back for one frame: the change and its message,
// and the whole board's when a page needs it.
struct BoardStream::Painted {
    BoardFrames::Change change;
    QByteArray part;
    QByteArray whole;
};

qreal BoardStream::Options::density() const
{
    const QSize design = BoardScene::logicalSize();
    return std::max(qreal(size.width()) / design.width(), qreal(size.height()) / design.height());
}

BoardStream::Options BoardStream::normalized(Options options)
{
    const QSize low = smallestBoardSize(), high = largestBoardSize();
    options.size = QSize(std::clamp(options.size.width(), low.width(), high.width()),
                         std::clamp(options.size.height(), low.height(), high.height()));
    if (options.background != BoardScene::Background::Chroma)
        options.chroma = Options().chroma;
    return options;
}

BoardStream::BoardStream(BoardRenderer &renderer, const Options &options, QObject *parent)
    : QObject(parent), renderer_(renderer), options_(normalized(options)),
      frames_(std::make_shared<BoardFrames>(options_.size, options_.background, options_.chroma))
{
    timer_.setInterval(std::chrono::duration_cast<Clock::Duration>(std::chrono::seconds(1)) / kFramesPerSecond);
    timer_.onTick = [this] { sendFrame(); };
}

BoardStream::~BoardStream()
{
    timer_.setEnabled(false);
}

void BoardStream::addClient(QWebSocket *socket)
{
    socket->setParent(this);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); });
    if (stopped_ || socket->state() != QAbstractSocket::ConnectedState)
        return drop(socket);
    clients_.append(Client{socket, false});
    timer_.setEnabled(true);
    if (painting_)
        serveNewcomers(); // else the rest when the frame is painted
    else if (serveNewcomers())
        paintFrame(last_ ? Paint::WholeOnly : Paint::Update, true); // the first page: the first picture
}

bool BoardStream::ready(const Client &client) const
{
    return client.socket->state() == QAbstractSocket::ConnectedState && client.socket->bytesToWrite() <= kMaxBacklog;
}

void BoardStream::sendFrame()
{
    if (stopped_ || painting_)
        return;
    const bool wanting = serveNewcomers();
    // Nobody to send to: the next frame sends what changed since the last.
    if (std::none_of(clients_.cbegin(), clients_.cend(), [this](const Client &c) { return ready(c); }))
        return;
    paintFrame(Paint::Update, wanting);
}

bool BoardStream::serveNewcomers()
{
    bool wanting = false;
    for (Client &client : clients_) {
        if (client.current || !ready(client))
            continue;
        if (whole_.isEmpty()) {
            wanting = true;
            continue;
        }
        // New, or caught up: the board as the other pages hold it.
        client.socket->sendBinaryMessage(whole_);
        ++sent_;
        client.current = true;
    }
    return wanting;
}

void BoardStream::paintFrame(Paint paint, bool whole)
{
    std::optional<BoardScene> scene;
    if (paint == Paint::Update) {
        scene = renderer_.stillScene();
        // Nothing would change: no paint at all.
        if (!whole && last_ && last_->sameBesideStrip(*scene) &&
            (!scene->stillStrip || last_->stillStrip->paintsLike(*scene->stillStrip, options_.density())))
            return;
        last_ = scene;
    }
    painting_ = true;
    const auto hook = renderer_.onPaint;
    renderer_.run(
        this,
        [frames = frames_, scene = std::move(scene), look = options_, whole, hook] {
            if (hook)
                hook(look);
            Painted out;
            if (scene)
                out.change = frames->update(*scene);
            if (out.change.kind != BoardFrames::Change::Kind::Nothing) {
                const Kind kind = out.change.kind == BoardFrames::Change::Kind::Whole ? Kind::Whole : Kind::Part;
                out.part = message(kind, frames->image(), out.change.rect);
            }
            if (out.change.kind == BoardFrames::Change::Kind::Whole)
                out.whole = out.part;
            else if (whole)
                out.whole = message(Kind::Whole, frames->image(), frames->image().rect());
            return out;
        },
        [this](const Painted &frame) { painted(frame); });
}

void BoardStream::painted(const Painted &frame)
{
    painting_ = false;
    ++painted_;
    const bool changed = frame.change.kind != BoardFrames::Change::Kind::Nothing;
    // After a part, the whole board is encoded again when a page needs it.
    if (changed || !frame.whole.isEmpty())
        whole_ = frame.whole;
    if (changed) {
        for (Client &client : clients_) {
            if (!client.current)
                continue;
            if (ready(client)) {
                client.socket->sendBinaryMessage(frame.part);
                ++sent_;
            } else {
                // Still busy with earlier frames: it gets the whole board once it caught up.
                client.current = false;
                ++skipped_;
            }
        }
    }
    // A page that came or caught up while the frame was painted gets the
    // board now rather than a frame later.
    if (serveNewcomers())
        paintFrame(Paint::WholeOnly, true);
}

void BoardStream::drop(QWebSocket *socket)
{
    const auto it =
        std::find_if(clients_.begin(), clients_.end(), [socket](const Client &c) { return c.socket == socket; });
    if (it != clients_.end())
        clients_.erase(it);
    disconnect(socket, nullptr, this, nullptr);
    socket->deleteLater();
    if (clients_.isEmpty())
        close();
}

void BoardStream::close()
{
    if (stopped_)
        return;
    stopped_ = true;
    timer_.setEnabled(false);
    for (const Client &client : std::as_const(clients_)) {
        disconnect(client.socket, nullptr, this, nullptr);
        client.socket->close();
    }
    Q_EMIT finished();
    deleteLater();
}

QByteArray BoardStream::message(Kind kind, const QImage &picture, const QRect &rect)
{
    QByteArray out;
    out.reserve(9 + rect.width() * rect.height());
    out.append(static_cast<char>(kind));
    streamPutUint16(out, rect.x());
    streamPutUint16(out, rect.y());
    streamPutUint16(out, rect.width());
    streamPutUint16(out, rect.height());
    appendFastPng(out, picture, rect);
    return out;
}

} // namespace mirtos

#include "moc_BoardStream.cpp"
