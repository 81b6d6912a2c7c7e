#include "remote/RemoteServer.h"

#include "../TestSupport.h"
#include "base/Clock.h"
#include "base/DescriptorLimit.h"
#include "board/BoardGeometry.h"
#include "board/BoardSnapshot.h"
#include "remote/BoardRenderer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWaitCondition>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done`, for at most a generous real-time bound:
// a reply that never comes fails the test instead of hanging it.
bool serveUntil(const std::function<bool()> &done)
{
    // Real time, not the tests' ManualClock, which stands still during a wait and would let it run
    // on for ever.
    QDeadlineTimer deadline(20000);
    // `done` is asked before any event is handled, so a condition that already holds returns at
    // once. It is called again on each pass, which lets callers read their socket in it and gather
    // the bytes as they come.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // At most 20 ms of events per pass, so that a steady stream of them cannot keep the
        // deadline from being looked at.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class FakeHost final : public RemoteHost {
public:
    RemoteState state() const override { return current; }
    CommandModel::Answer give(const RemoteCommand &command) override
    {
        ran.push_back(command);
        return {refusal.isEmpty(), refusal, busy};
    }
    BoardScene scene() const override { return board; }

    RemoteState current;
    BoardScene board;
    QString refusal;   // the rule's reason; empty while it takes commands
    bool busy = false; // the refusal is a full queue
    std::vector<RemoteCommand> ran;
};

