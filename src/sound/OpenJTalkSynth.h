#pragma once
// Open JTalk as a second engine: the `open_jtalk` program with an HTS voice
// file, run as a child process per line. It reads kanji itself, with its
// own dictionary, and writes a WAV file that is read back for the mixer.

#include "sound/VoiceSettings.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QProcess;

namespace mirtos {

struct MonoPcm {
    std::vector<std::int16_t> samples;
    int sampleRate = 0;
};

// A RIFF WAV of 16-bit PCM, one channel (what open_jtalk writes). Nothing
// for any other format or a damaged file; a short data chunk yields what
// is there.
std::optional<MonoPcm> readMonoWav(QByteArrayView data);

class OpenJTalkSynth {
public:
    // The dictionary Debian's open-jtalk-mecab-naist-jdic installs.
    static QString defaultDictionary() { return QStringLiteral("/var/lib/mecab/dic/open-jtalk/naist-jdic"); }
    // `open_jtalk` on PATH, or empty.
    static QString findProgram();

    OpenJTalkSynth(QString program, QString voice, QString dictionary = defaultDictionary());
    ~OpenJTalkSynth();
    OpenJTalkSynth(const OpenJTalkSynth &) = delete;
    OpenJTalkSynth &operator=(const OpenJTalkSynth &) = delete;

    void setSettings(const VoiceSettings &settings) { settings_ = settings.clamped(); }
    // The program's arguments for one line written to `out`.
    QStringList arguments(const QString &out) const;

    // Starts the program on the text and returns; `done` runs on this thread
    // with the samples, empty when the program failed. Cuts off the line
    // before.
    void speakAsync(const QString &text, std::function<void(MonoPcm)> done);
    // Kills the running program; its `done` never runs.
    void cancel();

private:
    QString program_, voice_, dictionary_;
    VoiceSettings settings_;
    QTemporaryDir dir_;
    QProcess *running_ = nullptr;
    std::uint64_t lines_ = 0;
};

} // namespace mirtos
