#pragma once
// The remote control's local server: the phone page and the board page, the
// state and the commands as JSON, the board as a PNG, and the state pushed
// over a WebSocket. Only what the host gives is seen or done; nothing of the
// file system is served.
//
// Without LAN mode it listens on the loopback addresses only. With LAN mode
// it listens on every address, and a peer other than this machine needs the
// pairing code: the X-Mirtos-Code header, or the session cookie given for the
// code (POST /api/pair, or GET /?code= on a page). Tools that keep no
// cookie (stream controllers, hotkey tools) may instead send the API token
// as "Authorization: Bearer <token>", on /api/state and /api/command only.
// Wrong codes and wrong tokens spend one budget for the whole server
// (PairingGuard).

#include "base/Clock.h"
#include "remote/ConnectionGuard.h"
#include "remote/PairingGuard.h"
#include "remote/RemoteHost.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUrlQuery>

#include <functional>
#include <memory>

class QHttpServerRequest;
class QTcpSocket;
class QWebSocket;

namespace mirtos {

class BoardRenderer;

struct RemoteServerOptions {
    quint16 port = 0;      // 0: a free port the system picks
    bool lan = false;      // every address, with the pairing code, instead of loopback only
    QByteArray apiToken{}; // taken for the code on the API in LAN mode; empty: none is
};

class RemoteServer : public QObject {
    Q_OBJECT
public:
    // The largest request taken, headers and body together; a larger one is
    // refused (413) and its connection closed before the rest is read.
    static constexpr qsizetype kMaxRequestBytes = 64 * 1024;
    // The most connections at once, WebSockets included, and from one
    // address (an IPv6 peer by its /64). Never more than a quarter of the
    // descriptors the process may open: the window, the sound and the
    // settings saved at exit keep the rest, however many peers connect.
    static constexpr int kMaxConnections = 128;
    static constexpr int kMaxConnectionsPerAddress = 32;
    // The most WebSocket clients at once, both streams together.
    static constexpr int kMaxWebSocketClients = 16;
    // Wrong pairing codes from one address before it is refused for a while
    // (PairingGuard also pauses everyone after a budget of wrong codes).
    static constexpr int kWrongCodesAllowed = PairingGuard::kWrongCodesPerAddress;
    // The first refusal; each one after it lasts twice as long as the last.
    static constexpr Clock::Duration kFirstRefusal = PairingGuard::kFirstAddressRefusal;
    // The pairing code's digits.
    static constexpr int kCodeDigits = 8;
    // The sessions kept; a new one past them ends the oldest.
    static constexpr int kMaxSessions = 64;
    // How often the state is compared while a /ws client is connected.
    static constexpr Clock::Duration kStateInterval = std::chrono::milliseconds(50);

    // `host` must outlive the server.
    explicit RemoteServer(RemoteHost &host, QObject *parent = nullptr);
    ~RemoteServer() override;

    // Listens (stopping first when listening). False with a Japanese message
    // when the port cannot be had. A new pairing code each time.
    bool start(const RemoteServerOptions &options, QString *error);
    // Closes the listening sockets and every connection.
    void stop();
    bool isListening() const;
    // The bound port; 0 when not listening.
    quint16 port() const;
    bool lan() const { return options_.lan; }
    // The limits for a process that may open `descriptors` descriptors.
    static ConnectionGuard::Limits connectionLimits(int descriptors);
    // The connections held now, and of them those waiting for a request.
    int openConnections() const;
    int idleConnections() const;
    // kCodeDigits digits; empty when not listening. Never logged.
    QString pairingCode() const { return code_; }
    // A new API token, in force at once; the one before it is refused from
    // the next request on.
    void setApiToken(const QByteArray &token) { options_.apiToken = token; }

    // Takes each WebSocket on /ws/board once its Origin, pairing and query
    // passed, with the query (scale, background, chroma), in place of the
    // server's own board stream. The socket is the hook's from then on (it
    // still counts among the clients while it lives).
    std::function<void(std::unique_ptr<QWebSocket>, const QUrlQuery &)> boardStream;

    // Paints /board.png and the board streams on worker threads.
    BoardRenderer &renderer() { return *renderer_; }

Q_SIGNALS:
    // The server stopped listening: sockets handed to the board stream should close.
    void stopped();

private:
    class Http;
    friend class Http;
    enum class Pairing { Paired, Missing, Wrong, Refused, WrongToken, NotBearer };

    void handle(const QHttpServerRequest &request, QTcpSocket *socket);
    void takeWebSockets();
    void acceptWebSocket(std::unique_ptr<QWebSocket> socket);
    void dropStateClient(QWebSocket *socket);
    void pushState();

    // Whether a peer other than this machine showed the code or a session.
    Pairing pairing(const QHostAddress &peer, const QByteArray &codeHeader, const QByteArray &cookies);
    Pairing tryCode(const QHostAddress &peer, const QByteArray &code);
    // An Authorization header's bearer token, checked as a code is.
    Pairing tryToken(const QHostAddress &peer, const QByteArray &authorization);
    bool validSession(const QByteArray &cookies) const;
    QByteArray newSession();

    RemoteHost &host_;
    RemoteServerOptions options_;
    Http *http_ = nullptr;
    std::unique_ptr<ConnectionGuard> guard_;
    quint16 port_ = 0;
    QString code_;
    QList<QByteArray> sessions_; // cookie tokens, for the program's life
    PairingGuard pairing_;
    QList<QWebSocket *> stateClients_;
    int webSocketClients_ = 0;
    RemoteState lastState_;
    IntervalTimer stateTimer_;
    std::unique_ptr<BoardRenderer> renderer_;
};

} // namespace mirtos
