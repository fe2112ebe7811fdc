#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace quorvel {

/// A looped item repeats its source, a pooled MIDI item plays the events of another, a gradual tempo change becomes
/// steps and a compound or multicam clip shows a sequence: a few bytes of an input can ask for any amount of clips,
/// notes or tempo steps. Each of those, where it is made, takes what it makes from an allowance that no real session
/// comes near, and a project that asks for more is refused before its memory is taken. Threads that map beside each
/// other may take from one allowance at once.
class RepeatAllowance {
public:
    /// What the repeats of one kind make in one conversion beyond what the input holds: clips, notes and controller
    /// events, or tempo steps.
    static constexpr int64_t most = int64_t{1} << 20;

    /// Takes `count` more; throws `Error`, naming `what` as what would have made them and `remedy` as what the user may
    /// do about it, and takes nothing when that passes `most`.
    void take(int64_t count, std::string_view what, std::string_view remedy);

private:
    std::atomic<int64_t> taken_ = 0;
};

}  // namespace quorvel
