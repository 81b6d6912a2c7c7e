#include "remote/PeerGroup.h"

namespace mirtos {

QString peerGroup(const QHostAddress &peer)
{
    bool v4 = false;
    const quint32 ip = peer.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(ip).toString();
    if (peer.protocol() != QAbstractSocket::IPv6Protocol)
        return peer.toString();
    Q_IPV6ADDR block = peer.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        block[i] = 0;
    return QHostAddress(block).toString() + QStringLiteral("/64");
}

} // namespace mirtos