// A finished QNetworkReply copied into plain values, which outlive the reply object. A status of 0
// means that no HTTP answer came.
struct HttpReply {
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// A response read off a raw connection.
struct RawReply {
    // parseRaw sets this last, so a value other than 0 means that the headers and the body are
    // complete.
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Parses one whole response at the start of `bytes`; status 0 while incomplete.
RawReply parseRaw(const QByteArray &bytes)
{
    RawReply reply;
    // The blank line ends the headers; until it has come, the length of the body cannot be known.
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return reply;
    // Splitting at the line feed leaves a carriage return on the lines; trimmed() takes it off
    // below.
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        // Cut at the first colon, so a value with colons of its own stays whole.
        reply.headers.emplace_back(lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed());
        if (reply.headers.back().first.compare("content-length", Qt::CaseInsensitive) == 0)
            length = reply.headers.back().second.toLongLong();
    }
    // With headers that end at byte 100 and a length of 17, the reply is whole at 100 + 4 + 17 =
    // 121 bytes. Without a Content-Length the length stays 0, and the reply counts as whole once
    // its headers are there.
    if (bytes.size() < end + 4 + length)
        return reply;
    reply.body = bytes.mid(end + 4, length);
    // "HTTP/1.1 200 OK" gives 200. Where there is no second word, value() yields an empty array,
    // which turns into 0.
    reply.status = lines[0].split(' ').value(1).toInt();
    return reply;
}

// A code of the right form that is not `code`.
QByteArray otherCode(const QByteArray &code, int n = 0)
{
    QByteArray other = QByteArray::number(n).rightJustified(RemoteServer::kCodeDigits, '0');
    return other == code ? QByteArray::number(n + 1).rightJustified(RemoteServer::kCodeDigits, '0') : other;
}

class RemoteServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.current.route = QStringLiteral("57");
        host.current.section = 1;
        host.current.row = 1;
        host.current.rowCount = 5;
        host.current.stopName = QStringLiteral("駅前");
    }

    void start(bool lan = false, const QByteArray &token = {})
    {
        QString error;
        ASSERT_TRUE(server.start(RemoteServerOptions{0, lan, token}, &error)) << error.toStdString();
        ASSERT_NE(server.port(), 0);
    }

    QUrl url(const QString &path) const
    {
        // The path follows the port directly, so it has to start with a slash. It may carry a
        // query.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(path));
    }

    HttpReply send(const QByteArray &verb, const QString &path, const QByteArray &body = {},
                   const QByteArray &type = "application/json")
    {
        QNetworkRequest request(url(path));
        // Redirects are handed back, not followed, so a test sees the status the server itself
        // sent.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!type.isEmpty() && !body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, type);
        QNetworkReply *reply = network.sendCustomRequest(request, verb, body);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(serveUntil([&] { return reply->isFinished(); })) << path.toStdString();
        HttpReply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = reply->readAll();
        r.headers = reply->rawHeaderPairs();
        // Left to the event loop; the status, body and headers have been copied by now.
        reply->deleteLater();
        return r;
    }
    HttpReply get(const QString &path) { return send("GET", path); }
    HttpReply command(const QByteArray &body) { return send("POST", QStringLiteral("/api/command"), body); }

    // One request on a connection of its own from `from` (this machine's
    // loopback when null). With `closed`, waits for the server to close the
    // connection too and tells whether it did.
    RawReply exchange(const QByteArray &request, const QHostAddress &from = {}, bool *closed = nullptr)
    {
        QTcpSocket socket;
        if (!from.isNull()) {
            EXPECT_TRUE(socket.bind(from));
        }
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        socket.write(request);
        QByteArray got;
        RawReply reply;
        const bool done = serveUntil([&] {
            got += socket.readAll();
            reply = parseRaw(got);
            return reply.status != 0 || socket.state() == QAbstractSocket::UnconnectedState;
        });
        EXPECT_TRUE(done);
        if (closed)
            *closed = serveUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
        return reply;
    }
    // One request from another address of this machine: 127.0.0.2 is no
    // loopback peer to the server, as a phone on the LAN is not.
    RawReply fromOther(const QByteArray &request)
    {
        return exchange(request, QHostAddress(QStringLiteral("127.0.0.2")));
    }
    RawReply getFromOther(const QByteArray &path, const QByteArray &headers = {})
    {
        return fromOther("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
    }
    RawReply postFromOther(const QByteArray &path, const QByteArray &body, const QByteArray &headers = {})
    {
        return fromOther("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                         headers + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    // The order of these members matters. The clock is in place before the server is built, and
    // destruction runs in reverse, so the server goes before the host it was given and before the
    // clock.
    ManualClock manual;
    ScopedClock scoped{manual};
    FakeHost host;
    RemoteServer server{host};
    QNetworkAccessManager network;
};

TEST_F(RemoteServerTest, StateIsTheHostsAsJson)
{
    start();
    host.current.fares[4] = QStringLiteral("230");
    host.current.commands[static_cast<std::size_t>(CommandId::StepForward)].enabled = true;
    const HttpReply reply = get(QStringLiteral("/api/state"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Type"), "application/json");
    EXPECT_EQ(reply.header("Cache-Control"), "no-store");
    EXPECT_EQ(reply.json(), toJson(host.current));
    EXPECT_EQ(reply.json().value(QStringLiteral("stopName")).toString(), QStringLiteral("駅前"));
    EXPECT_EQ(reply.json().value(QStringLiteral("fares")).toArray().at(4), QJsonValue(QStringLiteral("230")));
}

TEST_F(RemoteServerTest, CommandsAreRunOrRefusedWithTheirStatus)
{
    start();
    HttpReply reply = command(R"({"command":"route","route":"57","section":2})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json(), (QJsonObject{{QStringLiteral("queued"), true}}));
    ASSERT_EQ(host.ran.size(), 1u);
    EXPECT_EQ(host.ran[0].id, CommandId::RouteSet);
    EXPECT_EQ(host.ran[0].args.route, QStringLiteral("57"));
    EXPECT_EQ(host.ran[0].args.section, QStringLiteral("2"));

    // A body the parser refuses: 400 with its message, nothing run.
    reply = command(R"({"command":"step","direction":"up"})");
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.json(), (QJsonObject{{QStringLiteral("queued"), false},
                                         {QStringLiteral("error"),
                                          QStringLiteral("「direction」は \"forward\" か \"back\" にしてください")}}));
    reply = command("not json");
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(),
              QStringLiteral("コマンドを JSON として読めません（2 バイト目）"));
    EXPECT_EQ(host.ran.size(), 1u);

    // The rule does not take it now: 409 with the rule's reason.
    host.refusal = QStringLiteral("表示消去中です");
    reply = command(R"({"command":"step","direction":"forward"})");
    EXPECT_EQ(reply.status, 409);
    EXPECT_EQ(reply.json(),
              (QJsonObject{{QStringLiteral("queued"), false},
                           {QStringLiteral("error"), QStringLiteral("この操作は今は使えません（表示消去中です）")},
                           {QStringLiteral("reason"), QStringLiteral("表示消去中です")}}));
    EXPECT_EQ(host.ran.size(), 2u);

    // A full queue is a load to back off from: 429 with the reason.
    host.busy = true;
    host.refusal = QStringLiteral("待っている操作が多すぎます。少し待ってからもう一度どうぞ");
    reply = command(R"({"command":"step","direction":"forward"})");
    EXPECT_EQ(reply.status, 429);
    EXPECT_EQ(reply.json().value(QStringLiteral("reason")).toString(), host.refusal);
    host.busy = false;
    host.refusal = QStringLiteral("表示消去中です");
    EXPECT_EQ(host.ran.size(), 3u);

    // Over the command's cap, well inside the request's.
    reply = command(R"({"command":"blank"})" + QByteArray(kMaxCommandBytes, ' '));
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(),
              QStringLiteral("コマンドが大きすぎます（4096 バイトまで）"));

    // A page of another site is refused by its Origin; the server's own pages are not.
    const auto withOrigin = [&](const QByteArray &origin) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        const QByteArray body = R"({"command":"blank"})";
        socket.write("POST /api/command HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.port()) +
                     "\r\nOrigin: " + origin + "\r\nContent-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray got;
        RawReply raw;
        EXPECT_TRUE(serveUntil([&] {
            got += socket.readAll();
            raw = parseRaw(got);
            return raw.status != 0;
        }));
        return raw;
    };
    host.refusal.clear();
    const RawReply foreign = withOrigin("http://evil.example");
    EXPECT_EQ(foreign.status, 403);
    EXPECT_EQ(foreign.json().value(QStringLiteral("error")).toString(), QStringLiteral("ほかのページからは使えません"));
    EXPECT_EQ(host.ran.size(), 3u);
    EXPECT_EQ(withOrigin("http://127.0.0.1:" + QByteArray::number(server.port())).status, 200);
    EXPECT_EQ(host.ran.size(), 4u);
    host.refusal = QStringLiteral("表示消去中です");

    // Not JSON by its type: a form of another site cannot send a command.
    reply = send("POST", QStringLiteral("/api/command"), R"({"command":"blank"})", "text/plain");
    EXPECT_EQ(reply.status, 415);
    EXPECT_EQ(host.ran.size(), 4u);
}

// A known path with the wrong method gives 405 and names the right one in Allow; an unknown path
// gives 404 without Allow. `/api` and `/board/` show that neither the beginning of a route nor one
// with a slash added is taken for it.
TEST_F(RemoteServerTest, OnlyItsRoutesAndMethodsAreServed)
{
    start();
    struct Case {
        QByteArray verb;
        QString path;
        int status;
        QByteArray allow;
    };
    const std::vector<Case> cases = {
        {"GET", QStringLiteral("/api/command"), 405, "POST"},
        {"PUT", QStringLiteral("/api/command"), 405, "POST"},
        {"POST", QStringLiteral("/api/state"), 405, "GET"},
        {"DELETE", QStringLiteral("/"), 405, "GET"},
        {"POST", QStringLiteral("/board.png"), 405, "GET"},
        {"GET", QStringLiteral("/index.html"), 404, {}},
        {"GET", QStringLiteral("/../CMakeLists.txt"), 404, {}},
        {"GET", QStringLiteral("/api"), 404, {}},
        {"GET", QStringLiteral("/board/"), 404, {}},
    };
    for (const Case &c : cases) {
        const HttpReply reply = send(c.verb, c.path, c.verb == "GET" ? QByteArray() : QByteArray("{}"));
        EXPECT_EQ(reply.status, c.status) << c.verb.constData() << " " << c.path.toStdString();
        EXPECT_EQ(reply.header("Allow"), c.allow) << c.path.toStdString();
        EXPECT_EQ(reply.header("Content-Type"), "application/json") << c.path.toStdString();
    }
    EXPECT_TRUE(host.ran.empty());
}

TEST_F(RemoteServerTest, PagesAreBuiltIn)
{
    start();
    for (const QString &path : {QStringLiteral("/"), QStringLiteral("/board")}) {
        const HttpReply reply = get(path);
        EXPECT_EQ(reply.status, 200) << path.toStdString();
        EXPECT_EQ(reply.header("Content-Type"), "text/html; charset=utf-8");
        EXPECT_TRUE(reply.body.toLower().startsWith("<!doctype html>")) << path.toStdString();
    }
    // Two routes that gave out the same page would pass the loop above.
    EXPECT_NE(get(QStringLiteral("/")).body, get(QStringLiteral("/board")).body);
}

TEST_F(RemoteServerTest, BoardPngIsTheScenePaintedAtItsSize)
{
    const QRect cell = board::cellRect(12);
    BoardScene &scene = host.board;
    scene.cells[11].rect = cell;
    scene.cells[11].fill = RGB(200, 30, 40);
    scene.cells[11].shown.setBackColor(RGB(200, 30, 40));
    scene.chroma = QColor(0, 0, 255);
    start();

    const HttpReply reply = get(QStringLiteral("/board.png?scale=2"));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Type"), "image/png");
    const QImage png = QImage::fromData(reply.body, "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), QSize(614 * 2, 304 * 2));
    QImage direct(png.size(), QImage::Format_RGB32);
    direct.fill(Qt::black);
    {
        QPainter p(&direct);
        scene.paint(p, QRectF(direct.rect()));
    }
    EXPECT_EQ(png, direct);
    EXPECT_EQ(QColor(png.pixel(cell.center() * 2)), QColor(200, 30, 40));

    // Transparent keeps alpha outside the outline; chroma paints it in the scene's colour.
    const QImage clear = QImage::fromData(get(QStringLiteral("/board.png?background=transparent")).body, "PNG");
    ASSERT_EQ(clear.size(), QSize(614, 304));
    EXPECT_EQ(qAlpha(clear.pixel(0, 0)), 0);
    EXPECT_EQ(QColor(clear.pixel(cell.center())), QColor(200, 30, 40));
    const QImage chroma = QImage::fromData(get(QStringLiteral("/board.png?background=chroma&scale=1")).body, "PNG");
    EXPECT_EQ(QColor(chroma.pixel(0, 0)), QColor(0, 0, 255));

    // A size in pixels, fractional scales too, drawn anew at that size.
    const QImage hd = QImage::fromData(get(QStringLiteral("/board.png?width=1920&height=951")).body, "PNG");
    ASSERT_EQ(hd.size(), QSize(1920, 951));
    EXPECT_EQ(hd.convertToFormat(QImage::Format_RGB32),
              boardSnapshot(scene, QSize(1920, 951), BoardScene::Background::Face, QColor()));
    EXPECT_EQ(QImage::fromData(get(QStringLiteral("/board.png?width=1000")).body, "PNG").size(), QSize(1000, 495));

    const struct {
        QString query;
        QString error;
    } bad[] = {
        {QStringLiteral("scale=0"), QStringLiteral("「scale」は 1〜8 の整数にしてください")},
        {QStringLiteral("scale=9"), QStringLiteral("「scale」は 1〜8 の整数にしてください")},
        {QStringLiteral("scale=two"), QStringLiteral("「scale」は 1〜8 の整数にしてください")},
        {QStringLiteral("width=613"), QStringLiteral("「width」は 614〜4912 の整数にしてください")},
        {QStringLiteral("width=1920&height=960"),
         QStringLiteral("「width」と「height」は表示器の縦横比 614:304 に合わせてください")},
        {QStringLiteral("scale=2&width=1228"), QStringLiteral("「scale」と「width」「height」は一緒に使えません")},
        {QStringLiteral("background=pink"),
         QStringLiteral("「background」は face、chroma、transparent のどれかにしてください")},
    };
    for (const auto &c : bad) {
        const HttpReply r = get(QStringLiteral("/board.png?") + c.query);
        EXPECT_EQ(r.status, 400) << c.query.toStdString();
        EXPECT_EQ(r.json().value(QStringLiteral("error")).toString(), c.error) << c.query.toStdString();
    }
}

// A page of another site is refused whatever it asks for, told by its
// Origin, its Referer or what the browser says of it (Sec-Fetch-Site, which
// a page cannot withhold as it can its Referer). The server's own pages and
// requests without them (curl, OBS, an address typed in) are served.
TEST_F(RemoteServerTest, PagesOfOtherSitesAreRefused)
{
    start();
    const QByteArray port = QByteArray::number(server.port());
    const QByteArray own = "http://127.0.0.1:" + port;
    const struct {
        QByteArray header;
        bool refused;
    } headers[] = {
        {{}, false},
        {"Origin: " + own, false},
        {"Referer: " + own + "/board?background=chroma", false},
        {"Origin: HTTP://127.0.0.1:" + port, false},
        {"Sec-Fetch-Site: same-origin", false},
        {"Sec-Fetch-Site: none", false},
        {"Origin: http://evil.example", true},
        {"Origin: null", true},
        {"Origin: https://127.0.0.1:" + port, true},
        {"Referer: http://evil.example/page.html", true},
        {"Referer: http://127.0.0.1:" + QByteArray::number(server.port() + 1) + "/", true},
        {"Referer: http://localhost:" + port + "/", true},
        {"Sec-Fetch-Site: cross-site", true},
        {"Sec-Fetch-Site: same-site", true},
    };
    const auto request = [&](const QByteArray &text) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        socket.write(text);
        QByteArray got;
        serveUntil([&] {
            got += socket.readAll();
            const qsizetype end = got.indexOf("\r\n\r\n");
            if (got.startsWith("HTTP/1.1 101")) // and the first frame
                return end >= 0 && got.size() >= end + 4 + 4;
            return socket.state() == QAbstractSocket::UnconnectedState || parseRaw(got).status != 0;
        });
        return got;
    };
    for (const auto &h : headers) {
        const QByteArray extra = h.header.isEmpty() ? QByteArray() : h.header + "\r\n";
        for (const QByteArray path : {"/", "/board", "/board.png?scale=2", "/api/state"}) {
            const RawReply reply =
                parseRaw(request("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n" + extra + "\r\n"));
            EXPECT_EQ(reply.status, h.refused ? 403 : 200) << path.constData() << " " << h.header.constData();
            if (h.refused) {
                EXPECT_TRUE(QString::fromUtf8(reply.body).contains(QStringLiteral("ほかのページからは使えません")))
                    << path.constData() << " " << h.header.constData();
            }
        }
        // A WebSocket is taken or closed with a policy violation.
        for (const QByteArray path : {"/ws", "/ws/board"}) {
            const QByteArray got =
                request("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
                        extra + "\r\n");
            const QByteArray frame = got.mid(got.indexOf("\r\n\r\n") + 4);
            ASSERT_GE(frame.size(), 4) << path.constData() << " " << h.header.constData();
            const auto first = static_cast<unsigned char>(frame[0]);
            if (h.refused) {
                EXPECT_EQ(first, 0x88) << path.constData() << " " << h.header.constData();
                EXPECT_EQ(static_cast<unsigned char>(frame[2]) << 8 | static_cast<unsigned char>(frame[3]), 1008);
            } else {
                EXPECT_EQ(first, path == "/ws" ? 0x81 : 0x82) << path.constData() << " " << h.header.constData();
            }
        }
    }
}

// Holds each paint on the worker until opened, counting them; opened when
// it goes, so a failed test never leaves the server waiting.
class PaintGate {
public:
    ~PaintGate() { open(); }
    void pass()
    {
        QMutexLocker lock(&mutex_);
        ++paints_;
        ++held_;
        while (!open_)
            opened_.wait(&mutex_);
        --held_;
    }
    void open()
    {
        QMutexLocker lock(&mutex_);
        open_ = true;
        opened_.wakeAll();
    }
    int paints() const
    {
        QMutexLocker lock(&mutex_);
        return paints_;
    }
    int held() const
    {
        QMutexLocker lock(&mutex_);
        return held_;
    }
    void close()
    {
        QMutexLocker lock(&mutex_);
        open_ = false;
    }

private:
    mutable QMutex mutex_;
    QWaitCondition opened_;
    bool open_ = false;
    int paints_ = 0;
    int held_ = 0;
};

// While a large board is painted the interface thread goes on: a timer
// fires and the state is answered. Requests for the same size and outside
// wait for that one paint and get its bytes; another size is a paint of
// its own; a request after the paint sees the board as it is then.
TEST_F(RemoteServerTest, BoardPngIsPaintedOnAWorkerOnceForEachSize)
{
    const QRect cell = board::cellRect(12);
    host.board.cells[11].rect = cell;
    host.board.cells[11].fill = RGB(200, 30, 40);
    host.board.cells[11].shown.setBackColor(RGB(200, 30, 40));
    start();
    PaintGate gate;
    server.renderer().onPaint = [&gate](const BoardStream::Options &) { gate.pass(); };
    const auto ask = [&](const QString &path) { return network.get(QNetworkRequest(url(path))); };

    QNetworkReply *first = ask(QStringLiteral("/board.png?scale=8"));
    ASSERT_TRUE(serveUntil([&] { return gate.held() == 1; }));
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    ASSERT_TRUE(serveUntil([&] { return fired; })) << "the interface thread waits for the paint";
    EXPECT_EQ(get(QStringLiteral("/api/state")).status, 200);
    QNetworkReply *second = ask(QStringLiteral("/board.png?scale=8"));
    QNetworkReply *smaller = ask(QStringLiteral("/board.png?scale=2"));
    ASSERT_TRUE(serveUntil([&] { return server.renderer().pngsWaiting() == 3; }));
    EXPECT_FALSE(first->isFinished());
    EXPECT_FALSE(second->isFinished());

    gate.open();
    ASSERT_TRUE(serveUntil([&] { return first->isFinished() && second->isFinished() && smaller->isFinished(); }));
    EXPECT_EQ(gate.paints(), 2) << "one paint for each size";
    const QByteArray one = first->readAll();
    EXPECT_EQ(second->readAll(), one);
    const QImage big = QImage::fromData(one, "PNG");
    EXPECT_EQ(big.size(), QSize(614 * 8, 304 * 8));
    EXPECT_EQ(QColor(big.pixel(cell.center() * 8)), QColor(200, 30, 40));
    EXPECT_EQ(QImage::fromData(smaller->readAll(), "PNG").size(), QSize(614 * 2, 304 * 2));

    host.board.cells[11].fill = RGB(10, 20, 200);
    host.board.cells[11].shown.setBackColor(RGB(10, 20, 200));
    const QImage later = QImage::fromData(get(QStringLiteral("/board.png?scale=8")).body, "PNG");
    EXPECT_EQ(gate.paints(), 3);
    EXPECT_EQ(QColor(later.pixel(cell.center() * 8)), QColor(10, 20, 200));
    for (QNetworkReply *reply : {first, second, smaller})
        reply->deleteLater();
}

// Sizes are many, so the paints waiting for /board.png are capped: past
// the cap a new size is refused (503) at once, while a size already
// waiting still joins its paint.
TEST_F(RemoteServerTest, BoardPngPaintsWaitingAreCapped)
{
    start();
    PaintGate gate;
    server.renderer().onPaint = [&gate](const BoardStream::Options &) { gate.pass(); };
    std::vector<std::unique_ptr<QTcpSocket>> waiting;
    const auto ask = [&](int width) {
        waiting.push_back(std::make_unique<QTcpSocket>());
        waiting.back()->connectToHost(QHostAddress::LocalHost, server.port());
        waiting.back()->write("GET /board.png?width=" + QByteArray::number(width) +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    };
    for (int i = 0; i < BoardRenderer::kMaxPngPaints; ++i)
        ask(614 + i);
    ASSERT_TRUE(serveUntil([&] { return server.renderer().pngsWaiting() == BoardRenderer::kMaxPngPaints; }));

    const RawReply refused = exchange("GET /board.png?width=2000 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.json().value(QStringLiteral("error")).toString(),
              QStringLiteral("表示器の画像を描く要求が多すぎます。少し待ってください"));
    ask(614);
    ASSERT_TRUE(serveUntil([&] { return server.renderer().pngsWaiting() == BoardRenderer::kMaxPngPaints + 1; }));

    gate.open();
    std::vector<QByteArray> got(waiting.size());
    ASSERT_TRUE(serveUntil([&] {
        bool all = true;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            got[i] += waiting[i]->readAll();
            all = all && parseRaw(got[i]).status == 200;
        }
        return all;
    }));
    EXPECT_EQ(gate.paints(), BoardRenderer::kMaxPngPaints);
    EXPECT_EQ(QImage::fromData(parseRaw(got.back()).body, "PNG").size(), QSize(614, 304));
}

// Pages of the same board stream get the same frames, painted and encoded
// once for each change whatever the number of pages.
TEST_F(RemoteServerTest, BoardStreamPagesShareOnePaintForEachChange)
{
    const QRect cell = board::cellRect(12);
    host.board.cells[11].rect = cell;
    host.board.cells[11].fill = RGB(200, 30, 40);
    host.board.cells[11].shown.setBackColor(RGB(200, 30, 40));
    start();
    PaintGate gate;
    gate.open();
    server.renderer().onPaint = [&gate](const BoardStream::Options &) { gate.pass(); };
    constexpr int kPages = 4;
    std::vector<std::unique_ptr<QWebSocket>> pages;
    std::vector<std::vector<QByteArray>> got(kPages);
    for (int i = 0; i < kPages; ++i) {
        pages.push_back(std::make_unique<QWebSocket>());
        QObject::connect(pages.back().get(), &QWebSocket::binaryMessageReceived,
                         [&got, i](const QByteArray &m) { got[static_cast<std::size_t>(i)].push_back(m); });
        pages.back()->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/board?scale=2").arg(server.port())));
        ASSERT_TRUE(serveUntil([&] { return got[static_cast<std::size_t>(i)].size() == 1; })) << i;
    }
    EXPECT_EQ(gate.paints(), 1) << "the pages after the first get the board as it was painted";
    for (const auto &messages : got)
        EXPECT_EQ(messages.front(), got.front().front());

    for (const OleColor colour : {RGB(10, 20, 200), RGB(30, 200, 30)}) {
        const int before = gate.paints();
        host.board.cells[11].fill = colour;
        host.board.cells[11].shown.setBackColor(colour);
        manual.advance(std::chrono::milliseconds(40));
        ASSERT_TRUE(serveUntil([&] {
            return std::all_of(got.begin(), got.end(), [&](const auto &m) { return m.size() == got.front().size(); }) &&
                   got.front().size() == static_cast<std::size_t>(before + 1);
        }));
        EXPECT_EQ(gate.paints(), before + 1);
        for (const auto &messages : got)
            EXPECT_EQ(messages.back(), got.front().back());
        const QImage picture = QImage::fromData(got.front().back().mid(9), "PNG");
        EXPECT_EQ(QColor(picture.pixel(cell.center() * 2)), toQColor(colour));
    }
    // Nothing changed: nothing painted.
    const int painted = gate.paints();
    manual.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(gate.paints(), painted);
}

// The state comes at once, then again after a change, on the server's
// clock; no comparison runs while nobody listens.
TEST_F(RemoteServerTest, WebSocketSendsTheStateAndEachChange)
{
    start();
    // The server's repeated comparison is an entry on the manual clock, so the test can count it:
    // none without a client, one with a client, none again after the close.
    EXPECT_EQ(manual.pendingCount(), 0u);
    QWebSocket client;
    QList<QJsonObject> got;
    QObject::connect(&client, &QWebSocket::textMessageReceived,
                     [&](const QString &text) { got.append(QJsonDocument::fromJson(text.toUtf8()).object()); });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())));
    ASSERT_TRUE(serveUntil([&] { return !got.isEmpty(); }));
    // This first message comes without the clock having moved.
    EXPECT_EQ(got[0], (QJsonObject{{QStringLiteral("type"), QStringLiteral("state")},
                                   {QStringLiteral("state"), toJson(host.current)}}));
    EXPECT_EQ(manual.pendingCount(), 1u);

    // Nothing changed: nothing sent.
    manual.advance(200ms);
    // Both fields change before the clock moves on, so one comparison finds them together and one
    // message carries them.
    host.current.row = 2;
    host.current.stopName = QStringLiteral("市役所");
    manual.advance(50ms);
    ASSERT_TRUE(serveUntil([&] { return got.size() >= 2; }));
    EXPECT_EQ(got.size(), 2);
    // Also covers the quiet stretch: a message sent during those 200 ms would have come first, and
    // this one would hold the old row.
    EXPECT_EQ(got[1].value(QStringLiteral("state")).toObject(), toJson(host.current));

    client.close();
    // The server learns of the close through the event loop, so the end of the comparison has to
    // be waited for.
    ASSERT_TRUE(serveUntil([&] { return manual.pendingCount() == 0; }));
}

