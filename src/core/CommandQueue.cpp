#include "core/CommandQueue.h"

#include <algorithm>
#include <memory>

namespace mirtos {

void CommandQueue::post(Command command, Allowed allowed, Kind kind)
{
    const auto isStep = [](const Entry &e) { return e.kind == Kind::Step; };
    if (kind == Kind::Step) {
        if (static_cast<std::size_t>(std::count_if(queue_.begin(), queue_.end(), isStep)) >= maxWaitingSteps)
            return;
        queue_.push_back({std::move(command), std::move(allowed), kind});
    } else if (kind == Kind::Urgent) {
        queue_.erase(std::remove_if(queue_.begin(), queue_.end(), isStep), queue_.end());
        // The urgent commands and entry edits waiting go first, in their order.
        const auto rest = std::stable_partition(queue_.begin(), queue_.end(), [](const Entry &e) {
            return e.kind == Kind::Urgent || e.kind == Kind::Entry;
        });
        queue_.insert(rest, {std::move(command), std::move(allowed), kind});
    } else {
        queue_.push_back({std::move(command), std::move(allowed), kind});
    }
    if (!running_)
        runNext();
    tell();
}

void CommandQueue::runNext()
{
    // A loop rather than recursion: commands that finish at once must not
    // deepen the stack, however many are queued.
    while (!queue_.empty()) {
        Entry next = std::move(queue_.front());
        queue_.pop_front();
        running_ = true; // a rule that posts only queues behind
        if (next.allowed && !next.allowed())
            continue;
        Command command = std::move(next.command);
        const unsigned long mine = ++generation_;
        auto finishedNow = std::make_shared<bool>(false);
        auto inside = std::make_shared<bool>(true);
        command([this, mine, finishedNow, inside] {
            if (*finishedNow || mine != generation_)
                return; // done twice, or too late
            *finishedNow = true;
            if (*inside)
                return; // the loop goes on
            running_ = false;
            runNext();
            tell();
        });
        *inside = false;
        if (!*finishedNow)
            return; // it waits; its done() resumes the queue
    }
    running_ = false;
}

} // namespace mirtos
