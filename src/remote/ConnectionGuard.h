#pragma once
// Keeps the remote server's connections within bounds, each from its first
// byte, before Qt's HTTP server reads it:
// - a request's head must come within kHeaderDeadline of its first byte and
//   the whole request within kRequestDeadline (408, then closed); a
//   connection waiting for its next request is closed after kIdleTimeout;
// - the server holds at most `total` connections, and `perAddress` from one
//   address (peerGroup): when either is full, a new connection closes the
//   oldest idle one of that address or of the server, else the oldest
//   unfinished request; when nothing can be closed it is refused (503);
// - a request over `requestBytes`, headers and body together, is refused
//   (413) as soon as its head announces it or its bytes pass the cap, before
//   the rest is read; a head whose body size is unclear (RequestHead) is
//   refused (400).
// A connection that asks for a WebSocket is left to the server, which caps
// those itself. Every step runs on the injectable clock.

#include "base/Clock.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <vector>

class QTcpSocket;

namespace mirtos {

class ConnectionGuard {
public:
    struct Limits {
        int total = 128;
        int perAddress = 32;
        qsizetype requestBytes = 64 * 1024;
    };
    static constexpr Clock::Duration kHeaderDeadline = std::chrono::seconds(5);
    static constexpr Clock::Duration kRequestDeadline = std::chrono::seconds(10);
    static constexpr Clock::Duration kIdleTimeout = std::chrono::seconds(30);

    explicit ConnectionGuard(const Limits &limits);
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard &) = delete;
    ConnectionGuard &operator=(const ConnectionGuard &) = delete;

    // Watches `socket`, a connection just taken, making room for it; false
    // when no room can be made, and the caller refuses it (refuse()).
    bool admit(QTcpSocket *socket);
    // Answers a connection that found no room (503) and closes it.
    static void refuse(QTcpSocket *socket);
    // The request on `socket` was answered: it waits for the next one.
    static void answered(QTcpSocket *socket);

    const Limits &limits() const { return limits_; }
    // The connections held, and of them those waiting for a request.
    int open() const { return static_cast<int>(watches_.size()); }
    int idle() const;

private:
    class Watch;
    friend class Watch;

    // Closes the oldest connection that may go, of `group` when given; false when none may.
    bool makeRoom(const QString *group);
    void forget(Watch *watch);

    Limits limits_;
    std::vector<Watch *> watches_;
    std::uint64_t order_ = 0; // counts changes of state: the oldest has the lowest
};

} // namespace mirtos
