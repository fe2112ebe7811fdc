#pragma once

#include <fmt/format.h>

#include <atomic>
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

/// A text that its copies share, so that a copy costs the same whatever the text's length: a track's name is held by
/// the track, by the folder that lists it and by the writer's plan of it, and a damaged project can give it hundreds
/// of megabytes. It may be a part of a larger text, such as the project it was read from, which then lives as long as
/// the part does. A copy is changed only by giving it a new text.
class SharedText {
    struct Owner;

public:
    SharedText() noexcept = default;
    SharedText(std::string_view text);                                           // NOLINT(google-explicit-constructor)
    SharedText(const std::string& text) : SharedText(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)
    /// Takes over a long text rather than copy it; a short one is copied beside its owner.
    SharedText(std::string&& text);                                       // NOLINT(google-explicit-constructor)
    SharedText(const char* text) : SharedText(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)
    SharedText(const SharedText& other) noexcept : owner_(other.owner_), at_(other.at_), size_(other.size_) {
        retain(owner_);
    }
    SharedText(SharedText&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), at_(other.at_), size_(std::exchange(other.size_, 0)) {}
    SharedText& operator=(const SharedText& other) noexcept {
        SharedText(other).swap(*this);
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept {
        SharedText(std::move(other)).swap(*this);
        return *this;
    }
    ~SharedText() { release(owner_); }

    /// `part` of `whole`, which lives as long as the part does.
    static SharedText within(std::shared_ptr<const void> whole, std::string_view part);

    /// A larger text that many parts are taken from, each sharing one hold on it.
    class Source;

    operator std::string_view() const noexcept { return view(); }  // NOLINT(google-explicit-constructor)
    std::string_view view() const noexcept { return {data(), size()}; }
    std::string str() const { return std::string(view()); }

    const char* data() const noexcept;
    size_t size() const noexcept;
    bool empty() const noexcept { return size_ == 0; }
    auto begin() const noexcept { return view().begin(); }
    auto end() const noexcept { return view().end(); }

    void swap(SharedText& other) noexcept {
        std::swap(owner_, other.owner_);
        std::swap(at_, other.at_);
        std::swap(size_, other.size_);
    }

    friend bool operator==(const SharedText& left, const SharedText& right) { return left.view() == right.view(); }
    friend bool operator==(const SharedText& left, std::string_view right) { return left.view() == right; }
    friend bool operator==(const SharedText& left, const std::string& right) { return left.view() == right; }
    friend bool operator==(const SharedText& left, const char* right) { return left.view() == right; }
    friend auto operator<=>(const SharedText& left, const SharedText& right) { return left.view() <=> right.view(); }
    friend auto operator<=>(const SharedText& left, std::string_view right) { return left.view() <=> right; }

private:
    /// What holds the characters, counted by the texts that refer to it.
    struct Owner {
        enum Holds : uint8_t {
            copy,    ///< A copy of its own, just behind it.
            part,    ///< A part of a larger text, which it keeps alive (`KeptOwner`).
            string,  ///< A string that it took over (`StringOwner`).
        };

        std::atomic<size_t> references{1};
        const char* base;
        size_t size;  ///< Of all that it holds, from `base`.
        Holds holds;
    };
    struct KeptOwner;
    struct StringOwner;

    /// In place of `size_` for a text too long for it, which then has an owner of its own that says how long it is.
    static constexpr uint32_t longText = UINT32_MAX;

    /// Takes over one reference to `owner`, whose text it is from `at` on.
    SharedText(Owner* owner, size_t at, size_t size) noexcept
        : owner_(owner),
          at_(static_cast<uint32_t>(at)),
          size_(size < longText ? static_cast<uint32_t>(size) : longText) {}
    /// A text with an owner of its own that keeps `whole`.
    static SharedText kept(std::shared_ptr<const void> whole, std::string_view text);

    static void retain(Owner* owner) noexcept {
        if (owner != nullptr) owner->references.fetch_add(1, std::memory_order_relaxed);
    }
    static void release(Owner* owner) noexcept;

    // Two words, so that a record of many names stays small: an empty text has no owner.
    Owner* owner_ = nullptr;
    uint32_t at_ = 0;
    uint32_t size_ = 0;
};

/// A larger text that many parts are taken from, each sharing one hold on it.
class SharedText::Source {
public:
    /// `text` is held by `whole`, which lives as long as any part does.
    Source(std::shared_ptr<const void> whole, std::string_view text);

    /// `part`, which lies within the text.
    SharedText part(std::string_view part) const;

private:
    SharedText text_;
};

inline const char* SharedText::data() const noexcept { return owner_ != nullptr ? owner_->base + at_ : ""; }

inline size_t SharedText::size() const noexcept { return size_ != longText ? size_ : owner_->size; }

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
