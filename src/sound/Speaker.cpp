#include "sound/Speaker.h"

#include "base/Paths.h"
#include "sound/OpenJTalkSynth.h"
#include "sound/SpeechReading.h"
#include "sound/SpeechSynth.h"

#include <cstdint>
#include <utility>

namespace mirtos {

namespace {

// The part every engine shares: a line's samples on its mixer channel, the
// line's state, and the serial that makes samples of a stopped line stale.
class MixerSpeaker : public Speaker {
public:
    MixerSpeaker(SoundBackend &backend, int channel) : backend_(backend), channel_(channel) {}

    int status() const override { return status_; }
    bool speaking() const override { return speaking_; }
    bool preparing() const override { return preparing_; }

    void fadeOut(std::chrono::milliseconds length) override
    {
        // Its samples on the mixer: the line's own end comes at the fade's.
        if (speaking_ && !preparing_ && backend_.fadeOut(channel_, length)) {
            fading_ = true;
            return;
        }
        stop();
    }

protected:
    // Ends the line on the mixer; whatever is still on its way belongs to
    // an older serial.
    void stopPlaying()
    {
        ++serial_;
        backend_.close(channel_);
        speaking_ = false;
        preparing_ = false;
        fading_ = false;
    }
    // A new line, not yet on the mixer: its serial.
    std::uint64_t begin()
    {
        status_ = 0;
        speaking_ = true;
        preparing_ = true;
        return serial_;
    }
    void fail() { status_ = -1; }
    void play(std::uint64_t serial, const std::vector<std::int16_t> &samples, int sampleRate)
    {
        if (serial != serial_)
            return;
        preparing_ = false;
        const bool playing = !samples.empty() && backend_.playPcm(channel_, samples, sampleRate, [this, serial] {
            if (serial != serial_)
                return;
            speaking_ = false;
            if (!std::exchange(fading_, false))
                tellLineEnded();
        });
        if (!playing) {
            status_ = -1;
            speaking_ = false;
            tellLineEnded();
        }
    }

    SoundBackend &backend_;

private:
    const int channel_;
    int status_ = 0;
    bool speaking_ = false;
    bool preparing_ = false;
    bool fading_ = false; // the line ends by fadeOut(), not by itself
    std::uint64_t serial_ = 0;
};

// The reading (MeCab) and the synthesis run on the synthesiser's worker,
// and the samples go to the mixer when it is done. With an Open JTalk voice
// configured and the program installed, that program speaks instead, given
// the text with the reading dictionary applied (no MeCab).
class JapaneseSpeaker final : public MixerSpeaker {
public:
    JapaneseSpeaker(SoundBackend &backend, const QString &readingDictionaryPath, const QString &mecabDictionaryDir,
                    SpeakerObservers observers)
        : MixerSpeaker(backend, kSpeechChannel), reading_(mecabDictionaryDir, std::move(observers.reading)),
          ownDictionary_(readingDictionaryPath), synth_(std::move(observers.synthesised))
    {
        // Without the IPA dictionary the reading falls back to each kanji's
        // own reading (and says so): still worth speaking.
        reading_.open();
        available_ = synth_.open();
        reading_.usePlaceNames(ReadingConverter::bundledPlaceNames());
        reading_.loadDictionary(ownDictionary_);
        configure(VoiceSettings{});
    }
    ~JapaneseSpeaker() override { stop(); }

    bool available() const override { return available_ || jtalk_; }

    void configure(const VoiceSettings &settings) override
    {
        const VoiceSettings v = settings.clamped();
        synth_.setRate(v.rate);
        synth_.setPitch(v.pitch);
        synth_.setVolume(v.volume);

        const QString program =
            v.engine == u"open_jtalk" && !v.htsVoice.isEmpty() ? OpenJTalkSynth::findProgram() : QString();
        if (program.isEmpty()) {
            if (jtalk_) {
                stop();
                jtalk_.reset();
            }
            return;
        }
        if (!jtalk_ || jtalkProgram_ != program || jtalkVoice_ != v.htsVoice) {
            stop();
            jtalk_ = std::make_unique<OpenJTalkSynth>(program, v.htsVoice);
            jtalkProgram_ = program;
            jtalkVoice_ = v.htsVoice;
        }
        jtalk_->setSettings(v);
    }

    void speak(const QString &whole) override
    {
        const QString text = cutToSpokenLength(whole);
        stop();
        if (!available())
            return fail();
        const std::uint64_t serial = begin();
        if (jtalk_) {
            jtalk_->speakAsync(reading_.withDictionaryReadings(text),
                               [this, serial](MonoPcm pcm) { play(serial, pcm.samples, pcm.sampleRate); });
            return;
        }
        // The worker is joined before reading_ goes (declared after it).
        synth_.speakAsync(
            text, [this](const QString &line) { return reading_.reading(line); },
            [this, serial](std::vector<std::int16_t> samples) { play(serial, samples, synth_.sampleRate()); });
    }

    void useRouteFolder(const QString &folder) override
    {
        const FoundFile route =
            folder.isEmpty() ? FoundFile{} : findFileNoCase(folder, QString::fromUtf16(kReadingDictionaryName));
        reading_.loadDictionaries({ownDictionary_, route.path});
    }

    void stop() override
    {
        synth_.cancel();
        if (jtalk_)
            jtalk_->cancel();
        stopPlaying();
    }

private:
    ReadingConverter reading_;
    QString ownDictionary_;
    SpeechSynth synth_;
    std::unique_ptr<OpenJTalkSynth> jtalk_;
    QString jtalkProgram_, jtalkVoice_;
    bool available_ = false;
};

// English as written, through eSpeak NG's kEnglishVoice on the same worker
// rules as the Japanese voice.
class EnglishSpeaker final : public MixerSpeaker {
public:
    explicit EnglishSpeaker(SoundBackend &backend)
        : MixerSpeaker(backend, kEnglishSpeechChannel), synth_({}, kEnglishVoice)
    {
        available_ = synth_.open();
        configure(VoiceSettings{});
    }
    ~EnglishSpeaker() override { stop(); }

    bool available() const override { return available_; }

    void configure(const VoiceSettings &settings) override
    {
        const VoiceSettings v = settings.clamped();
        synth_.setRate(v.rate);
        synth_.setPitch(v.pitch);
        synth_.setVolume(v.volume);
    }

    void speak(const QString &whole) override
    {
        const QString text = cutToSpokenLength(whole);
        stop();
        if (!available_)
            return fail();
        const std::uint64_t serial = begin();
        synth_.speakAsync(
            text, [this, serial](std::vector<std::int16_t> samples) { play(serial, samples, synth_.sampleRate()); });
    }

    void stop() override
    {
        synth_.cancel();
        stopPlaying();
    }

private:
    SpeechSynth synth_;
    bool available_ = false;
};

} // namespace

std::unique_ptr<Speaker> makeJapaneseSpeaker(SoundBackend &backend, const QString &readingDictionaryPath)
{
    return makeJapaneseSpeaker(backend, readingDictionaryPath, QString());
}

std::unique_ptr<Speaker> makeJapaneseSpeaker(SoundBackend &backend, const QString &readingDictionaryPath,
                                             const QString &mecabDictionaryDir, SpeakerObservers observers)
{
    return std::make_unique<JapaneseSpeaker>(backend, readingDictionaryPath, mecabDictionaryDir, std::move(observers));
}

std::unique_ptr<Speaker> makeEnglishSpeaker(SoundBackend &backend)
{
    return std::make_unique<EnglishSpeaker>(backend);
}

} // namespace mirtos
