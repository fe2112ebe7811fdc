#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace quorvel {

/// An optional whose value lives on the heap, so that an absent one costs one pointer: for a member that is seldom
/// set in a record that there are many of. It is a value like `std::optional`, read, copied and compared as one, and
/// it is made from one and copied into one; one that is moved from is left empty.
template <typename T>
class HeapOptional {
    template <typename U>
    static constexpr bool isValueLike =
        std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, HeapOptional> &&
        !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
        !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
        !std::is_same_v<std::remove_cvref_t<U>, std::in_place_t>;

    template <typename U>
    static constexpr bool isStdOptional = std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>;

public:
    using value_type = T;

    HeapOptional() noexcept = default;
    HeapOptional(std::nullopt_t) noexcept {}  // NOLINT(google-explicit-constructor)
    HeapOptional(const HeapOptional& other) : value_(other ? std::make_unique<T>(*other) : nullptr) {}
    HeapOptional(HeapOptional&&) noexcept = default;
    // A template, so that a list in braces is never taken for a `std::optional`. Neither template takes a
    // `HeapOptional`, so that neither hides the copy and the move.
    template <typename Optional>
    requires isStdOptional<Optional>
    // NOLINTNEXTLINE(google-explicit-constructor,bugprone-forwarding-reference-overload)
    HeapOptional(Optional&& other) {
        if (other) value_ = std::make_unique<T>(*std::forward<Optional>(other));
    }
    template <typename U = T>
    requires isValueLike<U>
    // NOLINTNEXTLINE(google-explicit-constructor,bugprone-forwarding-reference-overload)
    explicit(!std::is_convertible_v<U&&, T>) HeapOptional(U&& value)
        : value_(std::make_unique<T>(std::forward<U>(value))) {}
    ~HeapOptional() = default;

    HeapOptional& operator=(const HeapOptional& other) {
        if (this == &other) return *this;
        if (!other) {
            value_.reset();
        } else {
            *this = *other;
        }
        return *this;
    }
    HeapOptional& operator=(HeapOptional&&) noexcept = default;
    HeapOptional& operator=(std::nullopt_t) noexcept {
        value_.reset();
        return *this;
    }
    template <typename Optional>
    requires isStdOptional<Optional> HeapOptional& operator=(Optional&& other) {
        if (!other) {
            value_.reset();
        } else {
            *this = *std::forward<Optional>(other);
        }
        return *this;
    }
    template <typename U = T>
    requires isValueLike<U> && std::is_assignable_v<T&, U&&> HeapOptional& operator=(U&& value) {
        if (value_) {
            *value_ = std::forward<U>(value);
        } else {
            value_ = std::make_unique<T>(std::forward<U>(value));
        }
        return *this;
    }

    /// A copy of the value as a `std::optional`, for a record that holds one. A call rather than a conversion, so
    /// that no reference to a `std::optional` is ever bound to a copy that dies before it.
    std::optional<T> toOptional() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

    bool has_value() const noexcept { return value_ != nullptr; }  // NOLINT(readability-identifier-naming)
    explicit operator bool() const noexcept { return has_value(); }

    T& operator*() noexcept { return *value_; }
    const T& operator*() const noexcept { return *value_; }
    T* operator->() noexcept { return value_.get(); }
    const T* operator->() const noexcept { return value_.get(); }

    T& value() { return value_ ? *value_ : throw std::bad_optional_access(); }
    const T& value() const { return value_ ? *value_ : throw std::bad_optional_access(); }

    template <typename U>
    T value_or(U&& fallback) const {  // NOLINT(readability-identifier-naming)
        return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
    }

    void reset() noexcept { value_.reset(); }

    template <typename... Args>
    T& emplace(Args&&... args) {
        value_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *value_;
    }

    friend bool operator==(const HeapOptional& left, const HeapOptional& right) {
        return left ? right && *left == *right : !right;
    }
    friend bool operator==(const HeapOptional& left, std::nullopt_t) noexcept { return !left; }
    template <typename U>
    friend bool operator==(const HeapOptional& left, const std::optional<U>& right) {
        return left ? right && *left == *right : !right;
    }
    // Only for what a value could be made from, which keeps the look-up from asking again about this very operator
    // when the other side is a type that names this one, such as an iterator of a map of these.
    template <typename U>
    requires(!std::is_same_v<U, HeapOptional> && !std::is_same_v<U, std::nullopt_t> &&
             std::is_constructible_v<T, const U&> &&
             requires(const T& value, const U& other) { value == other; }) friend bool
    operator==(const HeapOptional& left, const U& right) {
        return left && *left == right;
    }

private:
    std::unique_ptr<T> value_;
};

}  // namespace quorvel
