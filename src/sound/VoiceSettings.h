#pragma once
// How the voice sounds: rate, pitch, volume and engine, kept in a small file
// of its own beside the settings file.

#include "base/SafeFile.h"

#include <QString>

namespace mirtos {

struct VoiceSettings {
    int rate = 160;   // words a minute, 80 to 450
    int pitch = 50;   // 0 to 100
    int volume = 100; // 0 to 200
    QString engine = QStringLiteral("espeak-ng");
    QString voice = QStringLiteral("ja");
    QString htsVoice; // an Open JTalk voice file, when that engine is chosen

    // Values outside their ranges are brought inside.
    VoiceSettings clamped() const;
    bool load(const QString &path); // false: no file, the values stay
    // Replaces the file whole; on failure the old one stays.
    WriteResult save(const QString &path) const;
    friend bool operator==(const VoiceSettings &, const VoiceSettings &) = default;
};

// Saves `v` to `path`; a failure is shown to the user with the file and the
// reason. Returns whether it was saved.
bool saveVoiceSettings(const VoiceSettings &v, const QString &path);

} // namespace mirtos
