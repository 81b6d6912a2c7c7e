// One scrolling strip, painted sixty times a second by each way a Qt
// program can reach an X display, to weigh the ways against each other
// (bench/paint-paths.sh measures the CPU of each under Xvfb):
//   timer    a 60 Hz timer that paints nothing: the event loop's own cost
//   window   a QWindow with its QBackingStore (QRasterWindow)
//   rect     a child widget repainting its rectangle inside a larger window
//   native   the same child as a native window
//   xcb      a native child the program copies into from a server-side
//            pixmap with xcb_copy_area, Qt not painting it at all
//   gl       a QOpenGLWidget (when Qt's OpenGL widgets are built)
// Usage: paint-paths MODE SCALE SECONDS; prints the frames painted.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#ifdef PAINT_PATHS_GL
#include <QOpenGLWidget>
#endif

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <type_traits>

namespace {

constexpr int kWidth = 432, kHeight = 48, kPixelsPerSecond = 76;
int frames = 0;

QImage canvas(int scale)
{
    QImage image(kWidth * scale * 3, kHeight * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setPen(Qt::yellow);
    QFont font;
    font.setPixelSize(kHeight * scale - 4);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("県立ミルトス記念公園・美術館前東口行き"));
    return image;
}

int offset(const QElapsedTimer &t, int width)
{
    return static_cast<int>(t.elapsed() * kPixelsPerSecond / 1000 % width);
}

// The canvas and the time it moves by, drawn by Qt's painter.
struct Scroller {
    explicit Scroller(int scale) : image(canvas(scale)) { started.start(); }
    void paint(QPaintDevice *device)
    {
        QPainter p(device);
        p.drawImage(QPoint(-offset(started, image.width()), 0), image);
        ++frames;
    }
    QImage image;
    QElapsedTimer started;
};

// The strip painted by Qt on `Surface`: a QRasterWindow or a child widget.
template <class Surface> class QtStrip : public Surface {
public:
    template <class... Parent> explicit QtStrip(int scale, Parent... parent) : Surface(parent...), image_(canvas(scale))
    {
        if constexpr (std::is_base_of_v<QWidget, Surface>)
            this->setAttribute(Qt::WA_OpaquePaintEvent);
        this->resize(kWidth * scale, kHeight * scale);
        started_.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(QPoint(-offset(started_, image_.width()), 0), image_);
        ++frames;
    }

private:
    QImage image_;
    QElapsedTimer started_;
};
using StripWindow = QtStrip<QRasterWindow>;
using StripWidget = QtStrip<QWidget>;

// The canvas lives in the X server; a frame is one copy request.
class XcbStrip : public QWidget {
public:
    XcbStrip(QWidget *parent, int scale) : QWidget(parent), image_(canvas(scale))
    {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(kWidth * scale, kHeight * scale);
        started_.start();
    }
    QPaintEngine *paintEngine() const override { return nullptr; }

    void frame()
    {
        upload();
        const int x = offset(started_, image_.width());
        if (x == shown_)
            return;
        shown_ = x;
        xcb_copy_area(connection_, pixmap_, static_cast<xcb_window_t>(winId()), gc_, static_cast<std::int16_t>(x), 0, 0,
                      0, static_cast<std::uint16_t>(width()), static_cast<std::uint16_t>(height()));
        xcb_flush(connection_);
        ++frames;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        shown_ = -1;
        frame();
    }

private:
    void upload()
    {
        if (pixmap_)
            return;
        connection_ = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        const auto window = static_cast<xcb_window_t>(winId());
        pixmap_ = xcb_generate_id(connection_);
        xcb_create_pixmap(connection_, 24, pixmap_, window, static_cast<std::uint16_t>(image_.width()),
                          static_cast<std::uint16_t>(image_.height()));
        gc_ = xcb_generate_id(connection_);
        xcb_create_gc(connection_, gc_, window, 0, nullptr);
        // Requests are bounded in size: the canvas goes up in bands.
        const int rows = std::max(1, 256 * 1024 / static_cast<int>(image_.bytesPerLine()));
        for (int y = 0; y < image_.height(); y += rows) {
            const int h = std::min(rows, image_.height() - y);
            xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc_,
                          static_cast<std::uint16_t>(image_.width()), static_cast<std::uint16_t>(h), 0,
                          static_cast<std::int16_t>(y), 0, 24, static_cast<std::uint32_t>(h * image_.bytesPerLine()),
                          image_.constScanLine(y));
        }
    }

    QImage image_;
    QElapsedTimer started_;
    xcb_connection_t *connection_ = nullptr;
    xcb_pixmap_t pixmap_ = 0;
    xcb_gcontext_t gc_ = 0;
    int shown_ = -1;
};

#ifdef PAINT_PATHS_GL
class GlStrip : public QOpenGLWidget {
public:
    GlStrip(QWidget *parent, int scale) : QOpenGLWidget(parent), scroller_(scale)
    {
        resize(kWidth * scale, kHeight * scale);
    }

protected:
    void paintGL() override { scroller_.paint(this); }

private:
    Scroller scroller_;
};
#endif

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: paint-paths timer|window|rect|native|xcb|gl SCALE SECONDS\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const int scale = std::clamp(std::atoi(argv[2]), 1, 8);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(16);
    // Every child sits in a board-sized window, as the strip does.
    QWidget board;
    board.resize(640 * scale, 330 * scale);
    StripWindow *window = nullptr;
    if (mode == QLatin1String("timer")) {
        board.show();
        QObject::connect(&tick, &QTimer::timeout, [] { ++frames; });
    } else if (mode == QLatin1String("window")) {
        window = new StripWindow(scale);
        window->show();
        QObject::connect(&tick, &QTimer::timeout, [window] { window->update(); });
    } else if (mode == QLatin1String("rect") || mode == QLatin1String("native")) {
        auto *strip = new StripWidget(scale, &board);
        if (mode == QLatin1String("native"))
            strip->setAttribute(Qt::WA_NativeWindow);
        strip->move(50 * scale, 10 * scale);
        board.show();
        QObject::connect(&tick, &QTimer::timeout, [strip] { strip->update(); });
    } else if (mode == QLatin1String("xcb")) {
        auto *strip = new XcbStrip(&board, scale);
        strip->move(50 * scale, 10 * scale);
        board.show();
        QObject::connect(&tick, &QTimer::timeout, [strip] { strip->frame(); });
#ifdef PAINT_PATHS_GL
    } else if (mode == QLatin1String("gl")) {
        auto *strip = new GlStrip(&board, scale);
        strip->move(50 * scale, 10 * scale);
        board.show();
        QObject::connect(&tick, &QTimer::timeout, [strip] { strip->update(); });
#endif
    } else {
        std::fprintf(stderr, "paint-paths: no mode %s\n", argv[1]);
        return 2;
    }
    tick.start();
    QTimer::singleShot(std::atoi(argv[3]) * 1000, &app, [&app] {
        std::printf("frames %d\n", frames);
        app.quit();
    });
    const int rc = QApplication::exec();
    delete window;
    return rc;
}
