#include "remote/BoardStream.h"

#include "remote/BoardRenderer.h"

#include "base/Clock.h"
#include "board/BoardSnapshot.h"
#include "board/PanelPicture.h"
#include "board/ui/Form1.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;
using Background = BoardScene::Background;

const QString kScrollingName = QStringLiteral("県立ミルトス記念公園・美術館前");
constexpr Clock::Duration kFrame = Clock::Duration(1'000'000'000 / 30);
// The waits below only catch a hang: painting and sending a scale-8 board
// under the sanitizers on a loaded machine takes seconds.
constexpr int kPatience = 60000;

// One message as the board page reads it.
struct StreamMessage {
    int kind = 0;
    QRect rect;
    QImage image;
};

int uint16At(const QByteArray &bytes, int at)
{
    return static_cast<quint8>(bytes[at]) | static_cast<quint8>(bytes[at + 1]) << 8;
}

StreamMessage decodeMessage(const QByteArray &bytes)
{
    StreamMessage m;
    if (bytes.size() < 9)
        return m;
    m.kind = static_cast<quint8>(bytes[0]);
    m.rect = QRect(uint16At(bytes, 1), uint16At(bytes, 3), uint16At(bytes, 5), uint16At(bytes, 7));
    m.image = QImage::fromData(bytes.mid(9), "PNG");
    return m;
}

// Copies a part over the picture pixel for pixel, alpha as it is.
void applyPart(QImage &picture, const StreamMessage &m)
{
    const QImage part = m.image.convertToFormat(picture.format());
    ASSERT_EQ(part.size(), m.rect.size());
    ASSERT_TRUE(picture.rect().contains(m.rect));
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(picture.scanLine(m.rect.top() + y) + m.rect.left() * 4, part.constScanLine(y),
                    static_cast<size_t>(part.width()) * 4);
}

// A page that reads nothing until told to: a raw connection, so that
// what the stream sends piles up in the system's buffers and then in the
// stream's socket. Once it reads, it parses the WebSocket frames itself.
class SlowPage {
public:
    explicit SlowPage(quint16 port)
    {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        socket_.write("GET /ws/board HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        // Only the handshake's answer is taken in; the rest waits.
        socket_.setReadBufferSize(256);
    }
    // Reads all there is, and every whole message in it.
    std::vector<QByteArray> read()
    {
        socket_.setReadBufferSize(0);
        bytes_ += socket_.readAll();
        if (!handshaken_) {
            const qsizetype end = bytes_.indexOf("\r\n\r\n");
            if (end < 0)
                return {};
            bytes_.remove(0, end + 4);
            handshaken_ = true;
        }
        std::vector<QByteArray> messages;
        for (;;) {
            if (bytes_.size() < 2)
                break;
            const auto byte = [this](qsizetype i) { return static_cast<quint64>(static_cast<quint8>(bytes_[i])); };
            quint64 length = byte(1) & 0x7f;
            qsizetype at = 2;
            if (length == 126) {
                if (bytes_.size() < 4)
                    break;
                length = byte(2) << 8 | byte(3);
                at = 4;
            } else if (length == 127) {
                if (bytes_.size() < 10)
                    break;
                length = 0;
                for (int i = 2; i < 10; ++i)
                    length = length << 8 | byte(i);
                at = 10;
            }
            if (static_cast<quint64>(bytes_.size() - at) < length)
                break;
            const bool last = byte(0) & 0x80;
            message_ += bytes_.mid(at, static_cast<qsizetype>(length));
            bytes_.remove(0, at + static_cast<qsizetype>(length));
            if (last)
                messages.push_back(std::exchange(message_, {}));
        }
        return messages;
    }

private:
    QTcpSocket socket_;
    QByteArray bytes_, message_;
    bool handshaken_ = false;
};

// A board on a loopback WebSocket server; each connection joins the
// renderer's stream of the fixture's options.
class BoardStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        board.ResetAllCells();
        board.Degit(5)->setValue(230);
        board.ChimeiCtl()->setScrollStartWait(0);
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket *socket = server.nextPendingConnection()) {
                renderer.addStreamClient(socket, options);
                stream = renderer.stream(options);
            }
        });
        QObject::connect(&client, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray &bytes) { received.push_back(decodeMessage(bytes)); });
    }
    void connectClient()
    {
        client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/board").arg(server.serverPort())));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !received.empty(); }, kPatience));
    }
    // Waits for the frame being painted and every message sent to the one page.
    void receiveAll()
    {
        ASSERT_TRUE(stream);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return stream && !stream->painting() && static_cast<qint64>(received.size()) == stream->framesSent();
            },
            kPatience));
    }
    // One frame's time, and what it sent.
    void nextFrame()
    {
        time.advance(kFrame);
        receiveAll();
    }
    QImage fresh() const { return boardSnapshot(board.scene(), options.size, options.background, options.chroma); }

    ManualClock time;
    ScopedClock useTime{time};
    Form1 board;
    std::function<BoardScene()> sceneOf = [this] { return board.scene(); };
    BoardRenderer renderer{[this] { return sceneOf(); }};
    BoardStream::Options options;
    QWebSocketServer server{QStringLiteral("test"), QWebSocketServer::NonSecureMode};
    QPointer<BoardStream> stream;
    QWebSocket client;
    std::vector<StreamMessage> received;
};