TEST_F(RemoteServerTest, OnlyAddressesAndLocalhostAreTakenAsTheHost)
{
    // A name other than localhost reached this machine through a DNS
    // answer of someone else's: a page of that site must not read or drive it.
    start();
    const QByteArray port = QByteArray::number(server.port());
    const auto withHost = [&](const QByteArray &hostLine) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        // `hostLine` brings its own line end. Left empty, the request has no Host header at all.
        socket.write("GET /api/state HTTP/1.1\r\n" + hostLine + "\r\n");
        QByteArray got;
        RawReply raw;
        EXPECT_TRUE(serveUntil([&] {
            got += socket.readAll();
            raw = parseRaw(got);
            return raw.status != 0;
        }));
        return raw;
    };
    // An address written out is taken even if it need not be this machine's, since no DNS answer
    // stands behind it. `localhost.evil.example` must not pass for `localhost` by its beginning,
    // and a bracket that is not closed makes no address.
    const std::vector<std::pair<QByteArray, int>> cases = {
        {"Host: 127.0.0.1:" + port + "\r\n", 200},
        {"Host: 127.0.0.1\r\n", 200},
        {"Host: localhost:" + port + "\r\n", 200},
        {"Host: [::1]:" + port + "\r\n", 200},
        {"Host: 192.168.1.20:" + port + "\r\n", 200},
        {"Host: evil.example:" + port + "\r\n", 403},
        {"Host: localhost.evil.example\r\n", 403},
        {"Host: [::1\r\n", 403},
        {"", 403},
    };
    for (const auto &[hostLine, status] : cases) {
        const RawReply reply = withHost(hostLine);
        EXPECT_EQ(reply.status, status) << hostLine.toStdString();
        if (status == 403) {
            EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(),
                      QStringLiteral("このアドレスでは使えません"));
        }
    }
}

