#pragma once
// The board, live, over a WebSocket: the board page draws what it is sent.
// First the whole board, then at 30 frames a second only what changed (the
// whole board, or the strip's rectangle while only a name scrolls), each as
// one binary message:
//   byte 0      kind: 1 the whole board, 2 a part of it
//   bytes 1..8  x, y, width, height in pixels, uint16 little-endian each
//   the rest    a PNG of that rectangle
// The frames run on the injectable clock while the socket is connected.

#include "base/Clock.h"
#include "board/BoardFrames.h"
#include "board/BoardScene.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QRect>

#include <functional>

class QImage;
class QWebSocket;

namespace mirtos {

class BoardStream : public QObject {
    Q_OBJECT
public:
    struct Options {
        int scale = 1; // 1..8: board pixels per design pixel
        BoardScene::Background background = BoardScene::Background::Face;
        QColor chroma = QColor(0, 255, 0);
    };
    enum class Kind : quint8 { Whole = 1, Part = 2 };

    static constexpr int kMinScale = 1;
    static constexpr int kMaxScale = 8;
    static constexpr int kFramesPerSecond = 30;
    // Past this many bytes still unsent, a frame is left out: the next one
    // sends what changed since the last frame sent, so the page catches up
    // as soon as the network lets it, and nothing piles up in memory.
    static constexpr qint64 kMaxBacklog = 256 * 1024;

    // Takes `socket` (connected) as its child and sends the whole board at
    // once. When the socket disconnects, the frames stop and the stream
    // deletes itself (and the socket) from the event loop.
    BoardStream(QWebSocket *socket, std::function<BoardScene()> scene, const Options &options,
                QObject *parent = nullptr);
    ~BoardStream() override;

    // One frame now: what changed since the last frame sent, if anything,
    // unless the socket is still busy with earlier ones.
    void sendFrame();

    // The message of `rect` of `picture` (the board painted whole).
    static QByteArray message(Kind kind, const QImage &picture, const QRect &rect);

    qint64 framesSent() const { return sent_; }
    qint64 framesSkipped() const { return skipped_; }

Q_SIGNALS:
    // The socket is gone: no more frames.
    void finished();

private:
    void stop();

    QWebSocket *socket_;
    std::function<BoardScene()> scene_;
    BoardFrames frames_;
    IntervalTimer timer_;
    qint64 sent_ = 0;
    qint64 skipped_ = 0;
    bool stopped_ = false;
};

} // namespace mirtos