TEST_F(BoardStreamTest, FirstMessageIsTheWholeBoardAtItsSize)
{
    const struct {
        QSize size;
        Background background;
    } cases[] = {{{614, 304}, Background::Face},
                 {{1228, 608}, Background::Chroma},
                 {{1842, 912}, Background::Transparent},
                 {{1920, 951}, Background::Face}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        options.size = c.size;
        options.background = c.background;
        options.chroma = QColor(0, 0, 255);
        received.clear();
        connectClient();
        ASSERT_EQ(received.size(), 1u);
        const StreamMessage &m = received.front();
        EXPECT_EQ(m.kind, 1);
        EXPECT_EQ(m.rect, QRect(QPoint(0, 0), c.size));
        const QImage want = fresh();
        EXPECT_EQ(m.image.convertToFormat(want.format()), want);
        client.close();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !stream; }, kPatience));
    }
}

// At a fractional scale (1920 x 951, 3.127 device pixels a design pixel,
// what a full-HD page asks for) the strip is drawn anew at that density:
// its pixels are the dot colour or the strip's background, none blended
// as a stretched picture of a whole scale would have them.
TEST_F(BoardStreamTest, AFractionalSizeIsDrawnAnewWithHardDots)
{
    board.ChimeiCtl()->SetChimei(QStringLiteral("森林公園"));
    const QRgb dot = toQColor(board.ChimeiCtl()->strip().properties().ForeColor).rgb();
    const QRgb back = toQColor(board.ChimeiCtl()->strip().properties().BackColor).rgb();
    options.size = QSize(1920, 951);
    connectClient();
    const QImage picture = received.front().image.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), options.size);
    const QRect strip = BoardScene::stripPixels(QRectF(picture.rect())).intersected(picture.rect());
    ASSERT_GT(strip.width(), 432 * 3);
    qint64 dots = 0, blended = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            dots += pixel == dot;
            blended += pixel != dot && pixel != back;
        }
    EXPECT_GT(dots, 400 * 9);
    EXPECT_EQ(blended, 0);
    // The board of a whole scale stretched to the size blends them.
    const QImage stretched = boardSnapshot(board.scene(), 3, Background::Face, QColor())
                                 .scaled(options.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB32);
    qint64 stretchedBlended = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            stretchedBlended += stretched.pixel(x, y) != dot && stretched.pixel(x, y) != back;
    EXPECT_GT(stretchedBlended, 1000) << "the check would not tell a stretched picture";
}

// A step sends the whole board; a scrolling name sends the strip alone, and
// the parts drawn over the first picture give the board as it stands.
TEST_F(BoardStreamTest, SendsOnlyWhatChanged)
{
    // A whole scale, and the fractional one of a full-HD page.
    int fare = 300;
    for (const QSize size : {QSize(1228, 608), QSize(1920, 951)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        options.size = size;
        board.ChimeiCtl()->SetChimei(kScrollingName);
        received.clear();
        connectClient();
        QImage picture = received.front().image.convertToFormat(QImage::Format_RGB32);
        const QRect strip = BoardScene::stripPixels(QRectF(QPointF(0, 0), QSizeF(size)));

        board.Degit(6)->setValue(fare += 10);
        nextFrame();
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(received.back().kind, 1);
        EXPECT_EQ(received.back().rect, picture.rect());
        applyPart(picture, received.back());

        for (int frame = 0; frame < 10; ++frame)
            nextFrame();
        ASSERT_EQ(received.size(), 12u) << "a part every frame while the name scrolls";
        for (std::size_t i = 2; i < received.size(); ++i) {
            EXPECT_EQ(received[i].kind, 2) << i;
            EXPECT_EQ(received[i].rect, strip) << i;
            applyPart(picture, received[i]);
        }
        EXPECT_EQ(picture, fresh());

        // A short name stands still: nothing more goes out.
        board.ChimeiCtl()->SetChimei(QStringLiteral("森林公園"));
        nextFrame();
        ASSERT_EQ(received.size(), 13u);
        applyPart(picture, received.back());
        const qint64 painted = stream->framesPainted();
        for (int frame = 0; frame < 5; ++frame)
            nextFrame();
        EXPECT_EQ(received.size(), 13u);
        EXPECT_EQ(stream->framesPainted(), painted) << "nothing moved: nothing painted";
        EXPECT_EQ(picture, fresh());
        client.close();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !stream; }, kPatience));
    }
}