// A client that sends no Origin is let in, as programs other than browsers need not send one. A
// given Origin has to match the server's host and port: the same host with the next port is
// refused, and so is the text "null".
TEST_F(RemoteServerTest, WebSocketsOfOtherOriginsAndPathsAreClosed)
{
    start();
    struct Case {
        QString origin;
        QString path;
        bool open;
    };
    const QString own = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    const std::vector<Case> cases = {
        {QString(), QStringLiteral("/ws"), true},
        {own, QStringLiteral("/ws"), true},
        {QStringLiteral("http://evil.example"), QStringLiteral("/ws"), false},
        {QStringLiteral("http://127.0.0.1:%1").arg(server.port() + 1), QStringLiteral("/ws"), false},
        {QStringLiteral("null"), QStringLiteral("/ws"), false},
        {QString(), QStringLiteral("/other"), false},
    };
    for (const Case &c : cases) {
        bool message = false, closed = false; // outlive the client, which may still tell its end
        // QWebSocket sends this string as its Origin header.
        QWebSocket client(c.origin);
        QObject::connect(&client, &QWebSocket::textMessageReceived, [&] { message = true; });
        QObject::connect(&client, &QWebSocket::disconnected, [&] { closed = true; });
        client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(server.port()).arg(c.path)));
        // Whichever comes first decides: a client that is let in gets the state at once, and one
        // that is not is disconnected.
        ASSERT_TRUE(serveUntil([&] { return message || closed; })) << c.origin.toStdString();
        EXPECT_EQ(message, c.open) << c.origin.toStdString() << " " << c.path.toStdString();
        // The close code is checked for the refused origins; for the unknown path the end of the
        // connection is enough.
        if (!c.open && c.path == u"/ws") {
            EXPECT_EQ(client.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated) << c.origin.toStdString();
        }
    }
}

TEST_F(RemoteServerTest, TheBoardStreamSendsTheHostsBoardAtTheAskedSize)
{
    const QRect cell = board::cellRect(12);
    host.board.cells[11].rect = cell;
    host.board.cells[11].fill = RGB(200, 30, 40);
    host.board.cells[11].shown.setBackColor(RGB(200, 30, 40));
    start();
    struct Case {
        QString query;
        QSize size;    // empty: refused
        QString error; // the reason the refusal closes with
    };
    const std::vector<Case> cases = {
        {QString(), {614, 304}, {}},
        {QStringLiteral("?scale=2&background=chroma&chroma=FF00FF"), {1228, 608}, {}},
        {QStringLiteral("?width=1920&height=951"), {1920, 951}, {}},
        {QStringLiteral("?width=1236&height=612&background=transparent"), {1236, 612}, {}},
        {QStringLiteral("?height=2432"), {4912, 2432}, {}},
        {QStringLiteral("?scale=9"), {}, QStringLiteral("「scale」は 1〜8 の整数にしてください")},
        {QStringLiteral("?scale=two"), {}, QStringLiteral("「scale」は 1〜8 の整数にしてください")},
        {QStringLiteral("?width=4913&height=2432"), {}, QStringLiteral("「width」は 614〜4912 の整数にしてください")},
        {QStringLiteral("?width=614&height=303"), {}, QStringLiteral("「height」は 304〜2432 の整数にしてください")},
        {QStringLiteral("?width=1920&height=953"),
         {},
         QStringLiteral("「width」と「height」は表示器の縦横比 614:304 に合わせてください")},
        {QStringLiteral("?background=nonsense"),
         {},
         QStringLiteral("「background」は face、chroma、transparent のどれかにしてください")},
        {QStringLiteral("?background=chroma&chroma=12345"),
         {},
         QStringLiteral("「chroma」は RRGGBB の 16 進 6 桁にしてください")},
    };
    for (const Case &c : cases) {
        QByteArray first;
        bool closed = false; // outlive the client, which may still tell its end
        QWebSocket client;
        QObject::connect(&client, &QWebSocket::binaryMessageReceived, [&](const QByteArray &m) {
            if (first.isEmpty())
                first = m;
        });
        QObject::connect(&client, &QWebSocket::disconnected, [&] { closed = true; });
        client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/board%2").arg(server.port()).arg(c.query)));
        ASSERT_TRUE(serveUntil([&] { return !first.isEmpty() || closed; })) << c.query.toStdString();
        if (c.size.isEmpty()) {
            EXPECT_TRUE(first.isEmpty()) << c.query.toStdString();
            EXPECT_EQ(client.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated) << c.query.toStdString();
            EXPECT_EQ(client.closeReason(), c.error) << c.query.toStdString();
            continue;
        }
        ASSERT_GT(first.size(), 9) << c.query.toStdString();
        EXPECT_EQ(first.at(0), 1) << c.query.toStdString(); // the whole board
        const QImage picture = QImage::fromData(first.mid(9), "PNG");
        ASSERT_EQ(picture.size(), c.size) << c.query.toStdString();
        const qreal scale = c.size.width() / 614.0;
        EXPECT_EQ(picture.pixelColor((QPointF(cell.center()) * scale).toPoint()), QColor(200, 30, 40))
            << c.query.toStdString();
    }
}

// Takes over the board stream with a handler of its own and fills the server up to
// kMaxWebSocketClients, half with board clients and half with state clients, to show that one cap
// covers both.
TEST_F(RemoteServerTest, BoardStreamTakesItsSocketsAndTheClientsAreCapped)
{
    start();
    std::vector<std::unique_ptr<QWebSocket>> taken;
    QUrlQuery query;
    // The handler owns the socket it is given. It has to store it, because a unique_ptr that goes
    // out of scope would destroy the socket and end the connection.
    server.boardStream = [&](std::unique_ptr<QWebSocket> socket, const QUrlQuery &q) {
        query = q;
        socket->sendTextMessage(QStringLiteral("board"));
        taken.push_back(std::move(socket));
    };
    std::vector<std::unique_ptr<QWebSocket>> clients;
    int answered = 0;
    for (int i = 0; i < RemoteServer::kMaxWebSocketClients; ++i) {
        clients.push_back(std::make_unique<QWebSocket>());
        QObject::connect(clients.back().get(), &QWebSocket::textMessageReceived, [&] { ++answered; });
        // Even numbers ask for the board stream and odd ones for the state, which makes 8 of each
        // among 16.
        const QString path = i % 2 ? QStringLiteral("/ws") : QStringLiteral("/ws/board?scale=3&background=chroma");
        clients.back()->open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(server.port()).arg(path)));
        // Each client is answered before the next one opens, so the count tells exactly how many
        // were let in.
        ASSERT_TRUE(serveUntil([&] { return answered == i + 1; })) << i;
    }
    EXPECT_EQ(taken.size(), 8u);
    // `query` holds what the last board client asked for, so the options of the address do reach
    // the handler.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("scale")), QStringLiteral("3"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("background")), QStringLiteral("chroma"));

    // The seventeenth is closed.
    QWebSocket extra;
    bool closed = false;
    QObject::connect(&extra, &QWebSocket::disconnected, [&] { closed = true; });
    extra.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())));
    ASSERT_TRUE(serveUntil([&] { return closed; }));
    EXPECT_EQ(answered, RemoteServer::kMaxWebSocketClients);

    // A board stream's socket that ends makes room again.
    taken.pop_back();
    QWebSocket again;
    bool welcomed = false;
    QObject::connect(&again, &QWebSocket::textMessageReceived, [&] { welcomed = true; });
    again.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())));
    // The place set free was a board stream's and this client asks for the state, so places pass
    // from one kind to the other.
    ASSERT_TRUE(serveUntil([&] { return welcomed; }));
}

// A request over the cap is answered 413 and its connection closed when
// its headers announce it, before the body arrives; one that hides its size
// is cut once the cap has passed, far before its end.
TEST_F(RemoteServerTest, HugeRequestsAreRefusedWithoutReadingThem)
{
    start();
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        // The headers announce 10 MiB but 100 KiB follow, so an answer cannot have waited for the
        // whole body.
        socket.write("POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                     "Content-Length: 10485760\r\n\r\n" +
                     QByteArray(100 * 1024, 'x'));
        QByteArray got;
        ASSERT_TRUE(serveUntil([&] {
            got += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }));
        // Takes whatever the socket still held when the connection ended.
        got += socket.readAll();
        const RawReply reply = parseRaw(got);
        EXPECT_EQ(reply.status, 413) << got.constData();
        EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(),
                  QStringLiteral("要求が大きすぎます（65536 バイトまで）"));
    }
    {
        // Chunked: no length to go by. 10 MB are offered; the connection
        // closes with most of them still unsent.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        // The chunks are offered from a loop that watches the connection, so it has to be up
        // before the first one goes out.
        ASSERT_TRUE(serveUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        socket.write("POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n");
        // The size line is hexadecimal: 10000 stands for 65536 bytes, so a single chunk already
        // carries as much as a whole request may have. With its size line and line end it is 65545
        // bytes long.
        const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'x') + "\r\n";
        qint64 offered = 0;
        bool closed = false;
        QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
        // A connection cut while data is still going out may be reported as an error, so either
        // signal counts as the end.
        QObject::connect(&socket, &QTcpSocket::errorOccurred, [&] { closed = true; });
        ASSERT_TRUE(serveUntil([&] {
            // Keeps a little ahead of what the system took, as a client streaming from a file.
            while (!closed && socket.bytesToWrite() < 4 * chunk.size() && offered < 10 * 1024 * 1024) {
                // About four chunks are kept waiting in the socket, and the buffer is filled up
                // again on each pass of serveUntil. Writing all 10 MiB at once would not show how
                // far the server let it go.
                socket.write(chunk);
                offered += chunk.size();
            }
            return closed;
        }));
        EXPECT_LT(offered - socket.bytesToWrite(), 10 * 1024 * 1024);
    }
    EXPECT_TRUE(host.ran.empty());
    // The server still answers.
    EXPECT_EQ(get(QStringLiteral("/api/state")).status, 200);
}

