#include "remote/PeerGroup.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirtos {
namespace {

// One device counts once: an IPv4 peer by its address, whichever socket
// took it, an IPv6 peer by the /64 it may pick any address from.
TEST(PeerGroup, CountsAnIpv6PeerByItsBlock)
{
    struct Case {
        const char *a;
        const char *b;
        bool same;
    };
    const std::vector<Case> cases = {
        {"192.168.1.20", "::ffff:192.168.1.20", true},
        {"192.168.1.20", "192.168.1.21", false},
        {"2001:db8:1:2::1", "2001:db8:1:2:ffff:eeee:dddd:cccc", true},
        {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
        {"fe80::1", "fe80::2", true},
        {"::1", "127.0.0.1", false},
    };
    for (const Case &c : cases) {
        const QString a = peerGroup(QHostAddress(QString::fromLatin1(c.a)));
        const QString b = peerGroup(QHostAddress(QString::fromLatin1(c.b)));
        EXPECT_EQ(a == b, c.same) << c.a << " " << c.b << ": " << a.toStdString() << " " << b.toStdString();
    }
}

} // namespace
} // namespace mirtos
