#include "sound/Speaker.h"

#include "base/Paths.h"
#include "sound/OpenJTalkSynth.h"
#include "sound/SpeechReading.h"
#include "sound/SpeechSynth.h"

#include <cstdint>

namespace mirtos {

namespace {

// The reading (MeCab) and the synthesis run on the synthesiser's worker,
// and the samples go to the mixer when it is done. With an Open JTalk voice
// configured and the program installed, that program speaks instead, given
// the text with the reading dictionary applied (no MeCab).
class JapaneseSpeaker final : public Speaker {
public:
    JapaneseSpeaker(SoundBackend &backend, const QString &readingDictionaryPath, const QString &mecabDictionaryDir,
                    SpeakerObservers observers)
        : backend_(backend), reading_(mecabDictionaryDir, std::move(observers.reading)),
          ownDictionary_(readingDictionaryPath), synth_(std::move(observers.synthesised))
    {
        // Without the IPA dictionary the reading falls back to each kanji's
        // own reading (and says so): still worth speaking.
        reading_.open();
        available_ = synth_.open();
        reading_.loadDictionary(ownDictionary_);
        configure(VoiceSettings{});
    }
    ~JapaneseSpeaker() override { stop(); }

    bool available() const override { return available_ || jtalk_; }
    int status() const override { return status_; }
    bool speaking() const override { return speaking_; }
    bool preparing() const override { return preparing_; }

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
        if (!available()) {
            status_ = -1;
            return;
        }
        status_ = 0;
        speaking_ = true;
        preparing_ = true;
        const std::uint64_t serial = serial_;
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

    void fadeOut(std::chrono::milliseconds length) override
    {
        // Its samples on the mixer: the line's own end comes at the fade's.
        if (speaking_ && !preparing_ && backend_.fadeOut(kSpeechChannel, length))
            return;
        stop();
    }

    void stop() override
    {
        // Whatever is still on its way belongs to an older serial.
        ++serial_;
        synth_.cancel();
        if (jtalk_)
            jtalk_->cancel();
        backend_.close(kSpeechChannel);
        speaking_ = false;
        preparing_ = false;
    }

private:
    void play(std::uint64_t serial, const std::vector<std::int16_t> &samples, int sampleRate)
    {
        if (serial != serial_)
            return;
        preparing_ = false;
        const bool playing = !samples.empty() && backend_.playPcm(kSpeechChannel, samples, sampleRate, [this, serial] {
            if (serial == serial_)
                speaking_ = false;
        });
        if (!playing) {
            status_ = -1;
            speaking_ = false;
        }
    }

    SoundBackend &backend_;
    ReadingConverter reading_;
    QString ownDictionary_;
    SpeechSynth synth_;
    std::unique_ptr<OpenJTalkSynth> jtalk_;
    QString jtalkProgram_, jtalkVoice_;
    bool available_ = false;
    int status_ = 0;
    bool speaking_ = false;
    bool preparing_ = false;
    std::uint64_t serial_ = 0;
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

} // namespace mirtos
