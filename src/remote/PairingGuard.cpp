#include "remote/PairingGuard.h"

#include <algorithm>

namespace mirtos {

namespace {

qint64 secondsUntil(Clock::TimePoint until)
{
    return std::chrono::ceil<std::chrono::seconds>(until - clock().now()).count();
}

// `first` doubled `times` times, no longer than `longest`.
Clock::Duration doubled(Clock::Duration first, int times, Clock::Duration longest)
{
    Clock::Duration d = first;
    for (int i = 0; i < times && d < longest; ++i)
        d *= 2;
    return std::min(d, longest);
}

} // namespace

std::optional<PairingGuard::Refusal> PairingGuard::refusal(const QString &group) const
{
    const Clock::TimePoint now = clock().now();
    Refusal r;
    if (now < pausedUntil_) {
        r.everyone = true;
        r.seconds = secondsUntil(pausedUntil_);
    }
    const auto it = addresses_.constFind(group);
    if (it != addresses_.constEnd() && now < it->until)
        r.seconds = std::max(r.seconds, secondsUntil(it->until));
    if (r.seconds <= 0)
        return std::nullopt;
    return r;
}

void PairingGuard::wrong(const QString &group)
{
    const Clock::TimePoint now = clock().now();
    if (lastWrong_ && now - *lastWrong_ >= kForgetAfter) {
        wrong_ = 0;
        pauses_ = 0;
    }
    lastWrong_ = now;
    if (++wrong_ >= kWrongCodesPerPause) {
        pausedUntil_ = now + doubled(kFirstPause, pauses_, kLongestPause);
        ++pauses_;
        wrong_ = 0;
    }

    if (!addresses_.contains(group))
        makeRoom();
    Address &a = addresses_[group];
    a.last = now;
    if (++a.wrong >= kWrongCodesPerAddress) {
        // A year at most: the doubling stops long before it could overflow.
        a.until = now + doubled(kFirstAddressRefusal, a.refused, std::chrono::hours(24 * 365));
        ++a.refused;
        a.wrong = 0;
    }
}

void PairingGuard::right(const QString &group)
{
    addresses_.remove(group);
    wrong_ = 0;
}

void PairingGuard::clear()
{
    *this = PairingGuard();
}

void PairingGuard::makeRoom()
{
    while (addresses_.size() >= kMaxAddresses) {
        auto quietest = addresses_.begin();
        for (auto it = addresses_.begin(); it != addresses_.end(); ++it) {
            if (it->last < quietest->last)
                quietest = it;
        }
        addresses_.erase(quietest);
    }
}

} // namespace mirtos
