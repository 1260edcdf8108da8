// The message loop's queue of posted messages (internal): DoEvents runs them.
#pragma once

#ifndef QUORL_INSIDE_PLATFORM_USER
#error "an internal header of its library: include the public header instead"
#endif

#include <cstddef>

namespace user::detail {

std::size_t PostedMessageCount();
// Runs the first `count` queued messages (fewer when fewer are queued); returns how many ran.
int RunPostedMessages(std::size_t count);

}  // namespace user::detail
