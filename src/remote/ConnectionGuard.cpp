#include "remote/ConnectionGuard.h"

#include "remote/PeerGroup.h"
#include "remote/RequestHead.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

namespace mirtos {

namespace {

// A whole answer with a JSON error, written before the connection closes.
QByteArray closingAnswer(QByteArrayView status, const QString &message)
{
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("queued"), false}, {QStringLiteral("error"), message}})
            .toJson(QJsonDocument::Compact);
    return "HTTP/1.1 " + status.toByteArray() +
           "\r\nContent-Type: application/json\r\nCache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

// One connection's watch, a child of its socket. Its slot is connected to
// the socket's readyRead before the HTTP server's, so it sees every read's
// bytes first. The HTTP server reads every byte that arrives and keeps a
// request's bytes until it is whole, so what is available at each read is
// what that read brought. An upgrade to a WebSocket disconnects the slot
// with the HTTP server's own.
class ConnectionGuard::Watch final : public QObject {
public:
    enum class State { Idle, Head, Body, Closing, WebSocket };

    Watch(ConnectionGuard &guard, QTcpSocket *socket, QString group)
        : QObject(socket), guard_(&guard), socket_(socket), group_(std::move(group))
    {
        setObjectName(name());
        // The socket never holds much more than one whole request.
        socket->setReadBufferSize(guard.limits_.requestBytes + 16 * 1024);
        connect(socket, &QTcpSocket::readyRead, this, &Watch::read);
        connect(socket, &QTcpSocket::disconnected, this, &Watch::leave);
        enter(State::Idle, kIdleTimeout);
    }
    ~Watch() override { leave(); }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    // The name it is found by among its socket's children (it has no meta-object of its own).
    static QString name() { return QStringLiteral("mirtos-connection-watch"); }
    static Watch *of(QTcpSocket *socket)
    {
        return static_cast<Watch *>(socket->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly));
    }

    State state() const { return state_; }
    const QString &group() const { return group_; }
    std::uint64_t since() const { return since_; }

    void answered()
    {
        if (state_ == State::Closing || state_ == State::WebSocket)
            return;
        bytes_ = 0;
        head_.clear();
        enter(State::Idle, kIdleTimeout);
    }

    // Closed to make room for another.
    void close()
    {
        socket_->abort();
        leave();
    }

    // The guard goes first (the server stopped; a socket a board stream
    // took may live on).
    void detach()
    {
        cancelTimer();
        guard_ = nullptr;
    }

