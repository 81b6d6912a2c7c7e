#include "core/CommandQueue.h"

#include <algorithm>
#include <memory>

namespace mirtos {

bool CommandQueue::post(Command command, Allowed allowed, Kind kind, int coalesce)
{
    const auto isStep = [](const Entry &e) { return e.kind == Kind::Step; };
    const auto aheadOfOthers = [](const Entry &e) { return e.kind == Kind::Urgent || e.kind == Kind::Entry; };
    // The command it would follow directly, if it has the same key, gives
    // way; what was given between two of a key keeps its order around both.
    // An urgent command goes right after the urgent ones and entry edits.
    if (coalesce != kAlone) {
        auto before = queue_.end();
        for (auto it = queue_.begin(); it != queue_.end(); ++it)
            if (kind != Kind::Urgent || aheadOfOthers(*it))
                before = it;
        if (before != queue_.end() && before->coalesce == coalesce && before->kind == kind)
            queue_.erase(before);
    }
    const auto waiting = [this](Kind k) {
        return static_cast<std::size_t>(
            std::count_if(queue_.begin(), queue_.end(), [k](const Entry &e) { return e.kind == k; }));
    };
    // An urgent command drops the waiting steps, so it is measured without them.
    const std::size_t others = kind == Kind::Urgent ? queue_.size() - waiting(Kind::Step) : queue_.size();
    if (running_ && (others >= maxWaiting || (kind == Kind::Step && waiting(Kind::Step) >= maxWaitingSteps) ||
                     (kind == Kind::Entry && waiting(Kind::Entry) >= maxWaitingEntries)))
        return false;
    Entry entry{std::move(command), std::move(allowed), kind, coalesce};
    if (kind == Kind::Urgent) {
        queue_.erase(std::remove_if(queue_.begin(), queue_.end(), isStep), queue_.end());
        // The urgent commands and entry edits waiting go first, in their order.
        const auto rest = std::stable_partition(queue_.begin(), queue_.end(), aheadOfOthers);
        queue_.insert(rest, std::move(entry));
    } else {
        queue_.push_back(std::move(entry));
    }
    if (!running_)
        runNext();
    tell();
    return true;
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
