#pragma once
// The user's commands, one after another in the order given. A command that
// waits (a lamp test, a synchronous sound) holds those behind it until it
// calls its `done`; meanwhile the event loop runs, so windows repaint and the
// strip scrolls. A command may be given a rule saying whether it is still
// allowed: the rule is asked when the command's turn comes, and a command no
// longer allowed then (its button disabled meanwhile) is dropped.

#include <deque>
#include <functional>

namespace mirtos {

class CommandQueue {
public:
    using Done = std::function<void()>;
    using Command = std::function<void(Done)>;
    using Allowed = std::function<bool()>;

    // Runs `command` now when nothing runs, else after what is queued.
    void post(Command command, Allowed allowed = {});
    // For commands that never wait.
    void postNow(std::function<void()> action, Allowed allowed = {})
    {
        post(
            [action = std::move(action)](Done done) {
                action();
                done();
            },
            std::move(allowed));
    }

    bool busy() const { return running_; }
    std::size_t queued() const { return queue_.size(); }

private:
    struct Entry {
        Command command;
        Allowed allowed;
    };

    void runNext();

    std::deque<Entry> queue_;
    bool running_ = false;
    unsigned long generation_ = 0;
};

} // namespace mirtos