// A head that gives its body's size in a form two readers could read
// differently, or a size that does not fit, is answered at once and its
// connection closed: nothing of it runs, and no sum of sizes overflows.
TEST_F(RemoteServerTest, AmbiguousOrOverflowingLengthsAreRefused)
{
    start();
    const QByteArray body = R"({"command":"blank"})"; // 19 bytes
    const QString large = QStringLiteral("要求が大きすぎます（65536 バイトまで）");
    const QString length = QStringLiteral("Content-Length が正しくありません（10 進数 1 つにしてください）");
    const QString header = QStringLiteral("要求のヘッダーを読めません");
    struct Case {
        QByteArray headers;
        int status;
        QString error;
        bool bareLf = false; // every line ends in LF alone
    };
    const std::vector<Case> cases = {
        {"Content-Length: 19\r\n", 200, {}},
        {"Content-Length: 019\r\n", 200, {}},
        {"Content-Length: 19\r\n", 200, {}, true},
        {"Content-Length: 9223372036854775807\r\n", 413, large},
        {"Content-Length: 18446744073709551616\r\n", 413, large},
        {"Content-Length: 65500\r\n", 413, large},
        {"Content-Length: 100000\r\nContent-Length: 19\r\n", 400, length},
        {"Content-Length: 100000\r\nContent-Length: 19\r\n", 400, length, true},
        {"Content-Length: 19\r\nContent-Length: 100000\r\n", 400, length},
        {"Content-Length: 19\r\nContent-Length: 19\r\n", 400, length},
        {"Content-Length: 0x21\r\n", 400, length},
        {"Content-Length: -19\r\n", 400, length},
        {"Content-Length: +19\r\n", 400, length},
        {"Content-Length: 1 9\r\n", 400, length},
        {"Content-Length:\r\n", 400, length},
        {"Content-Length: 19\r\nTransfer-Encoding: chunked\r\n", 400, length},
        {"Transfer-Encoding: gzip\r\nContent-Length: 19\r\n", 400, header},
        {"Content-Length: 19\r\nX-Folded: a\r\n b\r\n", 400, header},
        {"Content-Length: 19\r\nno colon here\r\n", 400, header},
    };
    std::size_t ran = 0;
    for (const Case &c : cases) {
        QByteArray request =
            "POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + c.headers + "\r\n";
        if (c.bareLf)
            request.replace("\r\n", "\n");
        bool closed = false;
        const RawReply reply = exchange(request + body, {}, c.status == 200 ? nullptr : &closed);
        EXPECT_EQ(reply.status, c.status) << c.headers.toStdString();
        if (c.status == 200) {
            ++ran;
            continue;
        }
        EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(), c.error) << c.headers.toStdString();
        EXPECT_TRUE(closed) << c.headers.toStdString();
    }
    EXPECT_EQ(host.ran.size(), ran);
}

// A request must be whole in time, counted from its first byte: a head
// that never ends (one header line now and then) is answered 408 and closed
// at the header deadline, a body that trickles at the request deadline.
TEST_F(RemoteServerTest, SlowRequestsAreCutAtTheirDeadline)
{
    start(true);
    struct Case {
        QByteArray first; // sent at once
        QByteArray later; // sent just before the deadline
        Clock::Duration deadline;
    };
    const std::vector<Case> cases = {
        {"GET /api/state HTTP/1.1\r\n", "X-Slow: 1\r\n", ConnectionGuard::kHeaderDeadline},
        {"POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Content-Length: 19\r\n\r\n{\"comm",
         "and\"", ConnectionGuard::kRequestDeadline},
    };
    for (const Case &c : cases) {
        // Many at once, from a LAN peer that has not paired: headers come before the code.
        std::vector<std::unique_ptr<QTcpSocket>> slow;
        for (int i = 0; i < 20; ++i) {
            slow.push_back(std::make_unique<QTcpSocket>());
            ASSERT_TRUE(slow.back()->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i % 4))));
            slow.back()->connectToHost(QHostAddress::LocalHost, server.port());
            slow.back()->write(c.first);
        }
        ASSERT_TRUE(serveUntil([&] {
            return server.openConnections() == 20 && server.idleConnections() == 0 &&
                   std::all_of(slow.begin(), slow.end(), [](const auto &s) { return s->bytesToWrite() == 0; });
        })) << c.first.toStdString();
        manual.advance(c.deadline - 1ms);
        for (auto &s : slow)
            s->write(c.later);
        QCoreApplication::processEvents();
        EXPECT_EQ(server.openConnections(), 20) << c.first.toStdString();

        manual.advance(1ms);
        QList<QByteArray> got(20);
        ASSERT_TRUE(serveUntil([&] {
            bool all = true;
            for (int i = 0; i < 20; ++i) {
                got[i] += slow[i]->readAll();
                all &= slow[i]->state() == QAbstractSocket::UnconnectedState;
            }
            return all;
        })) << c.first.toStdString();
        for (const QByteArray &answer : got) {
            const RawReply reply = parseRaw(answer);
            EXPECT_EQ(reply.status, 408) << c.first.toStdString();
            EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(),
                      QStringLiteral("要求が時間内に届きませんでした"));
        }
        EXPECT_EQ(server.openConnections(), 0);
    }
    EXPECT_TRUE(host.ran.empty());
}

// A connection that waits for a request, after an answer or from the
// start, is closed after the idle timeout.
TEST_F(RemoteServerTest, IdleConnectionsCloseAfterTheTimeout)
{
    start();
    for (const bool answered : {true, false}) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        if (answered) {
            socket.write("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            QByteArray got;
            ASSERT_TRUE(serveUntil([&] {
                got += socket.readAll();
                return parseRaw(got).status == 200;
            }));
        }
        ASSERT_TRUE(serveUntil([&] { return server.openConnections() == 1 && server.idleConnections() == 1; }));
        manual.advance(ConnectionGuard::kIdleTimeout - 1ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState) << answered;
        manual.advance(1ms);
        ASSERT_TRUE(serveUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; })) << answered;
        EXPECT_EQ(server.openConnections(), 0);
    }

    // A WebSocket waits for no request: it stays, and leaves the count when it closes.
    QWebSocket client;
    bool welcomed = false;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&] { welcomed = true; });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())));
    ASSERT_TRUE(serveUntil([&] { return welcomed; }));
    EXPECT_EQ(server.openConnections(), 1);
    EXPECT_EQ(server.idleConnections(), 0);
    manual.advance(2 * ConnectionGuard::kIdleTimeout);
    QCoreApplication::processEvents();
    EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
    client.close();
    ASSERT_TRUE(serveUntil([&] { return server.openConnections() == 0; }));
}

