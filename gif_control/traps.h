// The control's error traps. Failures do not cross the control's interface: where a step may
// fail and the control carries on without it, one of these runs the step. Each drops what its
// line says and lets everything else reach the caller. Every error that the platform and the
// hosts raise is an rt::RuntimeError, which is a std::exception.
//
// A step that returns nothing gives true when it ran through and false when its error was
// dropped; a step that returns a value gives that value, or no value (std::nullopt) when its
// error was dropped. Hand a value out of a step by returning it, not by assigning a captured
// local that the caller then returns: GCC 12 loses such a local's first value on the error
// path when the local is also the caller's returned object.
#pragma once

#include <exception>
#include <optional>
#include <type_traits>

#include "platform/runtime/errors.h"

namespace anigif {

namespace trap_detail {

template <typename Step> using Result = std::invoke_result_t<Step&>;
template <typename Step>
using Outcome = std::conditional_t<std::is_void_v<Result<Step>>, bool, std::optional<Result<Step>>>;

template <typename Step> Outcome<Step> Run(Step& step) {
    if constexpr (std::is_void_v<Result<Step>>) {
        step();
        return true;
    } else {
        return Outcome<Step>(step());
    }
}

template <typename Step> Outcome<Step> Dropped() { return Outcome<Step>{}; }

}  // namespace trap_detail

// Drops run-time errors only: a host member that refuses a value (the cursor and colour
// writes must not break the form that makes them) and GIF data that ends early. A fault of
// another kind still reaches the caller.
template <typename Step> auto TrapRuntimeErrors(Step&& step) -> trap_detail::Outcome<Step> {
    try {
        return trap_detail::Run(step);
    } catch (const rt::RuntimeError&) {
        return trap_detail::Dropped<Step>();
    }
}

// Drops run-time error `number` only: a paint whose positions leave the 32-bit range (error
// 6) draws nothing more, while a failing host still reaches the caller of the repaint.
template <typename Step> auto TrapError(int32_t number, Step&& step) -> trap_detail::Outcome<Step> {
    try {
        return trap_detail::Run(step);
    } catch (const rt::RuntimeError& e) {
        if (e.number() != number) throw;
        return trap_detail::Dropped<Step>();
    }
}

// Drops every error, out of memory included: the steps of a load, a frame build or a reset,
// whose failure leaves the control empty (or without that one resource) whatever the cause.
template <typename Step> auto TrapErrors(Step&& step) -> trap_detail::Outcome<Step> {
    try {
        return trap_detail::Run(step);
    } catch (const std::exception&) {
        return trap_detail::Dropped<Step>();
    }
}

// Drops anything thrown, for callers that can take no error at all: the machine code that
// calls the timer procedure, a tick's repaint (a tick has nobody to report to) and the
// run-mode query, which answers False for any failure.
template <typename Step> auto TrapEverything(Step&& step) noexcept -> trap_detail::Outcome<Step> {
    try {
        return trap_detail::Run(step);
    } catch (...) {
        return trap_detail::Dropped<Step>();
    }
}

}  // namespace anigif
