#pragma once

#include <memory>
#include <type_traits>
#include <utility>

// What a run is done with at its very end. A process that ends once its command has run gives all of its memory back
// to the system at once when it exits; freeing a large session piece by piece before that costs a twentieth of
// converting it. Such a process says so once, and from then on what its roads leave to its exit is kept, reachable,
// until the process ends, rather than freed. A process that runs on after a road, the window, never says so, and
// there what is left to exit is freed at once.

namespace quorvel {

/// From now on, `leaveToExit` keeps what it is given until the process ends. For a process that ends with its
/// command.
void leaveModelsToExit();

/// Whether the process has said so.
bool leavesModelsToExit();

namespace detail {
void keepUntilExit(std::shared_ptr<const void> kept);
}

/// Takes `value`, which the caller is done with, and keeps it until the process ends, where it leaves its models to
/// its exit; elsewhere frees it now. Only memory is to be left so: a value whose destruction removes a file or ends
/// a thread is let go by its owner.
template <typename T>
requires(!std::is_lvalue_reference_v<T> && !std::is_const_v<T>) void leaveToExit(T&& value) {
    if (!leavesModelsToExit()) {
        [[maybe_unused]] const T freed = std::forward<T>(value);
        return;
    }
    detail::keepUntilExit(std::make_shared<const T>(std::forward<T>(value)));
}

}  // namespace quorvel