// When an address or the whole server has all its connections, a new one
// closes the oldest idle connection (of that address, or of any), then the
// oldest unfinished request; what is left keeps working.
TEST_F(RemoteServerTest, AFullServerClosesTheOldestIdleConnectionFirst)
{
    raiseDescriptorLimit();
    if (RemoteServer::connectionLimits(descriptorLimit()).total < RemoteServer::kMaxConnections)
        GTEST_SKIP() << "the descriptor limit is too low for the full cap";
    start(true);
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    const auto open = [&](const QString &from) {
        const int before = server.openConnections();
        sockets.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket &s = *sockets.back();
        EXPECT_TRUE(s.bind(QHostAddress(from)));
        s.connectToHost(QHostAddress::LocalHost, server.port());
        // Taken, or another taken in its place: the count moves or stays full.
        EXPECT_TRUE(serveUntil([&] {
            return s.state() == QAbstractSocket::ConnectedState &&
                   (server.openConnections() > before || before >= RemoteServer::kMaxConnectionsPerAddress);
        }));
        return &s;
    };
    const auto startRequest = [&](QTcpSocket *s) {
        const int idle = server.idleConnections();
        s->write("GET /api/state HTTP/1.1\r\n");
        EXPECT_TRUE(serveUntil([&] { return server.idleConnections() == idle - 1; }));
    };
    const auto closedByServer = [&](QTcpSocket *s) {
        return serveUntil([&] { return s->state() == QAbstractSocket::UnconnectedState; });
    };
    const QString peer = QStringLiteral("127.0.0.2");

    // One address: eight busy, then idle ones; the next closes the oldest idle one.
    std::vector<QTcpSocket *> own;
    for (int i = 0; i < RemoteServer::kMaxConnectionsPerAddress; ++i)
        own.push_back(open(peer));
    for (int i = 0; i < 8; ++i)
        startRequest(own[i]);
    own.push_back(open(peer));
    ASSERT_TRUE(closedByServer(own[8]));
    EXPECT_EQ(server.openConnections(), RemoteServer::kMaxConnectionsPerAddress);
    for (int i = 0; i < static_cast<int>(own.size()); ++i) {
        if (i != 8) {
            EXPECT_EQ(own[i]->state(), QAbstractSocket::ConnectedState) << i;
        }
    }
    // All busy: the oldest unfinished request goes.
    for (int i = 9; i < static_cast<int>(own.size()); ++i)
        startRequest(own[i]);
    open(peer);
    ASSERT_TRUE(closedByServer(own[0]));
    EXPECT_EQ(own[1]->state(), QAbstractSocket::ConnectedState);
    for (auto &s : sockets)
        s->abort();
    sockets.clear();
    ASSERT_TRUE(serveUntil([&] { return server.openConnections() == 0; }));

    // The whole server, from four addresses: the oldest idle of all goes.
    std::vector<QTcpSocket *> all;
    for (int i = 0; i < RemoteServer::kMaxConnections; ++i)
        all.push_back(open(QStringLiteral("127.0.0.%1").arg(10 + i % 4)));
    startRequest(all[0]);
    QTcpSocket *late = open(QStringLiteral("127.0.0.20"));
    ASSERT_TRUE(closedByServer(all[1]));
    EXPECT_EQ(all[0]->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(server.openConnections(), RemoteServer::kMaxConnections);
    late->write("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Mirtos-Code: " + server.pairingCode().toLatin1() +
                "\r\n\r\n");
    QByteArray got;
    ASSERT_TRUE(serveUntil([&] {
        got += late->readAll();
        return parseRaw(got).status != 0;
    }));
    EXPECT_EQ(parseRaw(got).status, 200);
}

namespace {

int openDescriptors()
{
    return static_cast<int>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// The process's descriptor limit set for a while, and set back.
class ScopedDescriptorLimit {
public:
    explicit ScopedDescriptorLimit(int limit)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(limit);
        set_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~ScopedDescriptorLimit() { restore(); }
    ScopedDescriptorLimit(const ScopedDescriptorLimit &) = delete;
    ScopedDescriptorLimit &operator=(const ScopedDescriptorLimit &) = delete;
    bool set() const { return set_; }
    void restore()
    {
        if (set_)
            ::setrlimit(RLIMIT_NOFILE, &saved_);
        set_ = false;
    }

private:
    rlimit saved_{};
    bool set_ = false;
};

// A peer in a child process, so that its descriptors do not count against
// this process's limit. The child makes only system calls; it talks to the
// parent through two pipes and is killed if the test ends first.
class ForkedPeer {
public:
    // `body` runs in the child with the ends it reads from and writes to.
    explicit ForkedPeer(void (*body)(int fromParent, int toParent, quint16 port), quint16 port)
    {
        if (::pipe(down_) != 0 || ::pipe(up_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // None of the parent's descriptors (its listening sockets above
            // all), and an end of its own should the parent end first.
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            const int last = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536));
            for (int fd = 3; fd < last; ++fd) {
                if (fd != down_[0] && fd != up_[1])
                    ::close(fd);
            }
            ::alarm(60);
            body(down_[0], up_[1], port);
            ::_exit(0);
        }
        ::close(down_[0]);
        ::close(up_[1]);
        down_[0] = up_[1] = -1;
    }
    ~ForkedPeer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {down_[0], down_[1], up_[0], up_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    ForkedPeer(const ForkedPeer &) = delete;
    ForkedPeer &operator=(const ForkedPeer &) = delete;

    bool started() const { return pid_ > 0; }
    bool tell(char byte) { return ::write(down_[1], &byte, 1) == 1; }
    // Whether the child wrote something not yet read.
    bool spoke() const
    {
        pollfd p{up_[0], POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }
    // True once the child ended with status 0.
    bool endedWell()
    {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_)
            return false;
        pid_ = 0;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    int down_[2] = {-1, -1};
    int up_[2] = {-1, -1};
};

int loopbackSocket(quint32 from, quint16 port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        if (s >= 0)
            ::close(s);
        return -1;
    }
    return s;
}

// 100 connections from 127.0.0.10..17 that each send a request line and no
// more, held until the parent says. The child may open all it is allowed.
void holdConnections(int fromParent, int toParent, quint16 port)
{
    rlimit all{};
    ::getrlimit(RLIMIT_NOFILE, &all);
    all.rlim_cur = all.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &all);
    for (int i = 0; i < 100; ++i) {
        const int s = loopbackSocket(0x7f00000a + static_cast<quint32>(i % 8), port);
        constexpr char line[] = "GET /api/state HTTP/1.1\r\n";
        if (s >= 0 && ::send(s, line, sizeof line - 1, MSG_NOSIGNAL) < 0)
            ::_exit(1);
    }
    const char done = 1;
    char end = 0;
    if (::write(toParent, &done, 1) != 1 || ::read(fromParent, &end, 1) != 1)
        ::_exit(1);
}

} // namespace

// However many connections come, the server holds no more than a quarter
// of the descriptors the process may open: the rest stay free for the
// window, the sound and the save at exit, and the server answers again once
// the crowd has gone. The crowd is another process, so that only the
// server's ends count against this one's lowered limit.
TEST_F(RemoteServerTest, ConnectionsLeaveTheProgramItsDescriptors)
{
    ScopedDescriptorLimit low(openDescriptors() + 64);
    ASSERT_TRUE(low.set());
    start(true);
    const int cap = RemoteServer::connectionLimits(descriptorLimit()).total;
    ForkedPeer crowd(holdConnections, server.port());
    ASSERT_TRUE(crowd.started());
    ASSERT_TRUE(serveUntil([&] { return crowd.spoke(); })) << "the crowd could not connect";
    EXPECT_LE(server.openConnections(), cap);

    std::vector<int> files;
    for (int i = 0; i < 16; ++i)
        files.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    for (const int fd : files) {
        EXPECT_GE(fd, 0);
        if (fd >= 0)
            ::close(fd);
    }

    ASSERT_TRUE(crowd.tell(1));
    ASSERT_TRUE(serveUntil([&] { return crowd.endedWell(); }));
    ASSERT_TRUE(serveUntil([&] { return server.openConnections() == 0; }));
    EXPECT_EQ(get(QStringLiteral("/api/state")).status, 200);
}

TEST_F(RemoteServerTest, AnotherPeerNeedsTheCode)
{
    start(true);
    const QByteArray code = server.pairingCode().toLatin1();
    ASSERT_EQ(code.size(), RemoteServer::kCodeDigits);
    for (const char c : code)
        EXPECT_TRUE(c >= '0' && c <= '9');

    // This machine's own loopback needs nothing, in LAN mode too.
    EXPECT_EQ(get(QStringLiteral("/api/state")).status, 200);

    RawReply reply = getFromOther("/api/state");
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(), QStringLiteral("ペアリングコードが要ります"));
    reply = getFromOther("/");
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_TRUE(QString::fromUtf8(reply.body).contains(QStringLiteral("ペアリングコード")));
    EXPECT_FALSE(reply.body.contains(code));
    reply = postFromOther("/api/command", R"({"command":"blank"})");
    EXPECT_EQ(reply.status, 401);
    EXPECT_TRUE(host.ran.empty());

    reply = getFromOther("/api/state", "X-Mirtos-Code: 1234567\r\n");
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(), QStringLiteral("ペアリングコードが違います"));
    // A header that names an upgrade without asking for one is an ordinary request.
    EXPECT_EQ(getFromOther("/api/state", "Upgrade: websocket\r\nX-Mirtos-Code: " + code + "\r\n").status, 200);

    reply = getFromOther("/api/state", "X-Mirtos-Code: " + code + "\r\n");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json(), toJson(host.current));
    reply = postFromOther("/api/command", R"({"command":"blank"})", "X-Mirtos-Code: " + code + "\r\n");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(host.ran.size(), 1u);
}

TEST_F(RemoteServerTest, PairingGivesASessionCookie)
{
    start(true);
    const QByteArray code = server.pairingCode().toLatin1();

    RawReply reply = postFromOther("/api/pair", R"({"code":")" + code + R"("})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json(), (QJsonObject{{QStringLiteral("paired"), true}}));
    const QByteArray cookie = reply.header("Set-Cookie");
    EXPECT_TRUE(cookie.startsWith("mirtos_session=")) << cookie.constData();
    EXPECT_TRUE(cookie.contains("; HttpOnly")) << cookie.constData();
    EXPECT_TRUE(cookie.contains("; SameSite=Strict")) << cookie.constData();
    EXPECT_TRUE(cookie.contains("; Path=/")) << cookie.constData();
    const QByteArray session = cookie.left(cookie.indexOf(';'));
    EXPECT_EQ(session.size(), QByteArray("mirtos_session=").size() + 32); // 128 bits in hex
    EXPECT_FALSE(session.contains(code));

    EXPECT_EQ(getFromOther("/api/state", "Cookie: other=1; " + session + "\r\n").status, 200);
    EXPECT_EQ(getFromOther("/board", "Cookie: " + session + "\r\n").status, 200);
    EXPECT_EQ(getFromOther("/api/state", "Cookie: mirtos_session=00112233445566778899aabbccddeeff\r\n").status, 401);

    // A page's address with the code: the cookie, then the page without it.
    reply = getFromOther("/?code=" + code);
    EXPECT_EQ(reply.status, 303);
    EXPECT_EQ(reply.header("Location"), "/");
    EXPECT_TRUE(reply.header("Set-Cookie").startsWith("mirtos_session="));
    const QByteArray second = reply.header("Set-Cookie").left(reply.header("Set-Cookie").indexOf(';'));
    EXPECT_NE(second, session);
    EXPECT_EQ(getFromOther("/", "Cookie: " + second + "\r\n").status, 200);
    reply = getFromOther("/board?background=chroma&code=" + code);
    EXPECT_EQ(reply.status, 303);
    EXPECT_EQ(reply.header("Location"), "/board?background=chroma");

    // A wrong one: the page again, no cookie.
    reply = getFromOther("/?code=" + otherCode(code));
    EXPECT_EQ(reply.status, 401);
    EXPECT_TRUE(reply.header("Set-Cookie").isEmpty());
    reply = postFromOther("/api/pair", R"({"code":"12345"})");
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(), QStringLiteral("ペアリングコードが違います"));
}

// Five wrong codes shut the address out for 30 s, the right code too; the
// next five for 60 s. This machine is never shut out.
TEST_F(RemoteServerTest, WrongCodesShutTheAddressOutForAWhile)
{
    start(true);
    const QByteArray code = server.pairingCode().toLatin1();
    const QByteArray wrong = otherCode(code);
    const auto withCode = [&](const QByteArray &c) {
        return getFromOther("/api/state", "X-Mirtos-Code: " + c + "\r\n");
    };

    for (int i = 0; i < RemoteServer::kWrongCodesAllowed; ++i)
        EXPECT_EQ(withCode(wrong).status, 401) << i;
    RawReply reply = withCode(code);
    EXPECT_EQ(reply.status, 429);
    EXPECT_EQ(reply.header("Retry-After"), "30");
    EXPECT_EQ(postFromOther("/api/pair", R"({"code":")" + code + R"("})").status, 429);
    EXPECT_EQ(getFromOther("/?code=" + code).status, 429);
    EXPECT_EQ(get(QStringLiteral("/api/state")).status, 200);

    manual.advance(29s);
    EXPECT_EQ(withCode(code).status, 429);
    manual.advance(1s);
    EXPECT_EQ(withCode(code).status, 200);

    // A right code forgives the past: five more wrong ones shut it out for
    // 30 s again.
    for (int i = 0; i < RemoteServer::kWrongCodesAllowed; ++i)
        EXPECT_EQ(withCode(wrong).status, 401) << i;
    EXPECT_EQ(withCode(code).status, 429);
    manual.advance(30s);
    EXPECT_EQ(withCode(code).status, 200);
}

