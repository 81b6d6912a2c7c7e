#pragma once
// SIGTERM and SIGINT (a session logout, `kill`, Ctrl+C in a terminal) as an
// ordinary event: the handler only writes a byte to a socket pair, and the
// event loop reads it and runs the given step there. A second signal does
// not wait for the first's step: it ends the program at once, as the
// signal does without a handler, after a line on standard error.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace mirtos {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Takes over both signals for the object's lifetime; `onSignal` runs on
    // the event loop for the first signal received.
    explicit QuitSignals(std::function<void()> onSignal, QObject *parent = nullptr);
    ~QuitSignals() override;

    // Whether the handlers are in place (the socket pair could be made).
    bool installed() const { return notifier_ != nullptr; }

private:
    std::function<void()> onSignal_;
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace mirtos
