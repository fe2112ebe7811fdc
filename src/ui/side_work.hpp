#pragma once

#include <functional>

// Side work of the window: every view and the window's model start what they do beside the window's own thread here,
// on the threads that the roads use for theirs, and hand what it found back here.

namespace quorvel::ui {

/// Runs `work` on a thread beside the window's, which nothing waits for; what it finds it hands back with
/// `onWindowThread`. Where the system has no thread to give, the work is done at once, on the caller's thread.
void startBesideTheWindow(std::function<void()> work);

/// Runs `work` on the window's thread after what that is doing. Work that needs a view or the model checks that it is
/// still there.
void onWindowThread(std::function<void()> work);

}  // namespace quorvel::ui
