#pragma once
// Helpers shared by the suites.

#include "QtPrinters.h"
#include "supportlib/MessageService.h"

#include <vector>

namespace mirtos::test {

// Records every message instead of showing it, for the lifetime of the object.
class RecordingMessages final : public MessageService {
public:
    RecordingMessages() : previous_(setMessageService(this)) {}
    ~RecordingMessages() override { setMessageService(previous_); }
    RecordingMessages(const RecordingMessages &) = delete;
    RecordingMessages &operator=(const RecordingMessages &) = delete;

    void show(const Message &message, std::function<void(MessageAnswer)> done) override
    {
        shown.push_back(message);
        if (done)
            done(answer);
    }

    std::vector<Message> shown;
    MessageAnswer answer = MessageAnswer::Ok;

private:
    MessageService *previous_;
};

} // namespace mirtos::test
