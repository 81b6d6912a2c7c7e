#include "remote/RemoteServer.h"

#include "remote/BoardRenderer.h"
#include "remote/BoardSize.h"
#include "remote/BoardStream.h"
#include "remote/ConnectionGuard.h"
#include "remote/PeerGroup.h"
#include "remote/RequestHead.h"

#include "base/DescriptorLimit.h"
#include "board/BoardSnapshot.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <utility>
#include <vector>

namespace mirtos {

namespace {

using Status = QHttpServerResponder::StatusCode;

constexpr QByteArrayView kSessionCookie = "mirtos_session";

// The listening socket: every connection it takes is watched from its first
// byte, or refused when there is no room for it.
class WatchedTcpServer final : public QTcpServer {
public:
    WatchedTcpServer(ConnectionGuard &guard, QObject *parent) : QTcpServer(parent), guard_(guard) {}

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        if (!guard_.admit(socket)) {
            ConnectionGuard::refuse(socket);
            delete socket;
            return;
        }
        addPendingConnection(socket);
    }

private:
    ConnectionGuard &guard_;
};

// Qt's HTTP server logs every request with its address and headers on the
// debug level of "qt.httpserver": a pairing code in an address or a header
// would reach the log whenever that category is turned on, so it stays off.
void keepCodesOutOfLogs()
{
    static QLoggingCategory::CategoryFilter previous = nullptr;
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    previous = QLoggingCategory::installFilter([](QLoggingCategory *category) {
        if (previous)
            previous(category);
        const QByteArrayView name(category->categoryName());
        if (name == "qt.httpserver" || name.startsWith("qt.httpserver.")) {
            category->setEnabled(QtDebugMsg, false);
            category->setEnabled(QtInfoMsg, false);
        }
    });
}

// An IPv4 peer the dual-stack socket reports as ::ffff:a.b.c.d, as itself.
QHostAddress plainAddress(const QHostAddress &address)
{
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip) : address;
}

// This machine's own connections; any other address, 127.0.0.2 too, is a
// peer that pairs.
bool ownMachine(const QHostAddress &peer)
{
    return peer == QHostAddress(QHostAddress::LocalHost) || peer == QHostAddress(QHostAddress::LocalHostIPv6);
}