// Pages of one size and outside share one stream: each frame is painted
// and encoded once and the same bytes go to all. A page that comes later
// gets the board as the others hold it without a paint of its own; another
// size is a stream of its own.
TEST_F(BoardStreamTest, PagesOfOneLookShareEachFrame)
{
    options.size = QSize(1228, 608);
    board.ChimeiCtl()->SetChimei(kScrollingName);
    connectClient();
    std::vector<QByteArray> second;
    QWebSocket other;
    QObject::connect(&other, &QWebSocket::binaryMessageReceived, [&](const QByteArray &m) { second.push_back(m); });
    std::vector<QByteArray> first;
    QObject::connect(&client, &QWebSocket::binaryMessageReceived, [&](const QByteArray &m) { first.push_back(m); });
    ASSERT_TRUE(stream);
    const qint64 painted = stream->framesPainted();
    other.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/board").arg(server.serverPort())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.empty(); }, kPatience));
    EXPECT_EQ(stream->framesPainted(), painted);
    EXPECT_EQ(stream->clientCount(), 2);
    QImage picture = decodeMessage(second.front()).image.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(decodeMessage(second.front()).kind, 1);

    board.Degit(6)->setValue(310);
    for (int frame = 0; frame < 4; ++frame) {
        const qint64 before = stream->framesPainted();
        const std::size_t firstBefore = first.size(), secondBefore = second.size();
        time.advance(kFrame);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !stream->painting() && first.size() == firstBefore + 1 && second.size() == secondBefore + 1; },
            kPatience))
            << frame;
        EXPECT_EQ(stream->framesPainted(), before + 1) << frame;
        EXPECT_EQ(first.back(), second.back()) << frame;
        applyPart(picture, decodeMessage(second.back()));
    }
    EXPECT_EQ(picture, fresh());

    // Another size: another stream, the first untouched.
    std::vector<QByteArray> third;
    options.size = QSize(614, 304);
    QWebSocket small;
    QObject::connect(&small, &QWebSocket::binaryMessageReceived, [&](const QByteArray &m) { third.push_back(m); });
    small.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/board").arg(server.serverPort())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !third.empty(); }, kPatience));
    EXPECT_EQ(renderer.streamCount(), 2);
    EXPECT_EQ(decodeMessage(third.front()).rect, QRect(0, 0, 614, 304));
}

TEST_F(BoardStreamTest, NoFramesOnceTheSocketIsGone)
{
    const std::size_t before = time.pendingCount();
    board.ChimeiCtl()->SetChimei(kScrollingName);
    connectClient();
    EXPECT_GT(time.pendingCount(), before);
    client.close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !stream; }, kPatience)) << "the stream goes with its socket";
    EXPECT_EQ(time.pendingCount(), before) << "no frame timer is left";
    time.advance(1s);
}

// A page that reads nothing is left out of frames rather than queued for,
// while another page gets every one; once it reads again it gets the whole
// board and then every change, and its picture is the board's.
TEST_F(BoardStreamTest, LeavesFramesOutForABusyPage)
{
    options.size = QSize(614 * 8, 304 * 8);
    board.setPicture(builtInPanelPicture()); // large frames: the system's buffers fill soon
    int fare = 100;
    bool changing = true;
    sceneOf = [&] {
        if (changing)
            board.Degit(7)->setValue(fare += 10); // a whole board every frame
        return board.scene();
    };
    connectClient();
    SlowPage slow(server.serverPort());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return stream && stream->clientCount() == 2 && !stream->painting(); }, kPatience));
    for (int frame = 0; frame < 200 && stream->framesSkipped() == 0; ++frame) {
        const std::size_t before = received.size();
        time.advance(kFrame);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !stream->painting() && received.size() > before; }, kPatience))
            << frame;
    }
    ASSERT_GT(stream->framesSkipped(), 0) << "the busy page was never left out";
    const std::size_t before = received.size();
    time.advance(kFrame);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stream->painting() && received.size() > before; }, kPatience))
        << "the other page still gets its frames";

    changing = false;
    QImage picture;
    const QImage want = fresh();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QByteArray &bytes : slow.read()) {
                const StreamMessage m = decodeMessage(bytes);
                if (m.kind == 1)
                    picture = m.image.convertToFormat(QImage::Format_RGB32);
                else if (!picture.isNull())
                    applyPart(picture, m);
            }
            if (!stream->painting())
                time.advance(kFrame);
            return picture == want;
        },
        60000));
}

} // namespace
} // namespace mirtos