TEST_F(RemoteServerTest, RefusalsDoubleWhileWrongCodesGoOn)
{
    start(true);
    const QByteArray code = server.pairingCode().toLatin1();
    const QByteArray wrong = otherCode(code);
    const auto withCode = [&](const QByteArray &c) {
        return getFromOther("/api/state", "X-Mirtos-Code: " + c + "\r\n");
    };
    for (int i = 0; i < RemoteServer::kWrongCodesAllowed; ++i)
        withCode(wrong);
    manual.advance(30s);
    for (int i = 0; i < RemoteServer::kWrongCodesAllowed; ++i)
        EXPECT_EQ(withCode(wrong).status, 401) << i;
    EXPECT_EQ(withCode(code).header("Retry-After"), "60");
    manual.advance(59s);
    EXPECT_EQ(withCode(code).status, 429);
    manual.advance(1s);
    EXPECT_EQ(withCode(code).status, 200);
}

// Eight clients rotating their addresses, five guesses each, as an attack
// from one LAN device: the first ten wrong codes spend the whole server's
// budget, and then nobody may try a code, the right one from a fresh
// address included, until a pause that doubles each time has passed. This
// machine and a device paired before go on.
TEST_F(RemoteServerTest, GuessesFromManyAddressesSpendOneBudget)
{
    start(true);
    const QByteArray code = server.pairingCode().toLatin1();
    const QByteArray paired = postFromOther("/api/pair", R"({"code":")" + code + R"("})").header("Set-Cookie");
    const QByteArray session = paired.left(paired.indexOf(';'));
    ASSERT_FALSE(session.isEmpty());

    const auto from = [&](int client) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + client)); };
    const auto guess = [&](int client, const QByteArray &c, int how) {
        switch (how % 3) {
        case 0:
            return exchange("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Mirtos-Code: " + c + "\r\n\r\n",
                            from(client));
        case 1: return exchange("GET /?code=" + c + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", from(client));
        default: {
            const QByteArray body = R"({"code":")" + c + R"("})";
            return exchange("POST /api/pair HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            "Content-Length: " +
                                QByteArray::number(body.size()) + "\r\n\r\n" + body,
                            from(client));
        }
        }
    };
    const QString everyone = QStringLiteral(
        "ペアリングコードの間違いが多すぎるので、どの機器からもコードをしばらく受け付けません（あと %1 秒）");
    int wrong = 0, refused = 0;
    for (int round = 0; round < 5; ++round) {
        for (int client = 0; client < 8; ++client) {
            const RawReply reply = guess(client, otherCode(code, 8 * round + client), round + client);
            if (reply.status == 401) {
                ++wrong;
            } else {
                EXPECT_EQ(reply.status, 429);
                ++refused;
            }
        }
    }
    EXPECT_EQ(wrong, PairingGuard::kWrongCodesPerPause);
    EXPECT_EQ(refused, 40 - PairingGuard::kWrongCodesPerPause);

    // The right code, from an address that never guessed: refused, each form
    // with the reason in Japanese.
    RawReply reply = guess(30, code, 0);
    EXPECT_EQ(reply.status, 429);
    EXPECT_EQ(reply.header("Retry-After"), "60");
    EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(), everyone.arg(60));
    reply = guess(30, code, 1);
    EXPECT_EQ(reply.status, 429);
    EXPECT_EQ(reply.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_TRUE(QString::fromUtf8(reply.body).contains(everyone.arg(60))) << reply.body.constData();
    EXPECT_TRUE(
        QString::fromUtf8(reply.body).contains(QStringLiteral("つないである機器とこのパソコンは、そのまま使えます")));
    EXPECT_TRUE(reply.header("Set-Cookie").isEmpty());
    EXPECT_EQ(guess(30, code, 2).status, 429);
    EXPECT_EQ(get(QStringLiteral("/api/state")).status, 200);
    EXPECT_EQ(getFromOther("/api/state", "Cookie: " + session + "\r\n").status, 200);

    manual.advance(PairingGuard::kFirstPause - 1s);
    EXPECT_EQ(guess(31, code, 0).header("Retry-After"), "1");
    manual.advance(1s);
    EXPECT_EQ(guess(31, code, 0).status, 200);

    // The next ten wrong codes pause everyone twice as long.
    for (int i = 0; i < PairingGuard::kWrongCodesPerPause; ++i)
        EXPECT_EQ(guess(i % 8, otherCode(code, 100 + i), i).status, 401) << i;
    reply = guess(32, code, 0);
    EXPECT_EQ(reply.status, 429);
    EXPECT_EQ(reply.header("Retry-After"), "120");
    manual.advance(2 * PairingGuard::kFirstPause);
    EXPECT_EQ(guess(32, code, 2).status, 200);
}

// Qt's HTTP server logs each request with its address and headers when its
// category is turned on: the code, in an address or a header, never shows.
TEST_F(RemoteServerTest, ThePairingCodeNeverReachesTheLog)
{
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { logged << text; });
    QLoggingCategory::setFilterRules(QStringLiteral("qt.*=true"));
    start(true);
    const QByteArray code = server.pairingCode().toLatin1();
    EXPECT_EQ(getFromOther("/?code=" + code).status, 303);
    EXPECT_EQ(getFromOther("/api/state", "X-Mirtos-Code: " + code + "\r\n").status, 200);
    EXPECT_EQ(postFromOther("/api/pair", R"({"code":")" + code + R"("})").status, 200);
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    for (const QString &line : std::as_const(logged))
        EXPECT_FALSE(line.contains(QString::fromLatin1(code))) << line.toStdString();
}

// The API token: a tool that keeps no cookie sends it as a bearer token.
constexpr QByteArrayView kToken = "Ab-_0123456789xyzXYZ-_Qrstuvwxyz0123456789a";

TEST_F(RemoteServerTest, TheApiTokenOpensTheStateAndTheCommands)
{
    start(true, kToken.toByteArray());
    const QByteArray bearer = "Authorization: Bearer " + kToken.toByteArray() + "\r\n";
    RawReply reply = getFromOther("/api/state", bearer);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json(), toJson(host.current));
    EXPECT_FALSE(reply.body.contains(kToken.toByteArray()));
    reply = postFromOther("/api/command", R"({"command":"blank"})", bearer);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json(), (QJsonObject{{QStringLiteral("queued"), true}}));
    ASSERT_EQ(host.ran.size(), 1u);
    EXPECT_EQ(host.ran[0].id, CommandId::Blank);
    // The scheme in any case, spaces around the token.
    EXPECT_EQ(getFromOther("/api/state", "Authorization: bearer   " + kToken.toByteArray() + " \r\n").status, 200);
    // The rules of commands stay: a refused one is refused with its reason.
    host.refusal = QStringLiteral("表示消去中です");
    EXPECT_EQ(postFromOther("/api/command", R"({"command":"step","direction":"forward"})", bearer).status, 409);
}

TEST_F(RemoteServerTest, AMissingOrWrongTokenIsRefused)
{
    start(true, kToken.toByteArray());
    const QString needed = QStringLiteral("ペアリングコードが要ります");
    const QString wrong = QStringLiteral("API トークンが違います");
    const QString form = QStringLiteral("Authorization は「Bearer トークン」の形にしてください");
    const struct {
        const char *what;
        QByteArray header;
        QString error;
    } cases[] = {
        {"none", {}, needed},
        {"another token", "Authorization: Bearer " + kToken.toByteArray().chopped(1) + "b", wrong},
        {"the token cut short", "Authorization: Bearer " + kToken.toByteArray().chopped(1), wrong},
        {"the token and more", "Authorization: Bearer " + kToken.toByteArray() + "x", wrong},
        {"the token in the code's header", "X-Mirtos-Code: " + kToken.toByteArray(),
         QStringLiteral("ペアリングコードが違います")},
        {"another scheme", "Authorization: Basic " + kToken.toByteArray(), form},
        {"no scheme", "Authorization: " + kToken.toByteArray(), form},
        {"no token", "Authorization: Bearer", form},
    };
    // Each from an address of its own: five wrong ones would shut one out.
    int client = 20;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray extra = c.header.isEmpty() ? QByteArray() : c.header + "\r\n";
        const QHostAddress from(QStringLiteral("127.0.0.%1").arg(client++));
        const QByteArray body = R"({"command":"blank"})";
        for (const RawReply &reply :
             {exchange("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n", from),
              exchange("POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + extra +
                           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body,
                       from)}) {
            EXPECT_EQ(reply.status, 401);
            EXPECT_EQ(reply.header("Content-Type"), "application/json");
            EXPECT_EQ(reply.json(), (QJsonObject{{QStringLiteral("error"), c.error}}));
            EXPECT_EQ(reply.header("WWW-Authenticate"),
                      QByteArray(c.header.startsWith("Authorization") ? "Bearer" : ""));
        }
    }
    EXPECT_TRUE(host.ran.empty());

    // A renewed token: the old one is refused from the next request on.
    const QByteArray renewed = "Zz-_0123456789xyzXYZ-_Qrstuvwxyz0123456789a";
    server.setApiToken(renewed);
    RawReply reply = getFromOther("/api/state", "Authorization: Bearer " + kToken.toByteArray() + "\r\n");
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(), wrong);
    EXPECT_EQ(getFromOther("/api/state", "Authorization: Bearer " + renewed + "\r\n").status, 200);

    // No token at all: none is taken.
    server.setApiToken({});
    EXPECT_EQ(getFromOther("/api/state", "Authorization: Bearer " + renewed + "\r\n").status, 401);
}

// The token opens the state and the commands only; elsewhere it counts for
// nothing, and the code or the session decides as before.
TEST_F(RemoteServerTest, TheApiTokenOpensNothingElse)
{
    start(true, kToken.toByteArray());
    const QByteArray bearer = "Authorization: Bearer " + kToken.toByteArray() + "\r\n";
    const struct {
        QByteArray request;
        int status;
    } cases[] = {
        {"GET / HTTP/1.1\r\n", 401},
        {"GET /board HTTP/1.1\r\n", 401},
        {"GET /board.png HTTP/1.1\r\n", 401},
        {"POST /api/pair HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n", 401},
    };
    for (const auto &c : cases) {
        const QByteArray body = c.request.startsWith("POST") ? "{}" : "";
        const RawReply reply = fromOther(c.request + "Host: 127.0.0.1\r\n" + bearer + "\r\n" + body);
        EXPECT_EQ(reply.status, c.status) << c.request.constData();
        EXPECT_TRUE(reply.header("Set-Cookie").isEmpty()) << c.request.constData();
    }
    // A WebSocket with the token: closed with 1008.
    QTcpSocket socket;
    ASSERT_TRUE(socket.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    socket.write("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
                 bearer + "\r\n");
    QByteArray got;
    serveUntil([&] {
        got += socket.readAll();
        const qsizetype end = got.indexOf("\r\n\r\n");
        return socket.state() == QAbstractSocket::UnconnectedState || (end >= 0 && got.size() >= end + 8);
    });
    const QByteArray frame = got.mid(got.indexOf("\r\n\r\n") + 4);
    ASSERT_GE(frame.size(), 4);
    EXPECT_EQ(static_cast<unsigned char>(frame[0]), 0x88);
    EXPECT_EQ(static_cast<unsigned char>(frame[2]) << 8 | static_cast<unsigned char>(frame[3]), 1008);

    // A page of another site is refused, the token or not.
    RawReply reply = getFromOther("/api/state", bearer + "Origin: http://evil.example\r\n");
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(), QStringLiteral("ほかのページからは使えません"));
    EXPECT_EQ(getFromOther("/api/state", bearer + "Sec-Fetch-Site: cross-site\r\n").status, 403);
    EXPECT_TRUE(host.ran.empty());
}

