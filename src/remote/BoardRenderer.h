#pragma once
// The board's pictures for the remote control: /board.png and the live
// board streams, painted and encoded on worker threads, so the interface
// thread only takes a still copy of the scene (BoardScene::still()) and
// the board, the panel and the drive never wait for a paint. One picture
// is painted at a time for each size and outside: who asks for the same
// while it is painted waits for it and gets the same bytes, and the pages
// of one size and outside share one stream.

#include "board/BoardScene.h"
#include "remote/BoardStream.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

class QWebSocket;

namespace mirtos {

class BoardRenderer : public QObject {
    Q_OBJECT
public:
    // The most pictures painted at once, whatever their sizes.
    static constexpr int kMaxWorkers = 2;

    // `scene` gives the board as it stands, on this thread.
    explicit BoardRenderer(std::function<BoardScene()> scene, QObject *parent = nullptr);
    // Waits for the paints running.
    ~BoardRenderer() override;

    // The board as it stands, still: safe to paint on a worker.
    BoardScene stillScene() const { return scene_().still(); }

    // The most pictures waiting to be painted for /board.png, of different
    // sizes or outsides: as many as there are whole scales and outsides.
    static constexpr int kMaxPngPaints = 24;

    // The board as a PNG of `size` pixels (see BoardStream::Options) and
    // outside (the chroma the scene's own), given to `done` on this thread
    // once painted; never when `context` is gone by then. False, and
    // nothing given, when kMaxPngPaints other pictures wait already.
    bool png(QSize size, BoardScene::Background background, QObject *context,
             std::function<void(const QByteArray &)> done);
    // The requests for a PNG that wait for their picture.
    int pngsWaiting() const;

    // Adds `socket` (connected) to the stream of `options`, started for
    // its first page; the stream takes the socket.
    void addStreamClient(QWebSocket *socket, const BoardStream::Options &options);
    // The stream of `options`; null when no page watches it.
    BoardStream *stream(const BoardStream::Options &options) const;
    int streamCount() const { return static_cast<int>(streams_.size()); }
    // Ends every stream and closes its sockets.
    void closeStreams();

    // Whether nothing is being painted and no stream runs.
    bool idle() const { return jobs_ == 0 && streams_.isEmpty(); }

    // Runs `job` on a worker thread, then `done` with its result on this
    // thread, unless `context` is gone by then. The job must hold all it
    // uses: it may outlive whoever asked.
    template <typename Job, typename Done> void run(QObject *context, Job job, Done done)
    {
        using Result = std::invoke_result_t<Job>;
        auto *watcher = new QFutureWatcher<Result>(this);
        ++jobs_;
        connect(watcher, &QFutureWatcherBase::finished, this,
                [this, watcher, context = QPointer<QObject>(context), done = std::move(done)]() mutable {
                    watcher->deleteLater();
                    --jobs_;
                    if (context)
                        done(watcher->result());
                    jobDone();
                });
        watcher->setFuture(QtConcurrent::run(&pool_, std::move(job)));
    }

    // For tests: called on the worker thread as each picture begins to be
    // painted, with its look. It may block to hold the paint. Set it before
    // the first picture is asked for.
    std::function<void(const BoardStream::Options &)> onPaint;

private:
    struct PngWaiter {
        QPointer<QObject> context;
        std::function<void(const QByteArray &)> done;
    };
    struct PngPaint {
        BoardStream::Options look;
        std::vector<PngWaiter> waiters;
    };
    void jobDone();

    std::function<BoardScene()> scene_;
    QThreadPool pool_;
    int jobs_ = 0;
    QList<PngPaint> pngs_;
    QList<BoardStream *> streams_;
};

} // namespace mirtos
