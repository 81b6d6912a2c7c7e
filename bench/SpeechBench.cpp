/*
 * Measures how long a spoken line takes to come out, at two points: when its samples are passed to
 * playPcm, and when a mixed buffer first holds a non-zero byte. Each benchmark builds a speaker,
 * calls speak(), then pumps the Qt event loop until a timestamp appears. That stamp minus the
 * start is reported as manual time, so polling delay stays out of the result.
 */
#include "BenchAudio.h"
#include "sound/Speaker.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <optional>

namespace {

using namespace mirtos;
using Clock = std::chrono::steady_clock;

// 20 characters, kanji and kana, with a pause.
const QString kLine = QStringLiteral("次は、県立ミルトス記念公園・美術館前です");

QString dictionary()
{
    return QStringLiteral(MIRTOS_SOURCE_DIR "/samples/readings.txt");
}

// Notes when the speech reaches the mixer, and passes everything on.
class TimedBackend final : public SoundBackend {
public:
    explicit TimedBackend(SoundBackend &inner) : inner_(inner) {}
    bool open(int channel, const QString &path) override { return inner_.open(channel, path); }
    void play(int channel, std::function<void()> ended) override { inner_.play(channel, std::move(ended)); }
    void close(int channel) override { inner_.close(channel); }
    bool playPcm(int channel, const std::vector<std::int16_t> &mono, int sampleRate,
                 std::function<void()> ended) override
    {
        // Stamped before forwarding, so the inner backend's own playPcm work is not counted.
        handedOver = Clock::now();
        return inner_.playPcm(channel, mono, sampleRate, std::move(ended));
    }
    std::optional<Clock::time_point> handedOver;

private:
    SoundBackend &inner_;
};

// Gives up after about two seconds even if done() is still false, so callers test the condition
// again afterwards.
template <typename Pred> void runUntil(Pred done)
{
    const auto limit = Clock::now() + std::chrono::seconds(2);
    while (!done() && Clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// From speak() to the samples handed to the mixer: reading, synthesis on
// the worker, and the hop back to the event loop.
void BM_SpeakToMixer(benchmark::State &state)
{
    TimedBackend backend(bench::sdlBackend());
    auto speaker = makeJapaneseSpeaker(backend, dictionary());
    if (!speaker->available()) {
        state.SkipWithError("no speech engine");
        return;
    }
    for (auto _ : state) {
        speaker->stop();
        // A stamp left from an earlier pass would end the wait at once.
        backend.handedOver.reset();
        const auto start = Clock::now();
        speaker->speak(kLine);
        runUntil([&] { return backend.handedOver.has_value(); });
        if (!backend.handedOver) {
            state.SkipWithError("nothing reached the mixer");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*backend.handedOver - start).count());
    }
    speaker->stop();
}
// Each repetition calls the function afresh for one timed speak(), so the aggregates cover 30
// separately built speakers.
BENCHMARK(BM_SpeakToMixer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true);

// To the first mixed buffer that carries the voice.
void BM_SpeakToFirstSound(benchmark::State &state)
{
    SdlSoundBackend &mixer = bench::sdlBackend();
    auto speaker = makeJapaneseSpeaker(mixer, dictionary());
    if (!speaker->available()) {
        state.SkipWithError("no speech engine");
        return;
    }
    // Steady-clock ticks, 0 meaning nothing heard yet; atomic because SDL mixes on its own audio
    // thread.
    std::atomic<std::int64_t> heardAt{0};
    std::atomic<bool> armed{false};
    mixer.setPostMixObserver([&](const std::uint8_t *stream, int len) {
        if (!armed.load())
            return;
        for (int i = 0; i < len; ++i)
            if (stream[i] != 0) {
                heardAt.store(Clock::now().time_since_epoch().count());
                // Disarming keeps later buffers from overwriting the first time.
                armed.store(false);
                return;
            }
    });
    for (auto _ : state) {
        speaker->stop();
        // Cleared before arming: the other way round, a stamp stored in between would be wiped
        // with the observer already disarmed, and the wait would time out.
        heardAt.store(0);
        armed.store(true);
        const auto start = Clock::now();
        speaker->speak(kLine);
        runUntil([&] { return heardAt.load() != 0; });
        if (heardAt.load() == 0) {
            state.SkipWithError("nothing was heard");
            break;
        }
        const auto heard = Clock::time_point(Clock::duration(heardAt.load()));
        state.SetIterationTime(std::chrono::duration<double>(heard - start).count());
    }
    // The observer captures this function's locals by reference, so it must be detached before
    // they go; the break above also leads here.
    mixer.setPostMixObserver({});
    speaker->stop();
}
BENCHMARK(BM_SpeakToFirstSound)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true);

} // namespace
