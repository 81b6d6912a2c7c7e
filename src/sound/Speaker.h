#pragma once
// What the announcements ask of a speech engine.

#include "base/SafeFile.h"
#include "sound/SoundBackend.h"

#include <QString>

#include <memory>

namespace mirtos {

// The mixer channel speech plays on; 0 to 3 are the event sounds.
inline constexpr int kSpeechChannel = 4;

// The longest text spoken, in UTF-16 code units: a line of a few minutes.
// Longer texts are cut, so reading and synthesis stay bounded.
inline constexpr qsizetype kMaxSpokenLength = 2000;

// `text` cut at kMaxSpokenLength, never inside a surrogate pair.
inline QString cutToSpokenLength(const QString &text)
{
    if (text.size() <= kMaxSpokenLength)
        return text;
    return text.left(text[kMaxSpokenLength - 1].isHighSurrogate() ? kMaxSpokenLength - 1 : kMaxSpokenLength);
}

// How the voice sounds; kept in a small file of its own.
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

class Speaker {
public:
    virtual ~Speaker() = default;
    virtual bool available() const = 0;          // an engine could start
    virtual void speak(const QString &text) = 0; // stops what is spoken, then speaks text (cut to kMaxSpokenLength)
    virtual void stop() = 0;                     // ends speech at once (within 50 ms)
    virtual int status() const = 0;              // after speak(): -1 when the engine could not speak, else 0
    virtual bool speaking() const = 0;
    // From speak() until the line's samples reach the back end (or it fails
    // or is stopped): while true, the line has not started on the mixer.
    virtual bool preparing() const { return false; }
    // Takes new voice settings for the next line.
    virtual void configure(const VoiceSettings &) {}
    // The announcement folder of the route set: its readings.txt joins the
    // reading dictionary, its entries winning, read again at each call.
    virtual void useRouteFolder(const QString &) {}
};

// The reading dictionary's name in a folder.
inline constexpr const char16_t *kReadingDictionaryName = u"readings.txt";

// MeCab + eSpeak NG through the given back end, on mixer channel 4. The
// dictionary at `readingDictionaryPath` is always read; a route folder's
// goes over it.
std::unique_ptr<Speaker> makeJapaneseSpeaker(SoundBackend &backend, const QString &readingDictionaryPath);
// The same with its MeCab dictionary named (empty: the one mecabrc names),
// for a machine with another dictionary, or none.
std::unique_ptr<Speaker> makeJapaneseSpeaker(SoundBackend &backend, const QString &readingDictionaryPath,
                                             const QString &mecabDictionaryDir);

} // namespace mirtos
