#include "support/numbers.hpp"

#include <fmt/core.h>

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
    if (std::isnan(value)) return "nan";
    const double magnitude = std::abs(value);
    const bool fixed = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    const auto format = fixed ? std::chars_format::fixed : std::chars_format::scientific;

    char buffer[32];
    std::string text(buffer, std::to_chars(std::begin(buffer), std::end(buffer), value, format).ptr);
    if (fixed && !contains(text, ".")) text += ".0";
    return text;
}

std::optional<int64_t> checkedTruncate(double value) {
    constexpr double limit = 0x1p63;
    if (!(value >= -limit && value < limit)) return std::nullopt;
    return static_cast<int64_t>(value);
}

std::optional<int64_t> checkedRound(double value) { return checkedTruncate(std::round(value)); }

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
