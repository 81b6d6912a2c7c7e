#pragma once
// What the announcements ask of a speech engine.

#include "sound/SoundBackend.h"

#include <QString>

#include <memory>

namespace mirtos {

class Speaker {
public:
    virtual ~Speaker() = default;
    virtual bool available() const = 0;          // an engine could start
    virtual void speak(const QString &text) = 0; // stops what is spoken, then speaks text
    virtual void stop() = 0;                     // ends speech at once (within 50 ms)
    virtual int status() const = 0;              // after speak(): -1 when the engine could not speak, else 0
    virtual bool speaking() const = 0;
};

// MeCab + eSpeak NG through the given back end, on mixer channel 4.
std::unique_ptr<Speaker> makeJapaneseSpeaker(SoundBackend &backend, const QString &readingDictionaryPath);

} // namespace mirtos