// Whether a request's Host names this machine by address or as localhost.
// A page of any other name reached the server only through a name that
// resolves here (DNS rebinding) and must not drive it.
bool plainHost(const QByteArray &host)
{
    QByteArray name = host;
    if (name.startsWith('[')) { // [v6]:port
        const qsizetype end = name.indexOf(']');
        if (end < 0)
            return false;
        const QByteArray rest = name.mid(end + 1);
        if (!rest.isEmpty() && !rest.startsWith(':'))
            return false;
        name = name.mid(1, end - 1);
        return !QHostAddress(QString::fromLatin1(name)).isNull();
    }
    if (const qsizetype colon = name.lastIndexOf(':'); colon >= 0)
        name.truncate(colon);
    if (name.compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(QString::fromLatin1(name));
    return !address.isNull() && address.protocol() == QAbstractSocket::IPv4Protocol;
}

// Whether `value` (an Origin, or a Referer's address) is this server as
// the request's Host names it: http, the same name, the same port.
bool sameOrigin(const QByteArray &value, const QByteArray &host)
{
    const QUrl url(QString::fromLatin1(value), QUrl::StrictMode);
    const QUrl own(QStringLiteral("http://") + QString::fromLatin1(host), QUrl::StrictMode);
    return url.isValid() && own.isValid() && url.scheme() == u"http" && !url.host().isEmpty() &&
           url.host().compare(own.host(), Qt::CaseInsensitive) == 0 && url.port(80) == own.port(80);
}

// Whether a request comes from a page of another site: its Origin or its
// Referer names another origin than this server, or the browser says so
// (Sec-Fetch-Site, sent even when the page withholds its Referer). A
// request with none of them (curl, OBS, an address typed in) is nobody's
// page; "null" is another site's.
bool fromOtherSite(const QByteArray &origin, const QByteArray &referer, const QByteArray &fetchSite,
                   const QByteArray &host)
{
    if (!origin.isEmpty() && !sameOrigin(origin, host))
        return true;
    if (!referer.isEmpty() && !sameOrigin(referer, host))
        return true;
    const QByteArray site = fetchSite.trimmed().toLower();
    return !site.isEmpty() && site != "same-origin" && site != "none";
}

// The outside of a board picture from its address (face when absent);
// false when it names none of face, chroma and transparent.
bool boardBackground(const QUrlQuery &query, BoardScene::Background *background)
{
    if (!query.hasQueryItem(QStringLiteral("background")))
        return true;
    const QString name = query.queryItemValue(QStringLiteral("background"));
    if (name == u"face")
        *background = BoardScene::Background::Face;
    else if (name == u"chroma")
        *background = BoardScene::Background::Chroma;
    else if (name == u"transparent")
        *background = BoardScene::Background::Transparent;
    else
        return false;
    return true;
}

QString backgroundError()
{
    return QStringLiteral("「background」は face、chroma、transparent のどれかにしてください");
}

// The board stream's size (askedBoardSize), background (face when absent)
// and chroma (RRGGBB, green when absent) from its address; why not, in
// Japanese, when one is given but not such a value.
QString boardStreamOptions(const QUrlQuery &query, BoardStream::Options *options)
{
    const AskedBoardSize size = askedBoardSize(query);
    if (!size.error.isEmpty())
        return size.error;
    options->size = size.size;
    if (!boardBackground(query, &options->background))
        return backgroundError();
    if (query.hasQueryItem(QStringLiteral("chroma"))) {
        const QString hex = query.queryItemValue(QStringLiteral("chroma"));
        bool ok = hex.size() == 6;
        const uint rgb = hex.toUInt(&ok, 16);
        if (!ok || hex.size() != 6)
            return QStringLiteral("「chroma」は RRGGBB の 16 進 6 桁にしてください");
        options->chroma = QColor::fromRgb(static_cast<QRgb>(rgb));
    }
    return {};
}

// Equal bytes, in a time that depends on the lengths only.
bool sameSecret(QByteArrayView given, QByteArrayView expected)
{
    unsigned diff = given.size() == expected.size() ? 0u : 1u;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const char g = i < given.size() ? given[i] : '\0';
        diff |= static_cast<unsigned char>(g ^ expected[i]);
    }
    return diff == 0 && !expected.isEmpty();
}

// The value of cookie `name` in a Cookie header; empty when absent.
QByteArray cookieValue(const QByteArray &cookies, QByteArrayView name)
{
    for (const QByteArray &part : cookies.split(';')) {
        const QByteArray pair = part.trimmed();
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0 && QByteArrayView(pair).first(eq) == name)
            return pair.mid(eq + 1);
    }
    return {};
}

QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray errorJson(const QString &message, bool command)
{
    QJsonObject object{{QStringLiteral("error"), message}};
    if (command)
        object.insert(QStringLiteral("queued"), false);
    return jsonBytes(object);
}

