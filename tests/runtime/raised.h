// The run-time error number that a call raises, for tables of expected failures.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/runtime/errors.h"

namespace testing_support {

// The number of the RuntimeError that f raises; 0 when it raises none.
inline int32_t ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::RuntimeError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace testing_support
