#include "remote/BoardStream.h"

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

BoardStream::BoardStream(QWebSocket *socket, std::function<BoardScene()> scene, const Options &options, QObject *parent)
    : QObject(parent), socket_(socket), scene_(std::move(scene)),
      frames_(std::clamp(options.scale, kMinScale, kMaxScale), options.background, options.chroma)
{
    socket_->setParent(this);
    connect(socket_, &QWebSocket::disconnected, this, &BoardStream::stop);
    timer_.setInterval(std::chrono::duration_cast<Clock::Duration>(std::chrono::seconds(1)) / kFramesPerSecond);
    timer_.onTick = [this] { sendFrame(); };
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        stop();
        return;
    }
    sendFrame();
    timer_.setEnabled(true);
}

BoardStream::~BoardStream()
{
    timer_.setEnabled(false);
}

void BoardStream::sendFrame()
{
    if (stopped_)
        return;
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return stop();
    if (socket_->bytesToWrite() > kMaxBacklog) {
        ++skipped_;
        return;
    }
    const BoardFrames::Change change = frames_.update(scene_());
    if (change.kind == BoardFrames::Change::Kind::Nothing)
        return;
    const Kind kind = change.kind == BoardFrames::Change::Kind::Whole ? Kind::Whole : Kind::Part;
    socket_->sendBinaryMessage(message(kind, frames_.image(), change.rect));
    ++sent_;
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

void BoardStream::stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    timer_.setEnabled(false);
    Q_EMIT finished();
    deleteLater();
}

} // namespace mirtos

#include "moc_BoardStream.cpp"
