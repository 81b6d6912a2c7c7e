#include "sound/SpeechSynth.h"

#include "sound/SoftLimiter.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <future>

namespace mirtos {

namespace {

// eSpeak is one per process; whichever worker calls it holds this.
std::mutex g_espeakMutex;
int g_sampleRate = 0; // 0: not started yet; -1: failed to start

// Both flags are borrowed and must outlive the espeak_Synth call. `alsoCancel` may be null;
// `cancel` may not.
struct Collector {
    std::vector<std::int16_t> samples;
    const std::atomic<bool> *cancel = nullptr;
    const std::atomic<bool> *alsoCancel = nullptr;
};
Collector *g_collector = nullptr; // the synthesis running under g_espeakMutex

// eSpeak hands over the sound in chunks. The flags are checked at each one, so a cancel takes
// effect at the next chunk and the samples gathered before it stay in the collector.
int collect(short *wav, int count, espeak_EVENT *)
{
    Collector *c = g_collector;
    // Returning 1 ends espeak_Synth at once; espeak_Cancel would not.
    if (!c || c->cancel->load() || (c->alsoCancel && c->alsoCancel->load()))
        return 1;
    if (wav && count > 0)
        c->samples.insert(c->samples.end(), wav, wav + count);
    return 0;
}

// Under g_espeakMutex.
int startEspeak()
{
    if (g_sampleRate == 0) {
        // Without the option a missing data directory ends the whole program.
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate > 0) {
            espeak_SetSynthCallback(&collect);
            g_sampleRate = rate;
        } else {
            g_sampleRate = -1;
        }
    }
    return g_sampleRate;
}

// The voice eSpeak speaks in now; empty before the first is chosen.
QByteArray g_voice;

// Under g_espeakMutex, after startEspeak(): the voice is global too, and
// choosing it again costs a load of its data.
bool useVoice(const QByteArray &voice)
{
    if (voice == g_voice)
        return true;
    if (voice.isEmpty() || espeak_SetVoiceByName(voice.constData()) != EE_OK)
        return false;
    g_voice = voice;
    return true;
}

// The loudest eSpeak speaks without clipping.
constexpr int kEspeakLoudest = 100;

struct Parameters {
    int rate, pitch, volume;
    QByteArray voice;
};

std::vector<std::int16_t> synthesiseNow(const QByteArray &utf8, const Parameters &p, const std::atomic<bool> &cancel,
                                        const std::atomic<bool> *alsoCancel)
{
    std::lock_guard lock(g_espeakMutex);
    if (startEspeak() <= 0 || utf8.isEmpty() || !useVoice(p.voice))
        return {};
    // The parameters are global too: set them for every synthesis.
    espeak_SetParameter(espeakRATE, p.rate, 0);
    espeak_SetParameter(espeakPITCH, p.pitch, 0);
    // eSpeak clips what passes full scale: above 100 it speaks at 100 and
    // the rest of the volume goes through the soft limiter.
    espeak_SetParameter(espeakVOLUME, std::min(p.volume, kEspeakLoudest), 0);
    Collector collector;
    collector.cancel = &cancel;
    collector.alsoCancel = alsoCancel;
    g_collector = &collector;
    espeak_Synth(utf8.constData(), static_cast<size_t>(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                 nullptr);
    g_collector = nullptr;

    // eSpeak pads with silence; the sound should start and end with the voice.
    std::vector<std::int16_t> &s = collector.samples;
    std::size_t end = s.size();
    while (end > 0 && s[end - 1] == 0)
        --end;
    std::size_t begin = 0;
    while (begin < end && s[begin] == 0)
        ++begin;
    s.erase(s.begin() + static_cast<std::ptrdiff_t>(end), s.end());
    s.erase(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(begin));
    if (p.volume > kEspeakLoudest)
        amplifyLimited(s.data(), s.size(), 1, static_cast<double>(p.volume) / kEspeakLoudest, g_sampleRate);
    return std::move(s);
}

} // namespace

SpeechSynth::SpeechSynth(Observer observer, QByteArray voice)
    : observer_(std::move(observer)), voice_(std::move(voice)), context_(std::make_unique<QObject>())
{
    worker_ = std::thread([this] { work(); });
}

SpeechSynth::~SpeechSynth()
{
    std::deque<Task> left;
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        if (running_)
            running_->store(true);
        // Taken out under the lock but dropped after the join, so the callbacks run without mutex_
        // held.
        left.swap(queue_);
    }
    wake_.notify_all();
    worker_.join();
    for (Task &task : left)
        if (task.dropped)
            task.dropped();
    // Deliveries still queued to the context are discarded with it.
    context_.reset();
}