QByteArray pageBytes(const QString &name)
{
    QFile file(QStringLiteral(":/remote/%1").arg(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The page that asks a peer other than this machine for the code.
QByteArray codePage(const QString &path, bool wrong)
{
    const QString note = wrong ? QStringLiteral("<p class=wrong>コードが違います。</p>") : QString();
    return QStringLiteral("<!doctype html><html lang=ja><head><meta charset=utf-8>"
                          "<meta name=viewport content=\"width=device-width,initial-scale=1\">"
                          "<title>ペアリング</title><style>body{font-family:sans-serif;margin:2em}"
                          "input,button{font-size:1.5em;min-height:48px}.wrong{color:#c00}</style></head><body>"
                          "<h1>ペアリングコード</h1><p>操作盤に出ている 8 桁のコードを入れてください。</p>%1"
                          "<form method=get action=\"%2\"><input name=code inputmode=numeric "
                          "pattern=\"[0-9]{8}\" maxlength=8 autocomplete=off autofocus required> "
                          "<button>接続</button></form>"
                          "</body></html>")
        .arg(note, path)
        .toUtf8();
}

struct Reply {
    Status status = Status::Ok;
    QByteArray type = "application/json";
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray cache = "no-store";
};

// A transparent 1×1 PNG: browsers ask every page's site for one.
QByteArray faviconBytes()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAC0lEQVR42mNgAAIAAAUAAen63NgAAAAASUVORK5CYII=");
}

QString stateMessage(const RemoteState &state)
{
    return QString::fromUtf8(
        jsonBytes({{QStringLiteral("type"), QStringLiteral("state")}, {QStringLiteral("state"), toJson(state)}}));
}

Reply json(Status status, const QByteArray &body)
{
    return Reply{status, "application/json", body, {}};
}

Reply html(Status status, const QByteArray &body)
{
    return Reply{status, "text/html; charset=utf-8", body, {}};
}

} // namespace

// Qt's HTTP server, handing every request and WebSocket to RemoteServer.
class RemoteServer::Http final : public QAbstractHttpServer {
public:
    explicit Http(RemoteServer &owner) : QAbstractHttpServer(&owner), owner_(owner)
    {
        connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] { owner_.takeWebSockets(); });
    }

    static void send(const QHttpServerRequest &request, QTcpSocket *socket, const Reply &reply)
    {
        ConnectionGuard::answered(socket);
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(reply.status);
        responder.writeHeader("Content-Type", reply.type);
        responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        responder.writeHeader("Cache-Control", reply.cache);
        responder.writeHeader("X-Content-Type-Options", "nosniff");
        for (const auto &[name, value] : reply.headers)
            responder.writeHeader(name, value);
        responder.writeBody(reply.body);
    }

    // The reply to a request answered after its handling returned (a
    // picture painted on a worker), as send() writes it.
    static void sendLater(QTcpSocket *socket, const Reply &reply)
    {
        ConnectionGuard::answered(socket);
        QByteArray head = reply.status == Status::Ok ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 500 Internal Server Error\r\n";
        head += "Content-Type: " + reply.type + "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                "\r\nCache-Control: " + reply.cache + "\r\nX-Content-Type-Options: nosniff\r\n";
        for (const auto &[name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        socket->write(head + "\r\n");
        socket->write(reply.body);
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // A WebSocket's handshake: taken, for Qt's WebSocket server to answer.
        if (request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0 &&
            request.value("Connection").toLower().contains("upgrade"))
            return true;
        owner_.handle(request, socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        send(request, socket,
             json(Status::NotFound, errorJson(QStringLiteral("このアドレスには何もありません"), false)));
    }

private:
    RemoteServer &owner_;
};

RemoteServer::RemoteServer(RemoteHost &host, QObject *parent)
    : QObject(parent), host_(host), renderer_(std::make_unique<BoardRenderer>([this] { return host_.scene(); }))
{
    keepCodesOutOfLogs();
    stateTimer_.setInterval(kStateInterval);
    stateTimer_.onTick = [this] { pushState(); };
}

RemoteServer::~RemoteServer()
{
    const QSignalBlocker quiet(this);
    stop();
    // The streams' sockets go while the server still counts them.
    renderer_.reset();
}

bool RemoteServer::start(const RemoteServerOptions &options, QString *error)
{
    stop();
    options_ = options;
    auto http = std::make_unique<Http>(*this);
    auto guard = std::make_unique<ConnectionGuard>(connectionLimits(descriptorLimit()));
    const QHostAddress first = options.lan ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::LocalHost);
    auto *listener = new WatchedTcpServer(*guard, http.get());
    if (!listener->listen(first, options.port)) {
        if (error) {
            *error = listener->serverError() == QAbstractSocket::AddressInUseError
                         ? QStringLiteral("リモート操作のポート %1 はほかのプログラムが使っています").arg(options.port)
                         : QStringLiteral("リモート操作のポート %1 を開けません（%2）")
                               .arg(options.port)
                               .arg(listener->errorString());
        }
        return false;
    }
    port_ = listener->serverPort();
    http->bind(listener);
    if (!options.lan) {
        // The IPv6 loopback on the same port, where this machine has one.
        auto *v6 = new WatchedTcpServer(*guard, http.get());
        if (v6->listen(QHostAddress::LocalHostIPv6, port_))
            http->bind(v6);
        else
            delete v6;
    }
    http_ = http.release();
    guard_ = std::move(guard);
    // kCodeDigits digits, each start anew: typed on a phone's number pad, and
    // too many to guess within the wrong codes PairingGuard allows.
    static_assert(kCodeDigits == 8);
    code_ = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(100000000), kCodeDigits, 10, QLatin1Char('0'));
    return true;
}

