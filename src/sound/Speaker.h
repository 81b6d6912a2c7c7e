#pragma once
// What the announcements ask of a speech engine.

#include "sound/SoundBackend.h"
#include "sound/VoiceSettings.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace mirtos {

// The mixer channel speech plays on; 0 to 3 are the event sounds.
inline constexpr int kSpeechChannel = 4;
// The channel of the English line that follows a Japanese one.
inline constexpr int kEnglishSpeechChannel = 5;
// The eSpeak NG voice English lines are spoken in: named, never the
// machine's default.
inline constexpr const char *kEnglishVoice = "en-us";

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

class Speaker {
public:
    virtual ~Speaker() = default;
    virtual bool available() const = 0;          // an engine could start
    virtual void speak(const QString &text) = 0; // stops what is spoken, then speaks text (cut to kMaxSpokenLength)
    virtual void stop() = 0;                     // ends speech at once (within 50 ms)
    // Ends the line being spoken by fading it out over `length`; speaking()
    // holds until the fade is over. A line not yet on the mixer, or an
    // engine that cannot fade (this default), stops at once.
    virtual void fadeOut(std::chrono::milliseconds length)
    {
        (void)length;
        stop();
    }
    virtual int status() const = 0; // after speak(): -1 when the engine could not speak, else 0
    virtual bool speaking() const = 0;
    // From speak() until the line's samples reach the back end (or it fails
    // or is stopped): while true, the line has not started on the mixer.
    virtual bool preparing() const { return false; }
    // Takes new voice settings for the next line.
    virtual void configure(const VoiceSettings &) {}
    // The announcement folder of the route set: its readings.txt joins the
    // reading dictionary, its entries winning, read again at each call.
    virtual void useRouteFolder(const QString &) {}

    // Told on the interface thread when the line last given to speak() is
    // over by itself: played to its end, or failed on its way to the mixer;
    // never after stop() or fadeOut(). May be empty.
    std::function<void()> lineEnded;

protected:
    void tellLineEnded() const
    {
        if (lineEnded)
            lineEnded();
    }
};

// The reading dictionary's name in a folder.
inline constexpr const char16_t *kReadingDictionaryName = u"readings.txt";

// What a Japanese speaker tells as it works, on its worker thread: each text
// it reads into kana, and each line's synthesis as it ends. Either may be
// empty.
struct SpeakerObservers {
    std::function<void(const QString &text)> reading;
    std::function<void(const QString &kana, bool cancelled)> synthesised;
};

// MeCab + eSpeak NG through the given back end, on mixer channel 4. The
// dictionary at `readingDictionaryPath` is always read; a route folder's
// goes over it.
std::unique_ptr<Speaker> makeJapaneseSpeaker(SoundBackend &backend, const QString &readingDictionaryPath);
// The same with its MeCab dictionary named (empty: the one mecabrc names),
// for a machine with another dictionary, or none, and told what it does.
std::unique_ptr<Speaker> makeJapaneseSpeaker(SoundBackend &backend, const QString &readingDictionaryPath,
                                             const QString &mecabDictionaryDir, SpeakerObservers observers = {});

// eSpeak NG's kEnglishVoice through the given back end, on mixer channel 5:
// the text is spoken as written, with the voice settings' rate, pitch and
// volume. Not available() when the voice is not installed.
std::unique_ptr<Speaker> makeEnglishSpeaker(SoundBackend &backend);

} // namespace mirtos
