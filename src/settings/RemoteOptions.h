#pragma once
// The remote control's options: whether its local server runs, on which
// port, whether devices on the same network may use it, and the API token
// that lets tools which cannot pair use it from there. Kept in a small file
// of their own beside the settings file, so the settings file's layout
// stays as it is; that file holds a secret, so only its owner may read it.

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
    // URL-safe text (A-Z a-z 0-9 - _) of kMinTokenChars to kMaxTokenChars;
    // empty until one is first needed.
    QString token{};
    static constexpr int kMinTokenChars = 22; // 128 bits
    static constexpr int kMaxTokenChars = 128;

    bool operator==(const RemoteOptions &) const = default;

    // Reads `path`; false, keeping the values, when there is no such file.
    // A value that cannot be read (a port outside kMinPort to kMaxPort, a
    // token not of its form among them) keeps its default. A file holding
    // a token that others may read is made the owner's alone.
    bool load(const QString &path);
    // Writes the file readable by its owner only.
    WriteResult save(const QString &path) const;

    // A new token: 256 bits from the system's secure source, 43 characters.
    static QString newToken();
    static bool validToken(const QString &token);
};

} // namespace mirtos
