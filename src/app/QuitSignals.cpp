#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace mirtos {

namespace {

// [0] written by the handler, [1] read by the event loop.
int g_pair[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT};
struct sigaction g_previous[2];
volatile std::sig_atomic_t g_received = 0;

void onQuitSignal(int number)
{
    // Only async-signal-safe calls here.
    const int saved = errno;
    if (g_received) {
        // The end under way may be stuck: the signal's own end, now.
        static constexpr char kText[] = "mirtos: 2 度目のシグナルのため、終了の処理を待たずに終了します。\n";
        [[maybe_unused]] const ssize_t told = ::write(STDERR_FILENO, kText, sizeof kText - 1);
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(number, &fallback, nullptr);
        ::raise(number); // delivered as the handler returns
        errno = saved;
        return;
    }
    g_received = 1;
    // A full pair drops the byte, and one byte already waiting is enough.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pair[0], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> onSignal, QObject *parent)
    : QObject(parent), onSignal_(std::move(onSignal))
{
    if (g_pair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pair) != 0)
        return;
    notifier_ = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte;
        if (::read(g_pair[1], &byte, 1) == 1 && onSignal_)
            onSignal_();
    });
    struct sigaction action = {};
    g_received = 0;
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    for (const int other : kSignals)
        sigaddset(&action.sa_mask, other); // one handler at a time
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

QuitSignals::~QuitSignals()
{
    if (!notifier_)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete notifier_;
    ::close(g_pair[0]);
    ::close(g_pair[1]);
    g_pair[0] = g_pair[1] = -1;
}

} // namespace mirtos

#include "moc_QuitSignals.cpp"
