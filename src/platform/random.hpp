#pragma once

#include <array>
#include <functional>
#include <string>

#include "support/bytes.hpp"

namespace quorvel {

/// Fills the buffer from the system's cryptographic generator.
void fillRandom(MutableByteView buffer);

template <size_t Count>
std::array<uint8_t, Count> randomBytes() {
    std::array<uint8_t, Count> bytes{};
    fillRandom(bytes);
    return bytes;
}

/// A random (version 4) UUID, as bytes and as upper-case text with hyphens.
std::array<uint8_t, 16> makeUUID();
std::string makeUUIDText();

/// Stands in for the system's generator for as long as it lives, so that a test can repeat a result.
class ScopedRandomSource {
public:
    using Source = std::function<void(MutableByteView)>;

    explicit ScopedRandomSource(Source source);
    /// The same stream of bytes for the same seed.
    explicit ScopedRandomSource(uint32_t seed);
    ScopedRandomSource(const ScopedRandomSource&) = delete;
    ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;
    ~ScopedRandomSource();

private:
    Source outer_;
};

}  // namespace quorvel
