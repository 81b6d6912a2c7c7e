#pragma once
// The address a peer is counted under, for its connections and its wrong
// pairing codes: an IPv4 address as itself (an IPv4 peer of a dual-stack
// socket too), an IPv6 address by its first 64 bits, the block one device
// on a LAN is given and may take any number of addresses from.

#include <QHostAddress>
#include <QString>

namespace mirtos {

QString peerGroup(const QHostAddress &peer);

} // namespace mirtos
