/*
 * Copies a test's bytes into the control's own buffer, then returns what the load reports; empty
 * input erases the buffer instead.
 */
#include "support/testable_control.h"

#include <algorithm>

namespace testing_support {

int32_t HostedControl::Load(const std::vector<uint8_t>& gif) {
    if (gif.empty()) {
        control->GIFBuffer.Erase();
    } else {
        control->GIFBuffer.ReDim(1, int32_t(gif.size()));
        std::copy(gif.begin(), gif.end(), control->GIFBuffer.Data());
    }
    return control->LoadGIFFromBuffer();
}

}  // namespace testing_support
