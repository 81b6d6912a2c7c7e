#pragma once
// A voice for program tests: it speaks until the test says the line is over.

#include "sound/Speaker.h"

#include <QStringList>

namespace mirtos::test {

class TalkingSpeaker final : public Speaker {
public:
    bool available() const override { return true; }
    void speak(const QString &text) override
    {
        spoken << text;
        talking = true;
    }
    void stop() override { talking = false; }
    int status() const override { return 0; }
    bool speaking() const override { return talking; }

    QStringList spoken;
    bool talking = false;
};

} // namespace mirtos::test
