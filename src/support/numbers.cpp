#include "support/numbers.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "support/error.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

constexpr int64_t limitOnSide(bool negative) { return negative ? INT64_MIN : INT64_MAX; }

/// `from_chars` takes a minus sign but no plus sign.
std::string_view withoutPlus(std::string_view text) {
    return text.starts_with('+') && !text.starts_with("+-") ? text.substr(1) : text;
}

/// Values below this, with up to `mostQuickPlaces` decimals, scale to integers that a double holds exactly.
constexpr double quickLimit = 1e6;
constexpr int mostQuickPlaces = 9;

/// Writes in fixed notation a value from a ten-thousandth up to `quickLimit` that exactly one decimal of the fewest
/// places reads back as, which is then the text that `std::to_chars` gives it; returns the end. Returns null for any
/// other value, which takes the longer way. Most times and gains of a session have one or two places.
char* writeShortDecimal(char* out, double value) {
    const double magnitude = std::abs(value);
    if (!(magnitude >= 1e-4 && magnitude < quickLimit)) return nullptr;
    // A decimal of fewer places that reads back as the value, padded with zeros, reads back as it too: the quotient is
    // that of the same number. So a value that none of the most places reads back as, as most times in seconds, takes
    // the longer way at once.
    constexpr double mostScale = 1e9;
    static_assert(mostQuickPlaces == 9);
    if (static_cast<double>(static_cast<int64_t>(std::round(magnitude * mostScale))) / mostScale != magnitude) {
        return nullptr;
    }
    double scale = 1;
    for (int places = 0; places <= mostQuickPlaces; ++places, scale *= 10) {
        // An integer below 2^53 over a power of ten is rounded as the decimal that it stands for is read.
        const auto readsBack = [&](int64_t digits) { return static_cast<double>(digits) / scale == magnitude; };
        const auto digits = static_cast<int64_t>(std::round(magnitude * scale));
        const bool nearest = readsBack(digits);
        if (readsBack(digits - 1) || readsBack(digits + 1)) return nullptr;  // the nearest of several is chosen
        if (!nearest) continue;

        if (value < 0) *out++ = '-';
        const auto power = static_cast<int64_t>(scale);
        out = std::to_chars(out, out + 8, digits / power).ptr;
        if (places == 0) return std::ranges::copy(std::string_view(".0"), out).out;
        *out++ = '.';
        int64_t rest = digits % power;
        for (char* digit = out + places; digit > out; rest /= 10) *--digit = static_cast<char>('0' + rest % 10);
        return out + places;
    }
    return nullptr;
}

}  // namespace

std::optional<int64_t> parseInteger(std::string_view text) {
    text = withoutPlus(text);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> parseReal(std::string_view text) {
    text = withoutPlus(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::invalid_argument || end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        const bool tiny = contains(text, "e-") || contains(text, "E-") || trimmed(text, "-0").starts_with('.');
        return std::copysign(tiny ? 0.0 : HUGE_VAL, text.starts_with('-') ? -1.0 : 1.0);
    }
    return value;
}

std::string realText(double value) {
    char buffer[realTextRoom];
    return {buffer, writeRealText(buffer, value)};
}

char* writeRealText(char* out, double value) {
    if (std::isnan(value)) return std::ranges::copy(std::string_view("nan"), out).out;
    const double magnitude = std::abs(value);
    const bool fixed = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    const auto format = fixed ? std::chars_format::fixed : std::chars_format::scientific;

    if (char* end = fixed ? writeShortDecimal(out, value) : nullptr) return end;
    char* end = std::to_chars(out, out + realTextRoom - 2, value, format).ptr;
    if (fixed && std::find(out, end, '.') == end) end = std::ranges::copy(std::string_view(".0"), end).out;
    return end;
}

std::optional<int64_t> checkedTruncate(double value) {
    constexpr double limit = 0x1p63;
    if (!(value >= -limit && value < limit)) return std::nullopt;
    return static_cast<int64_t>(value);
}

std::optional<int64_t> checkedRound(double value) {
    // A real with a fraction is under 2^52, where what truncation cuts off is exact: a library call to round each of
    // a project's millions of times costs more than the rest of this.
    const std::optional<int64_t> whole = checkedTruncate(value);
    if (!whole) return std::nullopt;
    const double rest = value - static_cast<double>(*whole);
    return rest >= 0.5 ? *whole + 1 : rest <= -0.5 ? *whole - 1 : *whole;
}

int64_t saturatingTruncate(double value) {
    return std::isnan(value) ? 0 : checkedTruncate(value).value_or(limitOnSide(value < 0));
}

int64_t saturatingRound(double value) { return saturatingTruncate(std::round(value)); }

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? limitOnSide(a < 0) : sum;
}

int64_t saturatingSubtract(int64_t a, int64_t b) {
    int64_t difference = 0;
    return __builtin_sub_overflow(a, b, &difference) ? limitOnSide(a < 0) : difference;
}

int64_t saturatingMultiply(int64_t a, int64_t b) {
    int64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? limitOnSide((a < 0) != (b < 0)) : product;
}

void detail::throwOutOfRange(std::string_view what, const std::string& value) {
    throw Error(fmt::format("The {} ({}) is outside the range that the file format can hold", what, value));
}

}  // namespace quorvel
