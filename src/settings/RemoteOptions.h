#pragma once
// The remote control's options: whether its local server runs, on which
// port, and whether devices on the same network may use it. Kept in a
// small file of their own beside the settings file, so the settings file's
// layout stays as it is.

#include "base/SafeFile.h"

#include <QString>

namespace mirtos {

struct RemoteOptions {
    static constexpr int kMinPort = 1024;
    static constexpr int kMaxPort = 65535;
    static constexpr int kDefaultPort = 8080;

    bool enabled = false;
    int port = kDefaultPort;
    bool lan = false; // other devices on the network, with the pairing code

    bool operator==(const RemoteOptions &) const = default;

    // Reads `path`; false, keeping the values, when there is no such file.
    // A value that cannot be read (a port outside kMinPort to kMaxPort
    // among them) keeps its default.
    bool load(const QString &path);
    WriteResult save(const QString &path) const;
};

} // namespace mirtos