void RemoteServer::stop()
{
    if (!http_)
        return;
    stateTimer_.setEnabled(false);
    // The clients go with the HTTP server; none is dropped twice.
    for (QWebSocket *client : std::as_const(stateClients_))
        disconnect(client, &QWebSocket::disconnected, this, nullptr);
    stateClients_.clear();
    renderer_->closeStreams();
    delete http_;
    http_ = nullptr;
    // After the HTTP server: its sockets leave the guard as they go.
    guard_.reset();
    port_ = 0;
    code_.clear();
    pairing_.clear();
    Q_EMIT stopped();
}

bool RemoteServer::isListening() const
{
    return http_ != nullptr;
}

quint16 RemoteServer::port() const
{
    return port_;
}

ConnectionGuard::Limits RemoteServer::connectionLimits(int descriptors)
{
    ConnectionGuard::Limits limits;
    limits.total = std::clamp(descriptors / 4, 1, kMaxConnections);
    limits.perAddress = std::min(kMaxConnectionsPerAddress, limits.total);
    limits.requestBytes = kMaxRequestBytes;
    return limits;
}

int RemoteServer::openConnections() const
{
    return guard_ ? guard_->open() : 0;
}

int RemoteServer::idleConnections() const
{
    return guard_ ? guard_->idle() : 0;
}

RemoteServer::Pairing RemoteServer::tryCode(const QHostAddress &peer, const QByteArray &code)
{
    const QString group = peerGroup(peer);
    if (pairing_.refusal(group))
        return Pairing::Refused;
    if (sameSecret(code, code_.toLatin1())) {
        pairing_.right(group);
        return Pairing::Paired;
    }
    pairing_.wrong(group);
    return Pairing::Wrong;
}

RemoteServer::Pairing RemoteServer::tryToken(const QHostAddress &peer, const QByteArray &authorization)
{
    const QByteArrayView token = bearerToken(authorization);
    if (token.isEmpty())
        return Pairing::NotBearer;
    const QString group = peerGroup(peer);
    if (pairing_.refusal(group))
        return Pairing::Refused;
    // A right token does not forgive wrong codes: a tool that asks every
    // second would otherwise keep the whole server's budget from filling.
    if (sameSecret(token, options_.apiToken))
        return Pairing::Paired;
    pairing_.wrong(group);
    return Pairing::WrongToken;
}

bool RemoteServer::validSession(const QByteArray &cookies) const
{
    const QByteArray token = cookieValue(cookies, kSessionCookie);
    bool found = false;
    for (const QByteArray &session : sessions_)
        found |= sameSecret(token, session);
    return found;
}

QByteArray RemoteServer::newSession()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray token = QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
    if (sessions_.size() >= kMaxSessions)
        sessions_.removeFirst();
    sessions_.append(token);
    return token;
}

RemoteServer::Pairing RemoteServer::pairing(const QHostAddress &peer, const QByteArray &codeHeader,
                                            const QByteArray &cookies)
{
    if (ownMachine(peer) || validSession(cookies))
        return Pairing::Paired;
    if (!codeHeader.isEmpty())
        return tryCode(peer, codeHeader);
    return Pairing::Missing;
}

