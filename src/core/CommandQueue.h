#pragma once
// The user's commands, one after another in the order given. A command that
// waits (a lamp test, a synchronous sound) holds those behind it until it
// calls its `done`; meanwhile the event loop runs, so windows repaint and the
// strip scrolls.

#include <deque>
#include <functional>

namespace mirtos {

class CommandQueue {
public:
    using Done = std::function<void()>;
    using Command = std::function<void(Done)>;

    // Runs `command` now when nothing runs, else after what is queued.
    void post(Command command);
    // For commands that never wait.
    void postNow(std::function<void()> action)
    {
        post([action = std::move(action)](Done done) {
            action();
            done();
        });
    }

    bool busy() const { return running_; }
    std::size_t queued() const { return queue_.size(); }

private:
    void runNext();

    std::deque<Command> queue_;
    bool running_ = false;
    unsigned long generation_ = 0;
};

} // namespace mirtos
