// Events raised by number. Each argument is passed by value or by reference; a handler may
// change a by-reference argument and the raiser sees the change when the raise returns.
// Handlers run inside the raise.
#pragma once

#include <cstdint>
#include <span>

#include "platform/runtime/variant.h"

namespace rt {

struct EventArg {
    Variant value;
    bool byRef = false;
};

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void RaiseEvent(int32_t number, std::span<EventArg> args) = 0;
};

}  // namespace rt
