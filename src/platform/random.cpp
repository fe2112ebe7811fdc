#include "platform/random.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <random>

#include "support/error.hpp"

namespace quorvel {
namespace {

std::mutex randomMutex;
ScopedRandomSource::Source replacement;

/// A session needs identifiers by the ten thousand, so the system is asked for many at a time.
class SystemRandom {
public:
    /// Hands out the stock from its end backwards.
    void fill(MutableByteView buffer) {
        while (!buffer.empty()) {
            if (remaining_ == 0) refill();
            const size_t count = std::min(buffer.size(), remaining_);
            const auto end = stock_.begin() + static_cast<std::ptrdiff_t>(remaining_);
            std::reverse_copy(end - static_cast<std::ptrdiff_t>(count), end, buffer.begin());
            remaining_ -= count;
            buffer = buffer.subspan(count);
        }
    }

private:
    void refill() {
        ssize_t count = 0;
        while ((count = ::getrandom(stock_.data(), stock_.size(), 0)) <= 0) {
            if (errno != EINTR) throw Error("The system gives no random bytes");
        }
        remaining_ = count;
    }

    std::array<uint8_t, 4096> stock_{};
    size_t remaining_ = 0;
};

}  // namespace

void fillRandom(MutableByteView buffer) {
    static SystemRandom system;
    const std::lock_guard lock(randomMutex);
    if (replacement) {
        replacement(buffer);
    } else {
        system.fill(buffer);
    }
}

std::array<uint8_t, 16> makeUUID() {
    auto bytes = randomBytes<16>();
    bytes[6] = (bytes[6] & 0x0F) | 0x40;  // version
    bytes[8] = (bytes[8] & 0x3F) | 0x80;  // variant
    return bytes;
}

std::string makeUUIDText() {
    constexpr std::string_view digits = "0123456789ABCDEF";
    const auto bytes = makeUUID();
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

ScopedRandomSource::ScopedRandomSource(Source source) {
    const std::lock_guard lock(randomMutex);
    outer_ = std::exchange(replacement, std::move(source));
}

ScopedRandomSource::ScopedRandomSource(uint32_t seed)
    : ScopedRandomSource([generator = std::mt19937(seed)](MutableByteView buffer) mutable {
          for (uint8_t& byte : buffer) byte = static_cast<uint8_t>(generator());
      }) {}

ScopedRandomSource::~ScopedRandomSource() {
    const std::lock_guard lock(randomMutex);
    replacement = std::move(outer_);
}

}  // namespace quorvel