void RemoteServer::handle(const QHttpServerRequest &request, QTcpSocket *socket)
{
    using Method = QHttpServerRequest::Method;
    const QHostAddress peer = plainAddress(request.remoteAddress());
    const QUrl url = request.url();
    const QString path = url.path();
    const Method method = request.method();
    const bool page = path == u"/" || path == u"/board";
    const auto sendReply = [&](Reply reply) { Http::send(request, socket, reply); };
    const auto refusedReply = [&] {
        const PairingGuard::Refusal refusal = pairing_.refusal(peerGroup(peer)).value_or(PairingGuard::Refusal{});
        const QString why =
            refusal.everyone
                ? QStringLiteral("ペアリングコードの間違いが多すぎるので、どの機器からもコードをしばらく受け付けません"
                                 "（あと %1 秒）")
                      .arg(refusal.seconds)
                : QStringLiteral("コードの間違いが続いたので、しばらく受け付けません");
        Reply reply = page && method == Method::Get
                          ? html(Status::TooManyRequests,
                                 QStringLiteral("<!doctype html><html lang=ja><meta charset=utf-8>"
                                                "<title>お待ちください</title><p>%1。</p>%2</html>")
                                     .arg(why.toHtmlEscaped(),
                                          refusal.everyone ? QStringLiteral("<p>つないである機器とこのパソコンは、"
                                                                            "そのまま使えます。</p>")
                                                           : QString())
                                     .toUtf8())
                          : json(Status::TooManyRequests, errorJson(why, false));
        reply.headers.emplace_back("Retry-After", QByteArray::number(refusal.seconds));
        sendReply(reply);
    };
    const auto sessionCookie = [this] {
        return std::pair<QByteArray, QByteArray>("Set-Cookie", kSessionCookie.toByteArray() + '=' + newSession() +
                                                                   "; HttpOnly; SameSite=Strict; Path=/");
    };

    if (!plainHost(request.value("Host")))
        return sendReply(json(Status::Forbidden, errorJson(QStringLiteral("このアドレスでは使えません"), false)));

    // A page of another site neither drives nor loads the board: not even
    // an image of it, which would keep the board's painter busy.
    if (fromOtherSite(request.value("Origin"), request.value("Referer"), request.value("Sec-Fetch-Site"),
                      request.value("Host"))) {
        const QString why = QStringLiteral("ほかのページからは使えません");
        return sendReply(
            page && method == Method::Get
                ? html(Status::Forbidden, QStringLiteral("<!doctype html><html lang=ja><meta charset=utf-8>"
                                                         "<title>使えません</title><p>%1。</p></html>")
                                              .arg(why)
                                              .toUtf8())
                : json(Status::Forbidden, errorJson(why, method == Method::Post)));
    }

    // Asked for before any pairing, by the code page too; nothing secret.
    if (path == u"/favicon.ico") {
        if (method != Method::Get) {
            Reply reply = json(Status::MethodNotAllowed, errorJson(QStringLiteral("GET で送ってください"), false));
            reply.headers.emplace_back("Allow", "GET");
            return sendReply(reply);
        }
        Reply icon{Status::Ok, "image/png", faviconBytes(), {}};
        icon.cache = "public, max-age=86400";
        return sendReply(icon);
    }

    if (path == u"/api/pair") {
        if (method != Method::Post) {
            Reply reply = json(Status::MethodNotAllowed, errorJson(QStringLiteral("POST で送ってください"), false));
            reply.headers.emplace_back("Allow", "POST");
            return sendReply(reply);
        }
        if (ownMachine(peer))
            return sendReply(json(Status::Ok, jsonBytes({{QStringLiteral("paired"), true}})));
        const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
        const QJsonValue code = body.value(QStringLiteral("code"));
        const Pairing result = code.isString() ? tryCode(peer, code.toString().toLatin1()) : Pairing::Missing;
        if (result == Pairing::Refused)
            return refusedReply();
        if (result == Pairing::Paired) {
            Reply reply = json(Status::Ok, jsonBytes({{QStringLiteral("paired"), true}}));
            reply.headers.push_back(sessionCookie());
            return sendReply(reply);
        }
        return sendReply(json(
            Status::Unauthorized,
            jsonBytes({{QStringLiteral("paired"), false},
                       {QStringLiteral("error"), result == Pairing::Wrong ? QStringLiteral("ペアリングコードが違います")
                                                                          : QStringLiteral("「code」がありません")}})));
    }

    // A page asked for with its code: the session cookie, then the page
    // without the code in its address.
    QUrlQuery query(url);
    if (page && method == Method::Get && query.hasQueryItem(QStringLiteral("code"))) {
        const QByteArray code = query.queryItemValue(QStringLiteral("code")).toLatin1();
        query.removeAllQueryItems(QStringLiteral("code"));
        QUrl clean;
        clean.setPath(path);
        clean.setQuery(query);
        Reply see = html(Status::SeeOther, QByteArray());
        see.headers.emplace_back("Location", clean.toEncoded());
        if (ownMachine(peer))
            return sendReply(see);
        const Pairing result = tryCode(peer, code);
        if (result == Pairing::Refused)
            return refusedReply();
        if (result == Pairing::Wrong)
            return sendReply(html(Status::Unauthorized, codePage(path, true)));
        see.headers.push_back(sessionCookie());
        return sendReply(see);
    }

    // The API token opens the state and the commands only, for a peer
    // that brings no session: never a page, a picture or a WebSocket.
    const bool api = path == u"/api/state" || path == u"/api/command";
    const QByteArray authorization = request.value("Authorization");
    const bool bearer =
        options_.lan && api && !authorization.isEmpty() && !ownMachine(peer) && !validSession(request.value("Cookie"));
    const Pairing result =
        bearer ? tryToken(peer, authorization) : pairing(peer, request.value("X-Mirtos-Code"), request.value("Cookie"));
    if (result == Pairing::Refused)
        return refusedReply();
    if (result != Pairing::Paired) {
        const bool wrong = result == Pairing::Wrong;
        if (page && method == Method::Get)
            return sendReply(html(Status::Unauthorized, codePage(path, wrong)));
        QString why =
            wrong ? QStringLiteral("ペアリングコードが違います") : QStringLiteral("ペアリングコードが要ります");
        if (result == Pairing::WrongToken)
            why = QStringLiteral("API トークンが違います");
        else if (result == Pairing::NotBearer)
            why = QStringLiteral("Authorization は「Bearer トークン」の形にしてください");
        Reply reply = json(Status::Unauthorized, errorJson(why, false));
        if (result == Pairing::WrongToken || result == Pairing::NotBearer)
            reply.headers.emplace_back("WWW-Authenticate", "Bearer");
        return sendReply(reply);
    }

    const auto onlyMethod = [&](Method wanted, const QByteArray &name) {
        if (method == wanted)
            return true;
        Reply reply = json(
            Status::MethodNotAllowed,
            errorJson(QStringLiteral("%1 で送ってください").arg(QString::fromLatin1(name)), path == u"/api/command"));
        reply.headers.emplace_back("Allow", name);
        sendReply(reply);
        return false;
    };

    if (page) {
        if (onlyMethod(Method::Get, "GET"))
            sendReply(html(Status::Ok,
                           pageBytes(path == u"/" ? QStringLiteral("index.html") : QStringLiteral("board.html"))));
        return;
    }
    if (path == u"/api/state") {
        if (onlyMethod(Method::Get, "GET"))
            sendReply(json(Status::Ok, jsonBytes(toJson(host_.state()))));
        return;
    }
    if (path == u"/api/command") {
        if (!onlyMethod(Method::Post, "POST"))
            return;
        const QByteArray body = request.body();
        if (body.size() > kMaxCommandBytes)
            return sendReply(
                json(Status::PayloadTooLarge,
                     errorJson(QStringLiteral("コマンドが大きすぎます（%1 バイトまで）").arg(kMaxCommandBytes), true)));
        const QByteArray type = request.value("Content-Type");
        if (!type.trimmed().toLower().startsWith("application/json"))
            return sendReply(json(Status::UnsupportedMediaType,
                                  errorJson(QStringLiteral("Content-Type は application/json にしてください"), true)));
        QString why;
        const std::optional<RemoteCommand> command = parseRemoteCommand(body, &why);
        if (!command)
            return sendReply(json(Status::BadRequest, errorJson(why, true)));
        const CommandModel::Answer answer = host_.give(*command);
        if (!answer) {
            QJsonObject refusal{
                {QStringLiteral("queued"), false},
                {QStringLiteral("error"), QStringLiteral("この操作は今は使えません（%1）").arg(answer.reason)},
                {QStringLiteral("reason"), answer.reason}};
            // A full queue is a load to back off from, not a rule.
            return sendReply(json(answer.busy ? Status::TooManyRequests : Status::Conflict, jsonBytes(refusal)));
        }
        return sendReply(json(Status::Ok, jsonBytes({{QStringLiteral("queued"), true}})));
    }
    if (path == u"/board.png") {
        if (!onlyMethod(Method::Get, "GET"))
            return;
        const AskedBoardSize size = askedBoardSize(query);
        if (!size.error.isEmpty())
            return sendReply(json(Status::BadRequest, errorJson(size.error, false)));
        BoardScene::Background background = BoardScene::Background::Face;
        if (!boardBackground(query, &background))
            return sendReply(json(Status::BadRequest, errorJson(backgroundError(), false)));
        // Painted on a worker; the answer goes when it is done, unless the
        // connection is gone by then.
        const bool taken =
            renderer_->png(size.size, background, socket, [peer = QPointer<QTcpSocket>(socket)](const QByteArray &png) {
                if (!peer || peer->state() != QAbstractSocket::ConnectedState)
                    return;
                if (png.isEmpty())
                    return Http::sendLater(peer,
                                           json(Status::InternalServerError,
                                                errorJson(QStringLiteral("表示器の画像を作れませんでした"), false)));
                Http::sendLater(peer, Reply{Status::Ok, "image/png", png, {}});
            });
        if (!taken)
            return sendReply(
                json(Status::ServiceUnavailable,
                     errorJson(QStringLiteral("表示器の画像を描く要求が多すぎます。少し待ってください"), false)));
        return;
    }
    sendReply(json(Status::NotFound, errorJson(QStringLiteral("このアドレスには何もありません"), false)));
}

