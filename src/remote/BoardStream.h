#pragma once
// The board, live, over WebSockets: the board page draws what it is sent.
// Every page that asks for the same size and outside shares one stream:
// the board is painted and each change encoded once, on a worker thread,
// and the same bytes go to every page. First the whole board, then at 30
// frames a second only what changed (the whole board, or the strip's
// rectangle while only a name scrolls), each as one binary message:
//   byte 0      kind: 1 the whole board, 2 a part of it
//   bytes 1..8  x, y, width, height in pixels, uint16 little-endian each
//   the rest    a PNG of that rectangle
// The frames run on the injectable clock while a page is connected.

#include "base/Clock.h"
#include "board/BoardFrames.h"
#include "board/BoardScene.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>

class QImage;
class QWebSocket;

namespace mirtos {

class BoardRenderer;

class BoardStream : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The picture's pixels, any size askedBoardSize() takes: the scene
        // draws anew at that size.
        QSize size = BoardScene::logicalSize();
        BoardScene::Background background = BoardScene::Background::Face;
        QColor chroma = QColor(0, 255, 0);
        friend bool operator==(const Options &, const Options &) = default;
        // Device pixels per design pixel, as the scene paints at the size.
        qreal density() const;
    };
    enum class Kind : quint8 { Whole = 1, Part = 2 };

    static constexpr int kFramesPerSecond = 30;
    // Past this many bytes still unsent to a page, a frame is left out for
    // it: it gets the whole board once it has caught up, so nothing piles
    // up in memory however slow the page.
    static constexpr qint64 kMaxBacklog = 256 * 1024;

    // The same look as the options give: the size within its bounds, and
    // the chroma only where it shows.
    static Options normalized(Options options);

    // Frames of `options` painted by `renderer`, which outlives the stream.
    BoardStream(BoardRenderer &renderer, const Options &options, QObject *parent = nullptr);
    ~BoardStream() override;

    const Options &options() const { return options_; }
    // Takes `socket` (connected) as its child: it gets the whole board at
    // once when it is at hand, else with the next frame. When the socket
    // disconnects it is dropped, and with the last one the stream ends.
    void addClient(QWebSocket *socket);
    int clientCount() const { return static_cast<int>(clients_.size()); }

    // One frame now: what changed since the last frame, for every page not
    // still busy with earlier ones. Nothing while the last one is painted.
    void sendFrame();
    // Whether a frame is being painted on the worker.
    bool painting() const { return painting_; }
    // Ends the stream: the sockets close, and the stream deletes itself
    // from the event loop.
    void close();

    // The message of `rect` of `picture` (the board painted whole).
    static QByteArray message(Kind kind, const QImage &picture, const QRect &rect);

    qint64 framesPainted() const { return painted_; } // once for every page
    qint64 framesSent() const { return sent_; }       // every page's together
    qint64 framesSkipped() const { return skipped_; } // left out for a busy page

Q_SIGNALS:
    // The last page is gone: no more frames.
    void finished();

private:
    struct Client {
        QWebSocket *socket = nullptr;
        bool current = false; // holds every change painted so far
    };
    struct Painted;
    // Update: the board brought to the scene as it stands; WholeOnly: the
    // picture the pages hold, encoded whole for those that lack it.
    enum class Paint { Update, WholeOnly };
    void paintFrame(Paint paint, bool whole);
    void painted(const Painted &frame);
    // Gives the whole board, as the other pages hold it, to every page ready
    // for it that lacks it; true when one is left wanting it because it is
    // not encoded.
    bool serveNewcomers();
    void drop(QWebSocket *socket);
    bool ready(const Client &client) const;

    BoardRenderer &renderer_;
    Options options_;
    // Brought up to date on the worker, one frame at a time.
    std::shared_ptr<BoardFrames> frames_;
    // The scene of the last frame painted, to leave out a frame that would change nothing.
    std::optional<BoardScene> last_;
    // The whole board as last painted, while it is the picture the pages hold.
    QByteArray whole_;
    QList<Client> clients_;
    IntervalTimer timer_;
    bool painting_ = false;
    bool stopped_ = false;
    qint64 painted_ = 0;
    qint64 sent_ = 0;
    qint64 skipped_ = 0;
};

} // namespace mirtos
