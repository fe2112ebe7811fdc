#include "platform/random.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <mutex>
#include <random>

#include "support/error.hpp"
#include "support/parallel.hpp"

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
            if (stock_.remaining == 0) refill();
            const size_t count = std::min(buffer.size(), stock_.remaining);
            const auto end = stock_.bytes.begin() + static_cast<std::ptrdiff_t>(stock_.remaining);
            std::reverse_copy(end - static_cast<std::ptrdiff_t>(count), end, buffer.begin());
            stock_.remaining -= count;
            buffer = buffer.subspan(count);
        }
    }

private:
    struct Stock {
        std::array<uint8_t, 4096> bytes{};
        size_t remaining = 0;
    };

    static Stock read() {
        Stock stock;
        ssize_t count = 0;
        while ((count = ::getrandom(stock.bytes.data(), stock.bytes.size(), 0)) <= 0) {
            if (errno != EINTR) throw Error("The system gives no random bytes");
        }
        stock.remaining = static_cast<size_t>(count);
        return stock;
    }

    /// The system takes longer to make a stock than a session's writer takes to use one up, so from the third on,
    /// the next are read beside, several at a time, while these are handed out: one after another, in the order in
    /// which they would be read here.
    void refill() {
        constexpr int64_t readInTurn = 2;
        constexpr size_t readAhead = 16;
        if (ahead_.empty() && next_.valid()) ahead_ = next_.get();
        if (ahead_.empty()) {
            stock_ = read();
        } else {
            stock_ = ahead_.front();
            ahead_.pop_front();
        }
        if (++refills_ < readInTurn || next_.valid() || ahead_.size() > readAhead / 2) return;
        try {
            next_ = startBeside([] {
                std::deque<Stock> stocks;
                for (size_t count = 0; count < readAhead; ++count) stocks.push_back(read());
                return stocks;
            });
        } catch (const std::system_error&) {
            // Without a thread to spare, the next is read here.
        }
    }

    Stock stock_;
    std::deque<Stock> ahead_;
    Beside<std::deque<Stock>> next_;
    int64_t refills_ = 0;
};

}  // namespace

void fillRandom(MutableByteView buffer) {
    // Never destroyed, so that a stock read beside is never waited for as the program ends.
    static SystemRandom& system = *new SystemRandom;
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