// Without LAN mode nothing changes: this machine needs nothing, and another
// address (127.0.0.2 reaches the loopback) is not let in by the token.
TEST_F(RemoteServerTest, WithoutLanTheTokenChangesNothing)
{
    start(false, kToken.toByteArray());
    EXPECT_EQ(get(QStringLiteral("/api/state")).status, 200);
    const RawReply reply = getFromOther("/api/state", "Authorization: Bearer " + kToken.toByteArray() + "\r\n");
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(), QStringLiteral("ペアリングコードが要ります"));
    // Nor does a wrong one spend the budget.
    for (int i = 0; i < PairingGuard::kWrongCodesPerPause; ++i)
        getFromOther("/api/state", "Authorization: Bearer wrong-token-wrong-token-x\r\n");
    EXPECT_EQ(getFromOther("/api/state", "X-Mirtos-Code: " + server.pairingCode().toLatin1() + "\r\n").status, 200);
}

// Wrong tokens spend the pairing code's budget: five from one address shut
// it out, the right token too; ten from anywhere stop every code and token
// for everyone. This machine and paired devices go on.
TEST_F(RemoteServerTest, WrongTokensSpendTheCodesBudget)
{
    start(true, kToken.toByteArray());
    const QByteArray code = server.pairingCode().toLatin1();
    const QByteArray paired = postFromOther("/api/pair", R"({"code":")" + code + R"("})").header("Set-Cookie");
    const QByteArray session = paired.left(paired.indexOf(';'));
    ASSERT_FALSE(session.isEmpty());
    const auto withToken = [&](const QByteArray &token, int client) {
        return exchange("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n",
                        QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + client)));
    };
    const QByteArray wrong = "wrong-token-wrong-token-x";

    for (int i = 0; i < RemoteServer::kWrongCodesAllowed; ++i)
        EXPECT_EQ(withToken(wrong, 0).status, 401) << i;
    RawReply reply = withToken(kToken.toByteArray(), 0);
    EXPECT_EQ(reply.status, 429);
    EXPECT_EQ(reply.header("Retry-After"), "30");
    EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(),
              QStringLiteral("コードの間違いが続いたので、しばらく受け付けません"));
    EXPECT_EQ(withToken(kToken.toByteArray(), 1).status, 200) << "another address goes on";

    for (int i = RemoteServer::kWrongCodesAllowed; i < PairingGuard::kWrongCodesPerPause; ++i)
        EXPECT_EQ(withToken(wrong, 2).status, 401) << i;
    reply = withToken(kToken.toByteArray(), 3);
    EXPECT_EQ(reply.status, 429);
    EXPECT_EQ(reply.header("Retry-After"), "60");
    EXPECT_EQ(getFromOther("/api/state", "X-Mirtos-Code: " + code + "\r\n").status, 429) << "codes too";
    EXPECT_EQ(get(QStringLiteral("/api/state")).status, 200);
    EXPECT_EQ(getFromOther("/api/state", "Cookie: " + session + "\r\n").status, 200);
    manual.advance(PairingGuard::kFirstPause);
    EXPECT_EQ(withToken(kToken.toByteArray(), 3).status, 200);
}

// The token reaches no log line and no answer, wrong ones included.
TEST_F(RemoteServerTest, TheApiTokenNeverReachesTheLogOrAnAnswer)
{
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { logged << text; });
    QLoggingCategory::setFilterRules(QStringLiteral("qt.*=true"));
    start(true, kToken.toByteArray());
    const QByteArray bearer = "Authorization: Bearer " + kToken.toByteArray() + "\r\n";
    std::vector<RawReply> replies{
        getFromOther("/api/state", bearer),
        postFromOther("/api/command", R"({"command":"blank"})", bearer),
        getFromOther("/api/state", "Authorization: Bearer " + kToken.toByteArray().chopped(1) + "b\r\n"),
        getFromOther("/", bearer),
        getFromOther("/board.png", bearer),
    };
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    EXPECT_EQ(replies[0].status, 200);
    const QByteArray stem = kToken.toByteArray().chopped(1);
    for (const QString &line : std::as_const(logged))
        EXPECT_FALSE(line.toLatin1().contains(stem)) << line.toStdString();
    for (const RawReply &reply : replies) {
        EXPECT_FALSE(reply.body.contains(stem)) << reply.body.constData();
        for (const auto &[name, value] : reply.headers)
            EXPECT_FALSE(value.contains(stem)) << name.constData();
    }
}

TEST_F(RemoteServerTest, TheFaviconIsATinyPngForAnyone)
{
    start(true);
    for (const RawReply &reply :
         {exchange("GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), getFromOther("/favicon.ico")}) {
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.header("Content-Type"), "image/png");
        EXPECT_EQ(reply.header("Cache-Control"), "public, max-age=86400");
        const QImage icon = QImage::fromData(reply.body, "PNG");
        EXPECT_EQ(icon.size(), QSize(1, 1));
        EXPECT_LT(reply.body.size(), 100);
    }
    const RawReply post = fromOther("POST /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(post.header("Allow"), "GET");
    EXPECT_EQ(get(QStringLiteral("/api/state")).header("Cache-Control"), "no-store") << "the others stay unstored";
}

TEST_F(RemoteServerTest, WebSocketFromAnotherPeerNeedsTheCode)
{
    start(true);
    const QByteArray code = server.pairingCode().toLatin1();
    // A handshake by hand: QWebSocket cannot choose its own address.
    const auto handshake = [&](const QByteArray &extra) {
        QTcpSocket socket;
        EXPECT_TRUE(socket.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        // The least a client has to send to ask for a WebSocket: the upgrade, a key and the
        // protocol version.
        socket.write("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
                     extra + "\r\n");
        QByteArray got;
        // The server completes the handshake even for a peer it refuses and tells the refusal in a
        // frame. The wait therefore goes on past the headers until bytes of a frame are there, or
        // the connection ends.
        serveUntil([&] {
            got += socket.readAll();
            const qsizetype end = got.indexOf("\r\n\r\n");
            return socket.state() == QAbstractSocket::UnconnectedState || (end >= 0 && got.size() > end + 6);
        });
        const qsizetype end = got.indexOf("\r\n\r\n");
        // Skips the four bytes of the blank line, so the result starts with the first frame.
        // Without whole headers it is empty, which fails the size checks below.
        return end < 0 ? QByteArray() : got.mid(end + 4);
    };
    // Refused: a close frame with 1008.
    QByteArray frame = handshake({});
    ASSERT_GE(frame.size(), 4);
    // 0x80 marks the last part of a message and 8 is the opcode of a close. A server's frames are
    // not masked, so the payload starts at byte 2.
    EXPECT_EQ(static_cast<unsigned char>(frame[0]), 0x88);
    // The close code comes high byte first: 0x03 and 0xF0 make 768 + 240 = 1008.
    EXPECT_EQ(static_cast<unsigned char>(frame[2]) << 8 | static_cast<unsigned char>(frame[3]), 1008);
    // Taken: the first text frame.
    frame = handshake("X-Mirtos-Code: " + code + "\r\n");
    ASSERT_GE(frame.size(), 2);
    // The same final bit, with opcode 1 for text.
    EXPECT_EQ(static_cast<unsigned char>(frame[0]), 0x81);
}

TEST_F(RemoteServerTest, ListensOnLoopbackUnlessLanAndTellsABusyPort)
{
    start();
    QTcpServer busy;
    // Holds a port chosen by the system, so the second server is sent to one that is surely taken.
    ASSERT_TRUE(busy.listen(QHostAddress::LocalHost, 0));
    RemoteServer second(host);
    QString error;
    EXPECT_FALSE(second.start(RemoteServerOptions{busy.serverPort(), false}, &error));
    EXPECT_EQ(error, QStringLiteral("リモート操作のポート %1 はほかのプログラムが使っています").arg(busy.serverPort()));
    // A failed start leaves nothing half open: the server is not listening and reports port 0.
    EXPECT_FALSE(second.isListening());
    EXPECT_EQ(second.port(), 0);

    // Not on the other addresses of this machine without LAN mode.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), server.port());
    // Waits for either outcome, so a server that listened too widely fails the next check at once
    // and not by the time limit.
    ASSERT_TRUE(serveUntil([&] {
        return socket.state() == QAbstractSocket::UnconnectedState || socket.state() == QAbstractSocket::ConnectedState;
    }));
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);

    // A new code each start; stop closes it all.
    const QString first = server.pairingCode();
    bool changed = false;
    // A new code may equal the old one by chance, so up to five starts are allowed for a
    // difference to show. start() is called on a running server here, with no stop() in between.
    for (int i = 0; i < 5 && !changed; ++i) {
        start();
        changed = server.pairingCode() != first;
    }
    EXPECT_TRUE(changed);
    // Read before stop(), so that the last check can try the very port the server was listening
    // on.
    const quint16 port = server.port();
    server.stop();
    EXPECT_FALSE(server.isListening());
    EXPECT_TRUE(server.pairingCode().isEmpty());
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(serveUntil([&] {
        return late.state() == QAbstractSocket::UnconnectedState || late.state() == QAbstractSocket::ConnectedState;
    }));
    // The port has no listener any more, so the connection is refused.
    EXPECT_EQ(late.state(), QAbstractSocket::UnconnectedState);
}

} // namespace
} // namespace mirtos
