#pragma once
// The user's commands, one after another in the order given. A command that
// waits (a lamp test, a synchronous sound) holds those behind it until it
// calls its `done`; meanwhile the event loop runs, so windows repaint and the
// strip scrolls. A command may be given a rule saying whether it is still
// allowed: the rule is asked when the command's turn comes, and a command no
// longer allowed then (its button disabled meanwhile) is dropped.
//
// Every kind waits in a bounded number, so a flood of commands cannot build
// hours of backlog: a command beyond its bound is refused at once (post()
// answers false), never queued to run later. Steps pile up fastest (quick
// clicks behind a step sound), so only a few wait. A command given a
// coalescing key replaces the waiting one of the same key it would follow
// directly: a second route set, blank or backlight in a row means the
// driver changed their mind, and the last one wins. An urgent command (blank, route
// set, backlight) waits for no step: it drops the steps waiting, since the
// driver has moved on, and runs right after the command running, ahead of
// what else waits. Only the urgent commands and route entry edits given
// before it stay ahead of it (a route set reads what was typed).

#include <deque>
#include <functional>

namespace mirtos {

class CommandQueue {
public:
    using Done = std::function<void()>;
    using Command = std::function<void(Done)>;
    using Allowed = std::function<bool()>;
    enum class Kind {
        Normal,
        Step,   // the data and announcement steps
        Entry,  // route and section entry edits
        Urgent, // blank, route set, backlight
    };
    static constexpr std::size_t maxWaitingSteps = 10;
    static constexpr std::size_t maxWaitingEntries = 16; // a route and a section typed whole
    static constexpr std::size_t maxWaiting = 48;        // of every kind together
    static constexpr int kAlone = -1;                    // no coalescing key

    // Runs `command` now when nothing runs, else after what is queued (an
    // urgent one as above). False, and nothing posted, when it would wait
    // beyond its kind's bound or the queue's.
    bool post(Command command, Allowed allowed = {}, Kind kind = Kind::Normal, int coalesce = kAlone);
    // For commands that never wait.
    bool postNow(std::function<void()> action, Allowed allowed = {}, Kind kind = Kind::Normal, int coalesce = kAlone)
    {
        return post(
            [action = std::move(action)](Done done) {
                action();
                done();
            },
            std::move(allowed), kind, coalesce);
    }

    bool busy() const { return running_; }
    std::size_t queued() const { return queue_.size(); }

    // Told after every change the queue makes: a command posted, run,
    // finished or dropped (once for what one call does).
    std::function<void()> changed;

private:
    struct Entry {
        Command command;
        Allowed allowed;
        Kind kind;
        int coalesce = kAlone;
    };

    void runNext();
    void tell() const
    {
        if (changed)
            changed();
    }

    std::deque<Entry> queue_;
    bool running_ = false;
    unsigned long generation_ = 0;
};

} // namespace mirtos
