#pragma once
// Who may try a pairing code now. One budget of wrong codes for the whole
// server: after kWrongCodesPerPause wrong codes from anywhere, nobody may
// try a code for a pause that doubles each time, from kFirstPause up to
// kLongestPause, so that guessing from many addresses gains nothing. The
// pauses are forgotten after kForgetAfter without a wrong code; a right
// code starts the count of wrong ones anew, not the pauses.
//
// An address (peerGroup) that gives kWrongCodesPerAddress wrong codes in a
// row is also refused for kFirstAddressRefusal, twice as long each time, so
// one device's mistakes are held back before they spend everyone's budget.
// Those refusals are kept for at most kMaxAddresses addresses, the longest
// quiet forgotten first: the budget alone bounds the guesses.
//
// With the 8-digit code: at most 290 guesses in the first day and 240 a
// day after (10 an hour), about 570 years to guess the code on average.

#include "base/Clock.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

namespace mirtos {

class PairingGuard {
public:
    static constexpr int kWrongCodesPerPause = 10;
    static constexpr Clock::Duration kFirstPause = std::chrono::minutes(1);
    static constexpr Clock::Duration kLongestPause = std::chrono::hours(1);
    static constexpr Clock::Duration kForgetAfter = std::chrono::hours(24);
    static constexpr int kWrongCodesPerAddress = 5;
    static constexpr Clock::Duration kFirstAddressRefusal = std::chrono::seconds(30);
    static constexpr int kMaxAddresses = 256;

    struct Refusal {
        bool everyone = false; // the whole server's pause, not the address's own
        qint64 seconds = 0;    // until a code may be tried again, rounded up
    };
    // Why `group` may not try a code now; none when it may.
    std::optional<Refusal> refusal(const QString &group) const;
    // A wrong code from `group`, which was not refused.
    void wrong(const QString &group);
    // The right code from `group`.
    void right(const QString &group);
    // The addresses whose wrong codes are kept.
    int addresses() const { return static_cast<int>(addresses_.size()); }
    void clear();

private:
    struct Address {
        int wrong = 0;   // wrong codes since the last refusal
        int refused = 0; // refusals so far
        Clock::TimePoint until{};
        Clock::TimePoint last{}; // its last wrong code
    };
    void makeRoom();

    int wrong_ = 0;  // wrong codes since the last pause
    int pauses_ = 0; // pauses so far
    Clock::TimePoint pausedUntil_{};
    std::optional<Clock::TimePoint> lastWrong_;
    QHash<QString, Address> addresses_;
};

} // namespace mirtos
