// What a call raises, for tables of expected failures: the tests' one way to catch an error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/runtime/errors.h"

namespace testing_support {

// The RuntimeError that f raises; nothing when it raises none.
inline std::optional<rt::RuntimeError> RaisedBy(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::RuntimeError& e) {
        return e;
    }
    return std::nullopt;
}

// The number of the RuntimeError that f raises; 0 when it raises none.
inline int32_t ErrorOf(const std::function<void()>& f) {
    const auto raised = RaisedBy(f);
    return raised ? raised->number() : 0;
}

}  // namespace testing_support
