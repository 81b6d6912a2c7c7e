#include "BenchAudio.h"
#include "sound/MidiBytes.h"
#include "sound/OfflineMixer.h"
#include "sound/SdlSoundBackend.h"
#include "sound/SoundPlayer.h"
#include "sound/Speaker.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using namespace mirtos;

QString data(const char *name)
{
    return QStringLiteral(MIRTOS_SOURCE_DIR "/tests/data/") + QString::fromLatin1(name);
}

SdlSoundBackend &backend()
{
    return bench::sdlBackend();
}

// One minute of a recording's track, rendered a video frame (1/30 s) at a
// time as the recorder takes it, with a chime and a spoken line of four
// seconds always playing: a chime every 3 s on S1, a line every 5 s on the
// speech channel. Registered before the live mixer's benchmarks: SDL_mixer
// opens one device per process, and the live mixer's stays open once made.
void BM_OfflineMixRender(benchmark::State &state)
{
    ManualClock time;
    ScopedClock useTime(time);
    OfflineMixer mixer;
    if (!mixer.ready()) {
        state.SkipWithError("the live mixer holds SDL's audio: run with --benchmark_filter=OfflineMix");
        return;
    }
    if (!mixer.open(0, data("tone-1s.wav"))) {
        state.SkipWithError("the chime does not decode");
        return;
    }
    std::vector<std::int16_t> voice(4 * 22050);
    for (std::size_t i = 0; i < voice.size(); ++i)
        voice[i] =
            static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 220 * static_cast<double>(i) / 22050));
    constexpr int kFps = 30;
    const std::size_t frameSamples = static_cast<std::size_t>(mixer.sampleRate() / kFps);
    std::vector<std::int16_t> out(frameSamples * OfflineMixer::kTrackChannels);
    for (auto _ : state) {
        for (int frame = 0; frame < 60 * kFps; ++frame) {
            if (frame % (3 * kFps) == 0)
                mixer.play(0, {});
            if (frame % (5 * kFps) == 0)
                mixer.playPcm(kSpeechChannel, voice, 22050, {});
            time.advance(std::chrono::nanoseconds(std::chrono::seconds(1)) / kFps);
            mixer.render(out.data(), frameSamples);
        }
        benchmark::DoNotOptimize(out.data());
    }
    mixer.close(0);
    mixer.close(kSpeechChannel);
}
BENCHMARK(BM_OfflineMixRender)->Unit(benchmark::kMillisecond);

// From PlaySnd of a cached WAV to the mixer handing its first samples to the
// device (the post-mix stage, on the audio thread).
void BM_PlaySndLatency(benchmark::State &state)
{
    SdlSoundBackend &b = backend();
    SoundPlayer player(b);
    std::atomic<std::int64_t> heardAt{0};
    std::atomic<bool> armed{false};
    b.setPostMixObserver([&](const std::uint8_t *stream, int len) {
        if (!armed.load())
            return;
        for (int i = 0; i < len; ++i)
            if (stream[i] != 0) {
                heardAt.store(std::chrono::steady_clock::now().time_since_epoch().count());
                armed.store(false);
                return;
            }
    });
    const QString wav = data("tone-1s.wav");
    player.PlaySnd(wav, QStringLiteral("S1"), 0, 0); // decoded into the cache
    for (auto _ : state) {
        player.CloseAllSnd();
        std::this_thread::sleep_for(std::chrono::milliseconds(15)); // let the channel fall silent
        heardAt.store(0);
        armed.store(true);
        const auto start = std::chrono::steady_clock::now();
        player.PlaySnd(wav, QStringLiteral("S1"), 0, 0);
        while (heardAt.load() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
            std::this_thread::yield();
        const auto heard = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(heardAt.load()));
        state.SetIterationTime(std::chrono::duration<double>(heard - start).count());
    }
    b.setPostMixObserver({});
    player.CloseAllSnd();
}
BENCHMARK(BM_PlaySndLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_DecodeMp3TwoSeconds(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(backend().decodeUncached(data("tone-2s.mp3")));
}
BENCHMARK(BM_DecodeMp3TwoSeconds)->Unit(benchmark::kMillisecond);

void BM_DecodeMidiTwoSeconds(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(backend().decodeUncached(data("note-2s.mid")));
}
BENCHMARK(BM_DecodeMidiTwoSeconds)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// What a ten-minute MIDI costs the interface thread: the open call alone
// (the music renders on the decoder thread). The time to the decoded sound
// is counted apart, as "decoded_s". A file of its own each time: none
// comes from the cache.
void BM_OpenTenMinuteMidi(benchmark::State &state)
{
    QTemporaryDir dir;
    SdlSoundBackend &b = backend();
    double decoded = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.close(0);
        const QString midi = dir.filePath(QStringLiteral("long%1.mid").arg(n));
        QFile f(midi);
        if (!f.open(QIODevice::WriteOnly) || f.write(test::heldNoteMidi(599)) < 0) {
            state.SkipWithError("cannot write the MIDI file");
            return;
        }
        f.close();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!b.open(0, midi)) {
            state.SkipWithError("the MIDI file was refused");
            return;
        }
        state.PauseTiming();
        while (b.decoding(0))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        decoded += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++n;
        state.ResumeTiming();
    }
    b.close(0);
    state.counters["decoded_s"] = n ? decoded / n : 0;
}
BENCHMARK(BM_OpenTenMinuteMidi)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
