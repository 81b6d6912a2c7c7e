#pragma once
// A back end that records what the player asks of it; ends come when the
// test says so.

#include "sound/SoundBackend.h"

#include <QFileInfo>
#include <QStringList>

#include <map>

namespace mirtos::test {

class FakeSoundBackend final : public SoundBackend {
public:
    bool open(int channel, const QString &path) override
    {
        log << QStringLiteral("open %1 %2").arg(channel).arg(QFileInfo(path).fileName());
        return !failOpen;
    }
    void play(int channel, std::function<void()> ended) override
    {
        log << QStringLiteral("play %1").arg(channel);
        ends[channel] = std::move(ended);
    }
    void close(int channel) override
    {
        log << QStringLiteral("close %1").arg(channel);
        ends.erase(channel);
    }
    // The sound on `channel` plays to its end.
    void end(int channel)
    {
        auto it = ends.find(channel);
        if (it == ends.end())
            return;
        auto fn = std::move(it->second);
        ends.erase(it);
        if (fn)
            fn();
    }

    QStringList log;
    std::map<int, std::function<void()>> ends;
    bool failOpen = false;
};

} // namespace mirtos::test
