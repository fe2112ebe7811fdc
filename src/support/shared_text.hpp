#pragma once

#include <fmt/format.h>

#include <compare>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace quorvel {

/// A text that its copies share, so that a copy costs the same whatever the text's length: a track's name is held by
/// the track, by the folder that lists it and by the writer's plan of it, and a damaged project can give it hundreds
/// of megabytes. It may be a part of a larger text, such as the project it was read from, which then lives as long as
/// the part does. A copy is changed only by giving it a new text.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text) {  // NOLINT(google-explicit-constructor)
        if (text.empty()) return;
        auto owner = std::make_shared<const std::string>(std::move(text));
        text_ = *owner;
        owner_ = std::move(owner);
    }
    SharedText(std::string_view text) : SharedText(std::string(text)) {}  // NOLINT(google-explicit-constructor)
    SharedText(const char* text) : SharedText(std::string(text)) {}       // NOLINT(google-explicit-constructor)

    /// `part` of `whole`, which lives as long as the part does.
    static SharedText within(std::shared_ptr<const void> whole, std::string_view part) {
        SharedText text;
        text.text_ = part;
        text.owner_ = std::move(whole);
        return text;
    }

    operator std::string_view() const { return text_; }  // NOLINT(google-explicit-constructor)
    std::string_view view() const { return text_; }
    std::string str() const { return std::string(text_); }

    const char* data() const { return text_.data(); }
    size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    auto begin() const { return text_.begin(); }
    auto end() const { return text_.end(); }

    friend bool operator==(const SharedText& left, const SharedText& right) { return left.text_ == right.text_; }
    friend bool operator==(const SharedText& left, std::string_view right) { return left.text_ == right; }
    friend bool operator==(const SharedText& left, const std::string& right) { return left.text_ == right; }
    friend bool operator==(const SharedText& left, const char* right) { return left.text_ == right; }
    friend auto operator<=>(const SharedText& left, const SharedText& right) { return left.text_ <=> right.text_; }
    friend auto operator<=>(const SharedText& left, std::string_view right) { return left.text_ <=> right; }

private:
    std::string_view text_;
    std::shared_ptr<const void> owner_;
};

inline std::ostream& operator<<(std::ostream& stream, const SharedText& text) { return stream << text.view(); }

inline std::string operator+(const SharedText& left, std::string_view right) {
    std::string joined;
    joined.reserve(left.size() + right.size());
    return joined.append(left.view()).append(right);
}

}  // namespace quorvel

template <>
struct std::hash<quorvel::SharedText> {
    size_t operator()(const quorvel::SharedText& text) const { return std::hash<std::string_view>{}(text); }
};

template <>
struct fmt::formatter<quorvel::SharedText> : fmt::formatter<std::string_view> {
    auto format(const quorvel::SharedText& text, fmt::format_context& context) const {
        return fmt::formatter<std::string_view>::format(text.view(), context);
    }
};
