#pragma once
// Message boxes on screen: application-modal, but opened without a nested
// event loop, so the caller returns at once and the answer comes back later.

#include "base/MessageService.h"

namespace mirtos {

class QtMessageService final : public MessageService {
public:
    void show(const Message &message, std::function<void(MessageAnswer)> done = {}) override;
};

} // namespace mirtos
