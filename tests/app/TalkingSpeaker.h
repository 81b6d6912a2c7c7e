#pragma once
// A voice for program tests: it speaks until the test says the line is over,
// or, given a line length, for that long on the clock in force, and then
// tells lineEnded (a fade ends it without a word).

#include "base/Clock.h"
#include "sound/Speaker.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace mirtos::test {

class TalkingSpeaker final : public Speaker {
public:
    ~TalkingSpeaker() override { endLine(); }
    bool available() const override { return true; }
    void speak(const QString &text) override
    {
        stop();
        spoken << text;
        talking = true;
        if (lineLength)
            lineEnd_ = clock().callAfter(*lineLength, [this] {
                lineEnd_ = 0;
                talking = false;
                tellLineEnded();
            });
    }
    void stop() override
    {
        endLine();
        talking = false;
    }
    // Fades as the mixer would: still speaking until the fade is over.
    void fadeOut(std::chrono::milliseconds length) override
    {
        if (!talking)
            return;
        fades.push_back(clock().now());
        endLine();
        lineEnd_ = clock().callAfter(length, [this] {
            lineEnd_ = 0;
            talking = false;
        });
    }
    int status() const override { return 0; }
    bool speaking() const override { return talking; }

    QStringList spoken;
    bool talking = false;
    std::optional<Clock::Duration> lineLength; // none: until the test ends it
    std::vector<Clock::TimePoint> fades;       // when each fade began

private:
    void endLine()
    {
        if (lineEnd_)
            clock().cancel(lineEnd_);
        lineEnd_ = 0;
    }
    Clock::TimerId lineEnd_ = 0;
};

} // namespace mirtos::test