void SpeechSynth::post(Task task)
{
    {
        std::lock_guard lock(mutex_);
        if (!quit_) {
            queue_.push_back(std::move(task));
            // Cleared so that `dropped` below fires only for a task refused because of quitting,
            // not for one just queued.
            task = {};
        }
    }
    if (task.dropped)
        task.dropped();
    wake_.notify_one();
}

void SpeechSynth::work()
{
    static const std::atomic<bool> never{false};
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
            if (quit_)
                return;
            task = std::move(queue_.front());
            queue_.pop_front();
            // Set under the same lock as the pop, so cancel() finds a task either in the queue or
            // running, never in between.
            running_ = task.cancel;
        }
        task.run(task.cancel ? *task.cancel : never);
        std::lock_guard lock(mutex_);
        running_.reset();
    }
}

bool SpeechSynth::open()
{
    std::promise<int> started;
    std::future<int> rate = started.get_future();
    post({[this, &started](const std::atomic<bool> &) {
              std::lock_guard lock(g_espeakMutex);
              const int engineRate = startEspeak();
              started.set_value(engineRate > 0 && useVoice(voice_) ? engineRate : -1);
          },
          [&started] { started.set_value(-1); }, nullptr});
    const int r = rate.get();
    sampleRate_ = r > 0 ? r : 0;
    return sampleRate_ > 0;
}

std::vector<std::int16_t> SpeechSynth::synthesise(const QString &kana, const std::atomic<bool> &cancel)
{
    std::promise<std::vector<std::int16_t>> made;
    std::future<std::vector<std::int16_t>> samples = made.get_future();
    const Parameters p{rate_.load(), pitch_.load(), volume_.load(), voice_};
    post({[&made, &cancel, p, utf8 = kana.toUtf8()](const std::atomic<bool> &own) {
              made.set_value(synthesiseNow(utf8, p, own, &cancel));
          },
          [&made] { made.set_value({}); }, std::make_shared<std::atomic<bool>>(false)});
    return samples.get();
}

void SpeechSynth::speakAsync(const QString &kana, std::function<void(std::vector<std::int16_t>)> done)
{
    speakAsync(kana, {}, std::move(done));
}

void SpeechSynth::speakAsync(const QString &text, std::function<QString(const QString &)> toKana,
                             std::function<void(std::vector<std::int16_t>)> done)
{
    const std::uint64_t epoch = epoch_.load();
    const Parameters p{rate_.load(), pitch_.load(), volume_.load(), voice_};
    QObject *context = context_.get();
    post({[this, context, epoch, p, done = std::move(done), text,
           toKana = std::move(toKana)](const std::atomic<bool> &own) {
              const QString kana = toKana ? toKana(text) : text;
              if (own.load())
                  return observe(kana, true);
              std::vector<std::int16_t> samples = synthesiseNow(kana.toUtf8(), p, own, nullptr);
              observe(kana, own.load());
              if (own.load())
                  return;
              QMetaObject::invokeMethod(
                  context,
                  [this, epoch, done, samples = std::move(samples)]() mutable {
                      // A cancel() after the synthesis, before this ran.
                      if (epoch == epoch_.load())
                          done(std::move(samples));
                  },
                  Qt::QueuedConnection);
          },
          {},
          std::make_shared<std::atomic<bool>>(false)});
}

// Three stages are covered: the epoch voids results already queued for delivery, the flag stops
// the running task, and waiting tasks with a flag are removed. `done` is not called for cancelled
// requests, but a blocked synthesise() is released with an empty result by its drop function.
void SpeechSynth::cancel()
{
    ++epoch_;
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mutex_);
        if (running_)
            running_->store(true);
        for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->cancel) {
                dropped.push_back(std::move(*it));
                it = queue_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Task &task : dropped)
        if (task.dropped)
            task.dropped();
}

} // namespace mirtos
