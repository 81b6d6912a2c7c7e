#include "remote/PairingGuard.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

class PairingGuardTest : public ::testing::Test {
protected:
    // `n` wrong codes, each from an address of its own.
    void wrongFromMany(int n)
    {
        for (int i = 0; i < n; ++i, ++next_)
            guard.wrong(QStringLiteral("10.0.%1.%2").arg(next_ / 256).arg(next_ % 256));
    }
    qint64 pausedFor() const
    {
        const auto r = guard.refusal(QStringLiteral("192.168.1.99"));
        return r && r->everyone ? r->seconds : 0;
    }

    ManualClock manual;
    ScopedClock scoped{manual};
    PairingGuard guard;

private:
    int next_ = 0;
};

// Every ten wrong codes pause everyone: 1 minute, then twice as long each
// time up to an hour; a day without a wrong code forgets the pauses.
TEST_F(PairingGuardTest, PausesForEveryoneDoubleUpToAnHour)
{
    const qint64 expected[] = {60, 120, 240, 480, 960, 1920, 3600, 3600};
    for (const qint64 seconds : expected) {
        wrongFromMany(PairingGuard::kWrongCodesPerPause - 1);
        EXPECT_EQ(pausedFor(), 0);
        wrongFromMany(1);
        EXPECT_EQ(pausedFor(), seconds);
        manual.advance(std::chrono::seconds(seconds));
        EXPECT_EQ(pausedFor(), 0);
    }
    manual.advance(PairingGuard::kForgetAfter);
    wrongFromMany(PairingGuard::kWrongCodesPerPause);
    EXPECT_EQ(pausedFor(), 60);
}

// A right code starts the count of wrong ones anew, not the pauses.
TEST_F(PairingGuardTest, ARightCodeStartsTheCountAnew)
{
    wrongFromMany(PairingGuard::kWrongCodesPerPause);
    manual.advance(PairingGuard::kFirstPause);
    wrongFromMany(PairingGuard::kWrongCodesPerPause - 1);
    guard.right(QStringLiteral("192.168.1.5"));
    wrongFromMany(PairingGuard::kWrongCodesPerPause - 1);
    EXPECT_EQ(pausedFor(), 0);
    wrongFromMany(1);
    EXPECT_EQ(pausedFor(), 120);
}

// Wrong codes from ever new addresses keep at most kMaxAddresses of them:
// the latest are kept, the longest quiet forgotten.
TEST_F(PairingGuardTest, KeepsABoundedNumberOfAddresses)
{
    const QString first = QStringLiteral("10.0.0.0");
    const int total = 4 * PairingGuard::kMaxAddresses;
    for (int i = 0; i < total; ++i) {
        wrongFromMany(1);
        manual.advance(1h); // past any pause
        EXPECT_LE(guard.addresses(), PairingGuard::kMaxAddresses);
    }
    const QString last = QStringLiteral("10.0.%1.%2").arg((total - 1) / 256).arg((total - 1) % 256);
    guard.right(QStringLiteral("192.168.1.5")); // no pause for everyone in the way
    for (int i = 1; i < PairingGuard::kWrongCodesPerAddress; ++i) {
        guard.wrong(last);
        guard.wrong(first);
    }
    const auto lastRefusal = guard.refusal(last);
    ASSERT_TRUE(lastRefusal.has_value()) << "the latest address's first wrong code was kept";
    EXPECT_FALSE(lastRefusal->everyone);
    EXPECT_EQ(lastRefusal->seconds, 30);
    EXPECT_FALSE(guard.refusal(first).has_value()) << "the first address was forgotten";
}

} // namespace
} // namespace mirtos