private:
    void read()
    {
        if (!guard_ || !socket_->isOpen() || state_ == State::Closing || state_ == State::WebSocket)
            return;
        const qint64 fresh = socket_->bytesAvailable();
        if (fresh <= 0)
            return;
        const qsizetype cap = guard_->limits_.requestBytes;
        if (state_ == State::Idle) {
            started_ = clock().now();
            enter(State::Head, kHeaderDeadline);
        }
        bytes_ += fresh;
        if (state_ == State::Head) {
            head_ += socket_->peek(qMin<qint64>(fresh, cap - head_.size()));
            const RequestHead head = readRequestHead(head_, cap);
            switch (head.verdict) {
            case RequestHead::Verdict::Partial: break;
            case RequestHead::Verdict::BadHeader:
                return refuse("400 Bad Request", QStringLiteral("要求のヘッダーを読めません"));
            case RequestHead::Verdict::BadLength:
                return refuse("400 Bad Request",
                              QStringLiteral("Content-Length が正しくありません（10 進数 1 つにしてください）"));
            case RequestHead::Verdict::TooLarge: return refuseTooLarge();
            case RequestHead::Verdict::Ok:
                head_.clear();
                if (head.upgrade) {
                    enter(State::WebSocket, Clock::Duration::zero());
                    return;
                }
                // Subtracted, not added: a length near the largest number cannot overflow.
                if (!head.chunked && head.body > cap - head.size)
                    return refuseTooLarge();
                enter(State::Body, started_ + kRequestDeadline - clock().now());
                break;
            }
        }
        if (bytes_ > cap)
            refuseTooLarge();
    }

    void refuseTooLarge()
    {
        refuse("413 Payload Too Large",
               QStringLiteral("要求が大きすぎます（%1 バイトまで）").arg(guard_ ? guard_->limits_.requestBytes : 0));
    }

    // Answers and closes; nothing more of this connection reaches the HTTP server.
    void refuse(QByteArrayView status, const QString &message)
    {
        QObject::disconnect(socket_, &QTcpSocket::readyRead, nullptr, nullptr);
        if (socket_->isTransactionStarted())
            socket_->rollbackTransaction();
        socket_->skip(socket_->bytesAvailable());
        socket_->write(closingAnswer(status, message));
        socket_->disconnectFromHost();
        // A peer that reads nothing keeps the answer unsent: cut it off in the end.
        if (socket_->state() != QAbstractSocket::UnconnectedState)
            enter(State::Closing, kHeaderDeadline);
    }

    void expire()
    {
        timer_ = 0;
        switch (state_) {
        case State::Head:
        case State::Body: return refuse("408 Request Timeout", QStringLiteral("要求が時間内に届きませんでした"));
        case State::Idle:
        case State::Closing: return close();
        case State::WebSocket: return;
        }
    }

    // A new state, and the time it may last (zero: no end).
    void enter(State state, Clock::Duration lasts)
    {
        cancelTimer();
        state_ = state;
        if (!guard_)
            return;
        since_ = ++guard_->order_;
        if (state != State::WebSocket)
            timer_ = clock().callAfter(qMax(lasts, Clock::Duration::zero()), [this] { expire(); });
    }

    void cancelTimer()
    {
        if (timer_ != 0)
            clock().cancel(timer_);
        timer_ = 0;
    }

    void leave()
    {
        cancelTimer();
        if (guard_)
            guard_->forget(this);
        guard_ = nullptr;
    }

    ConnectionGuard *guard_;
    QTcpSocket *socket_;
    QString group_;
    State state_ = State::Idle;
    std::uint64_t since_ = 0;
    Clock::TimePoint started_{}; // the first byte of the request being read
    Clock::TimerId timer_ = 0;
    qint64 bytes_ = 0;
    QByteArray head_;
};

ConnectionGuard::ConnectionGuard(const Limits &limits) : limits_(limits) {}

ConnectionGuard::~ConnectionGuard()
{
    for (Watch *watch : std::exchange(watches_, {}))
        watch->detach();
}

bool ConnectionGuard::admit(QTcpSocket *socket)
{
    const QString group = peerGroup(socket->peerAddress());
    const auto fromGroup =
        std::count_if(watches_.begin(), watches_.end(), [&](const Watch *w) { return w->group() == group; });
    if (fromGroup >= limits_.perAddress && !makeRoom(&group))
        return false;
    if (open() >= limits_.total && !makeRoom(nullptr))
        return false;
    watches_.push_back(new Watch(*this, socket, group));
    return true;
}

void ConnectionGuard::refuse(QTcpSocket *socket)
{
    socket->write(closingAnswer("503 Service Unavailable",
                                QStringLiteral("接続が多すぎます。しばらくしてからもう一度試してください")));
    socket->flush();
    socket->abort();
}

void ConnectionGuard::answered(QTcpSocket *socket)
{
    if (Watch *watch = Watch::of(socket))
        watch->answered();
}

int ConnectionGuard::idle() const
{
    return static_cast<int>(std::count_if(watches_.begin(), watches_.end(),
                                          [](const Watch *w) { return w->state() == Watch::State::Idle; }));
}

bool ConnectionGuard::makeRoom(const QString *group)
{
    // Idle and closing connections go first, then unfinished requests; the oldest of each first.
    const auto rank = [](const Watch *w) {
        const bool done = w->state() == Watch::State::Idle || w->state() == Watch::State::Closing;
        return std::pair(done ? 0 : 1, w->since());
    };
    Watch *oldest = nullptr;
    for (Watch *w : watches_) {
        if (w->state() == Watch::State::WebSocket || (group && w->group() != *group))
            continue;
        if (!oldest || rank(w) < rank(oldest))
            oldest = w;
    }
    if (!oldest)
        return false;
    oldest->close();
    return true;
}

void ConnectionGuard::forget(Watch *watch)
{
    watches_.erase(std::remove(watches_.begin(), watches_.end(), watch), watches_.end());
}

} // namespace mirtos