void RemoteServer::takeWebSockets()
{
    while (http_ && http_->hasPendingWebSocketConnections()) {
        if (std::unique_ptr<QWebSocket> socket = http_->nextPendingWebSocketConnection())
            acceptWebSocket(std::move(socket));
    }
}

void RemoteServer::acceptWebSocket(std::unique_ptr<QWebSocket> socket)
{
    socket->setMaxAllowedIncomingFrameSize(kMaxCommandBytes);
    socket->setMaxAllowedIncomingMessageSize(kMaxCommandBytes);
    const QNetworkRequest request = socket->request();
    const QString path = socket->requestUrl().path();
    const QHostAddress peer = plainAddress(socket->peerAddress());
    const auto refuse = [this](std::unique_ptr<QWebSocket> s, QWebSocketProtocol::CloseCode code, const QString &why) {
        QWebSocket *raw = s.release();
        raw->setParent(http_);
        connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
        raw->close(code, why);
    };
    if (path != u"/ws" && path != u"/ws/board")
        return refuse(std::move(socket), QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("not found"));
    if (!plainHost(request.rawHeader("Host")))
        return refuse(std::move(socket), QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("host"));
    if (fromOtherSite(socket->origin().toLatin1(), request.rawHeader("Referer"), request.rawHeader("Sec-Fetch-Site"),
                      request.rawHeader("Host")))
        return refuse(std::move(socket), QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("origin"));
    if (pairing(peer, request.rawHeader("X-Mirtos-Code"), request.rawHeader("Cookie")) != Pairing::Paired)
        return refuse(std::move(socket), QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("pairing"));
    if (webSocketClients_ >= kMaxWebSocketClients)
        return refuse(std::move(socket), QWebSocketProtocol::CloseCode(1013), QStringLiteral("too many clients"));

    if (path == u"/ws/board") {
        const QUrlQuery query(socket->requestUrl());
        BoardStream::Options stream;
        if (const QString error = boardStreamOptions(query, &stream); !error.isEmpty())
            return refuse(std::move(socket), QWebSocketProtocol::CloseCodePolicyViolated, error);
        ++webSocketClients_;
        connect(socket.get(), &QObject::destroyed, this, [this] { --webSocketClients_; });
        if (boardStream)
            return boardStream(std::move(socket), query);
        // The stream closes with the server.
        renderer_->addStreamClient(socket.release(), stream);
        return;
    }

    QWebSocket *client = socket.release();
    client->setParent(http_);
    ++webSocketClients_;
    connect(client, &QObject::destroyed, this, [this] { --webSocketClients_; });
    connect(client, &QWebSocket::disconnected, this, [this, client] { dropStateClient(client); });
    // The others hear of a change now rather than at the next comparison.
    const RemoteState now = host_.state();
    const QString message = stateMessage(now);
    if (!(now == lastState_)) {
        for (QWebSocket *other : std::as_const(stateClients_))
            other->sendTextMessage(message);
    }
    lastState_ = now;
    stateClients_.append(client);
    client->sendTextMessage(message);
    stateTimer_.setEnabled(true);
}

void RemoteServer::dropStateClient(QWebSocket *socket)
{
    stateClients_.removeAll(socket);
    socket->deleteLater();
    if (stateClients_.isEmpty())
        stateTimer_.setEnabled(false);
}

void RemoteServer::pushState()
{
    const RemoteState now = host_.state();
    if (now == lastState_)
        return;
    lastState_ = now;
    const QString message = stateMessage(now);
    for (QWebSocket *client : std::as_const(stateClients_))
        client->sendTextMessage(message);
}

} // namespace mirtos

#include "moc_RemoteServer.cpp"
