#pragma once
// eSpeak NG's Japanese voice, synthesising katakana into memory, or another
// of its voices named for the synthesiser.
//
// eSpeak keeps its state in globals and is not thread-safe, and a long text
// takes a while: every eSpeak call runs on the worker thread each synthesiser
// owns (serialised across synthesisers), never on the caller's thread.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

namespace mirtos {

class SpeechSynth {
public:
    // Told on the worker once each queued line's synthesis ends, with its
    // kana and whether cancel() cut it off.
    using Observer = std::function<void(const QString &kana, bool cancelled)>;

    // Create on the user-interface thread: speakAsync() reports back to it.
    // `observer` may be empty. `voice` is the eSpeak NG voice every text is
    // spoken in, named in full so that no machine's default is used.
    explicit SpeechSynth(Observer observer = {}, QByteArray voice = "ja");
    ~SpeechSynth();
    SpeechSynth(const SpeechSynth &) = delete;
    SpeechSynth &operator=(const SpeechSynth &) = delete;

    // Starts eSpeak NG, once per process, and looks for the voice; waits for
    // the worker (a few ms). False when the engine or the voice is missing.
    bool open();
    int sampleRate() const { return sampleRate_; }

    // eSpeak's own scales: words a minute (80–450, default 175), pitch and
    // volume (0–100 and 0–200, defaults 50 and 100). For texts given after.
    void setRate(int wordsPerMinute) { rate_.store(wordsPerMinute); }
    void setPitch(int pitch) { pitch_.store(pitch); }
    void setVolume(int volume) { volume_.store(volume); }

    // 16-bit mono samples at sampleRate(), silence trimmed from both ends.
    // Blocks the caller until the worker is done; setting `cancel` stops the
    // synthesis at its next block and returns what was made so far.
    std::vector<std::int16_t> synthesise(const QString &kana, const std::atomic<bool> &cancel);

    // Queues the text; `done` runs on the user-interface thread with the
    // samples, unless cancel() came first.
    void speakAsync(const QString &kana, std::function<void(std::vector<std::int16_t>)> done);
    // The same for the kana `toKana` makes of `text` on the worker: reading a
    // line (MeCab) takes time the user-interface thread should not spend.
    void speakAsync(const QString &text, std::function<QString(const QString &)> toKana,
                    std::function<void(std::vector<std::int16_t>)> done);
    // Stops the running synthesis at once and drops the queued ones.
    void cancel();

private:
    struct Task {
        std::function<void(const std::atomic<bool> &)> run; // on the worker
        std::function<void()> dropped;                      // cancelled before it ran
        std::shared_ptr<std::atomic<bool>> cancel;          // null: cancel() leaves it alone
    };
    void post(Task task);
    void work();

    void observe(const QString &kana, bool cancelled) const
    {
        if (observer_)
            observer_(kana, cancelled);
    }

    const Observer observer_; // fixed before the worker starts
    const QByteArray voice_;
    std::unique_ptr<QObject> context_; // where `done` is queued to
    std::atomic<int> rate_{175};
    std::atomic<int> pitch_{50};
    std::atomic<int> volume_{100};
    int sampleRate_ = 0;
    // Moves on with every cancel(): a delivery from before is stale.
    std::atomic<std::uint64_t> epoch_{0};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    std::shared_ptr<std::atomic<bool>> running_; // the cancel flag of the task on the worker
    bool quit_ = false;
    std::thread worker_;
};

} // namespace mirtos
