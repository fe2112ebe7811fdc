#pragma once

#include <fmt/format.h>

#include <compare>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace quorvel {

/// A text of which there are few distinct values among many records, such as a track's channel format: each distinct
/// text is kept once for the rest of the run, and all who hold it hold one word that points to that copy, so that a
/// track pays nothing for it but the word. Any thread may make one. What is kept is never given back, so it is not for
/// texts that differ from record to record, such as names.
class InternedText {
public:
    InternedText() : text_(find(std::string_view())) {}
    InternedText(std::string_view text) : text_(find(text)) {}    // NOLINT(google-explicit-constructor)
    InternedText(const std::string& text) : text_(find(text)) {}  // NOLINT(google-explicit-constructor)
    /// Takes the text over where it is the first of its value.
    InternedText(std::string&& text) : text_(find(std::move(text))) {}       // NOLINT(google-explicit-constructor)
    InternedText(const char* text) : text_(find(std::string_view(text))) {}  // NOLINT(google-explicit-constructor)

    operator const std::string&() const noexcept { return *text_; }  // NOLINT(google-explicit-constructor)
    operator std::string_view() const noexcept { return *text_; }    // NOLINT(google-explicit-constructor)
    const std::string& str() const noexcept { return *text_; }
    std::string_view view() const noexcept { return *text_; }

    const char* data() const noexcept { return text_->data(); }
    size_t size() const noexcept { return text_->size(); }
    bool empty() const noexcept { return text_->empty(); }
    auto begin() const noexcept { return text_->begin(); }
    auto end() const noexcept { return text_->end(); }

    /// Equal texts are one copy, so two of these compare by where they point.
    friend bool operator==(InternedText left, InternedText right) noexcept { return left.text_ == right.text_; }
    friend bool operator==(InternedText left, std::string_view right) noexcept { return *left.text_ == right; }
    friend bool operator==(InternedText left, const std::string& right) noexcept { return *left.text_ == right; }
    friend bool operator==(InternedText left, const char* right) noexcept { return *left.text_ == right; }
    friend auto operator<=>(InternedText left, InternedText right) noexcept { return *left.text_ <=> *right.text_; }
    friend auto operator<=>(InternedText left, std::string_view right) noexcept { return left.view() <=> right; }

private:
    friend class OptionalInternedText;

    /// The one copy of `text`, made on the first call for it.
    static const std::string* find(std::string_view text);
    static const std::string* find(std::string&& text);

    const std::string* text_;
};

/// An `InternedText` or none, in one word like the text itself: none is the null pointer. It is read, assigned and
/// compared as a `std::optional<std::string>`.
class OptionalInternedText {
public:
    OptionalInternedText() noexcept = default;
    OptionalInternedText(std::nullopt_t) noexcept {}                         // NOLINT(google-explicit-constructor)
    OptionalInternedText(InternedText text) noexcept : text_(text.text_) {}  // NOLINT(google-explicit-constructor)
    // NOLINTBEGIN(google-explicit-constructor)
    OptionalInternedText(std::string_view text) : OptionalInternedText(InternedText(text)) {}
    OptionalInternedText(const std::string& text) : OptionalInternedText(InternedText(text)) {}
    OptionalInternedText(const char* text) : OptionalInternedText(InternedText(text)) {}
    OptionalInternedText(const std::optional<std::string>& text) : text_(text ? InternedText(*text).text_ : nullptr) {}
    // NOLINTEND(google-explicit-constructor)

    bool has_value() const noexcept { return text_ != nullptr; }  // NOLINT(readability-identifier-naming)
    explicit operator bool() const noexcept { return has_value(); }

    const std::string& operator*() const noexcept { return *text_; }
    const std::string* operator->() const noexcept { return text_; }
    const std::string& value() const { return text_ ? *text_ : throw std::bad_optional_access(); }
    std::string value_or(std::string_view fallback) const {  // NOLINT(readability-identifier-naming)
        return std::string(text_ ? std::string_view(*text_) : fallback);
    }

    void reset() noexcept { text_ = nullptr; }

    friend bool operator==(OptionalInternedText left, OptionalInternedText right) noexcept {
        return left.text_ == right.text_;
    }
    friend bool operator==(OptionalInternedText left, std::nullopt_t) noexcept { return !left; }
    friend bool operator==(OptionalInternedText left, InternedText right) noexcept {
        return left == OptionalInternedText(right);
    }
    friend bool operator==(OptionalInternedText left, std::string_view right) noexcept {
        return left && *left.text_ == right;
    }
    friend bool operator==(OptionalInternedText left, const std::string& right) noexcept {
        return left && *left.text_ == right;
    }
    friend bool operator==(OptionalInternedText left, const char* right) noexcept {
        return left && *left.text_ == right;
    }

private:
    const std::string* text_ = nullptr;
};

inline std::ostream& operator<<(std::ostream& stream, InternedText text) { return stream << text.view(); }

}  // namespace quorvel

template <>
struct std::hash<quorvel::InternedText> {
    size_t operator()(quorvel::InternedText text) const noexcept { return std::hash<std::string_view>{}(text); }
};

template <>
struct fmt::formatter<quorvel::InternedText> : fmt::formatter<std::string_view> {
    auto format(quorvel::InternedText text, fmt::format_context& context) const {
        return fmt::formatter<std::string_view>::format(text.view(), context);
    }
};
