#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/bytes.hpp"

namespace quorvel {

// Number texts. None of them depends on the locale.

/// The whole text as a decimal integer with an optional sign; empty for anything else or on overflow.
std::optional<int64_t> parseInteger(std::string_view text);

/// The whole text as a real number. "inf" and "nan" count; a magnitude out of range gives infinity or 0.
std::optional<double> parseReal(std::string_view text);

/// The shortest text that reads back as the same double: 0.5, 48000.0, 0.0001, 1e-05, 1e+16, inf, nan.
std::string realText(double value);

/// The room that `writeRealText` takes at most.
constexpr size_t realTextRoom = 32;

/// Writes `realText` into `out`, which has `realTextRoom` bytes, and returns the end.
char* writeRealText(char* out, double value);

// Real to integer. A plain cast of NaN or of a huge value is undefined, so every such conversion is made here.

/// Rounds halves away from zero, or truncates toward zero; empty for NaN and outside the 64-bit range.
std::optional<int64_t> checkedRound(double value);
std::optional<int64_t> checkedTruncate(double value);

/// The same, but NaN gives 0 and a value outside the range gives the nearer limit.
int64_t saturatingRound(double value);
int64_t saturatingTruncate(double value);

// Integer arithmetic on values from files, which stops at the 64-bit limits.

int64_t saturatingAdd(int64_t a, int64_t b);
int64_t saturatingSubtract(int64_t a, int64_t b);
int64_t saturatingMultiply(int64_t a, int64_t b);

/// Whether a field of the stored type `T` can hold `value`.
template <typename T, typename Integer>
constexpr bool fits(Integer value) {
    if constexpr (std::is_integral_v<T>) {
        return std::in_range<T>(value);
    } else {
        return std::cmp_greater_equal(value, 0) && std::cmp_less(value, int64_t{1} << (8 * Stored<T>::width));
    }
}

namespace detail {
[[noreturn]] void throwOutOfRange(std::string_view what, const std::string& value);
}

/// `value` for a field of the stored type `T`. When it does not fit, throws an `Error` that names `what` it is.
template <typename T, typename Integer>
StoredValue<T> narrow(Integer value, std::string_view what) {
    if (!fits<T>(value)) detail::throwOutOfRange(what, std::to_string(value));
    return static_cast<StoredValue<T>>(value);
}

/// `value` limited to the range of `T`.
template <typename T, typename Integer>
constexpr T clampedTo(Integer value) {
    if (std::in_range<T>(value)) return static_cast<T>(value);
    return std::cmp_less(value, 0) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

}  // namespace quorvel
