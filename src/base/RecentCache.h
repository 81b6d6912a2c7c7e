#pragma once
// A handful of values kept by key, the oldest dropped when full: for the few
// sizes or scales a board is drawn at, where a search of a short list is
// cheaper than any hashing.

#include <cstddef>
#include <utility>
#include <vector>

namespace mirtos {

template <typename Key, typename Value, std::size_t Capacity> class RecentCache {
public:
    // The value kept for `key`, made by `make()` when there is none. The
    // reference holds until the next call.
    template <typename Make> const Value &get(const Key &key, Make &&make)
    {
        for (const auto &entry : entries_)
            if (entry.first == key)
                return entry.second;
        if (entries_.size() >= Capacity)
            entries_.erase(entries_.begin());
        entries_.emplace_back(key, std::forward<Make>(make)());
        return entries_.back().second;
    }
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

private:
    std::vector<std::pair<Key, Value>> entries_;
};

} // namespace mirtos
