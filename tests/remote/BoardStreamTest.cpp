#include "remote/BoardStream.h"

#include "base/Clock.h"
#include "board/BoardSnapshot.h"
#include "board/ui/Form1.h"

#include <QPointer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;
using Background = BoardScene::Background;

const QString kScrollingName = QStringLiteral("県立ミルトス記念公園・美術館前");
constexpr Clock::Duration kFrame = Clock::Duration(1'000'000'000 / 30);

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

// A board on a loopback WebSocket server; each connection gets a stream.
class BoardStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        board.ResetAllCells();
        board.Degit(5)->setValue(230);
        board.ChimeiCtl()->setScrollStartWait(0);
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket *socket = server.nextPendingConnection())
                stream = new BoardStream(socket, sceneOf, options, &owner);
        });
        QObject::connect(&client, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray &bytes) { received.push_back(decodeMessage(bytes)); });
    }
    void connectClient()
    {
        client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/board").arg(server.serverPort())));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !received.empty(); }, 5000));
    }
    // Waits for every message the stream has sent.
    void receiveAll()
    {
        ASSERT_TRUE(stream);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return stream && static_cast<qint64>(received.size()) == stream->framesSent(); }, 5000));
    }
    QImage fresh() const { return boardSnapshot(board.scene(), options.scale, options.background, options.chroma); }

    ManualClock time;
    ScopedClock useTime{time};
    Form1 board;
    std::function<BoardScene()> sceneOf = [this] { return board.scene(); };
    BoardStream::Options options;
    QObject owner;
    QWebSocketServer server{QStringLiteral("test"), QWebSocketServer::NonSecureMode};
    QPointer<BoardStream> stream;
    QWebSocket client;
    std::vector<StreamMessage> received;
};

TEST_F(BoardStreamTest, FirstMessageIsTheWholeBoardAtItsScale)
{
    const struct {
        int scale;
        Background background;
    } cases[] = {{1, Background::Face}, {2, Background::Chroma}, {3, Background::Transparent}};
    for (const auto &c : cases) {
        options.scale = c.scale;
        options.background = c.background;
        options.chroma = QColor(0, 0, 255);
        received.clear();
        connectClient();
        ASSERT_EQ(received.size(), 1u) << c.scale;
        const StreamMessage &m = received.front();
        EXPECT_EQ(m.kind, 1) << c.scale;
        EXPECT_EQ(m.rect, QRect(0, 0, 614 * c.scale, 304 * c.scale)) << c.scale;
        const QImage want = fresh();
        EXPECT_EQ(m.image.convertToFormat(want.format()), want) << c.scale;
        client.close();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !stream; }, 5000)) << c.scale;
    }
}

// A step sends the whole board; a scrolling name sends the strip alone, and
// the parts drawn over the first picture give the board as it stands.
TEST_F(BoardStreamTest, SendsOnlyWhatChanged)
{
    options.scale = 2;
    board.ChimeiCtl()->SetChimei(kScrollingName);
    connectClient();
    QImage picture = received.front().image.convertToFormat(QImage::Format_RGB32);
    const QRect strip = BoardScene::stripPixels(QRectF(0, 0, 614 * 2, 304 * 2));

    board.Degit(6)->setValue(310);
    time.advance(kFrame);
    receiveAll();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received.back().kind, 1);
    EXPECT_EQ(received.back().rect, picture.rect());
    applyPart(picture, received.back());

    for (int frame = 0; frame < 10; ++frame)
        time.advance(kFrame);
    receiveAll();
    ASSERT_EQ(received.size(), 12u) << "a part every frame while the name scrolls";
    for (std::size_t i = 2; i < received.size(); ++i) {
        EXPECT_EQ(received[i].kind, 2) << i;
        EXPECT_EQ(received[i].rect, strip) << i;
        applyPart(picture, received[i]);
    }
    EXPECT_EQ(picture, fresh());

    // A short name stands still: nothing more goes out.
    board.ChimeiCtl()->SetChimei(QStringLiteral("森林公園"));
    time.advance(kFrame);
    receiveAll();
    ASSERT_EQ(received.size(), 13u);
    applyPart(picture, received.back());
    for (int frame = 0; frame < 5; ++frame)
        time.advance(kFrame);
    receiveAll();
    EXPECT_EQ(received.size(), 13u);
    EXPECT_EQ(picture, fresh());
}

TEST_F(BoardStreamTest, NoFramesOnceTheSocketIsGone)
{
    const std::size_t before = time.pendingCount();
    board.ChimeiCtl()->SetChimei(kScrollingName);
    connectClient();
    EXPECT_GT(time.pendingCount(), before);
    client.close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !stream; }, 5000)) << "the stream goes with its socket";
    EXPECT_EQ(time.pendingCount(), before) << "no frame timer is left";
    time.advance(1s);
}

// While the socket has much unsent, frames are left out rather than queued;
// the next frame sent brings the page up to date.
TEST_F(BoardStreamTest, LeavesFramesOutWhileTheSocketIsBusy)
{
    options.scale = 8;
    int fare = 100;
    sceneOf = [this, &fare] {
        board.Degit(7)->setValue(fare += 10); // a whole board every frame
        return board.scene();
    };
    connectClient();
    ASSERT_TRUE(stream);
    QImage picture = received.front().image.convertToFormat(QImage::Format_RGB32);
    time.advance(1s); // thirty frames before the socket can write any
    EXPECT_GT(stream->framesSkipped(), 20);
    EXPECT_LT(stream->framesSent(), 10);
    receiveAll();
    for (std::size_t i = 1; i < received.size(); ++i)
        applyPart(picture, received[i]);
    EXPECT_EQ(picture, fresh());
}

} // namespace
} // namespace mirtos
