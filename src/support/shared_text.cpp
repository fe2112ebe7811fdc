/*
 * Builds the counted blocks that hold a shared text's characters, and frees each with its last
 * reference. The characters are copied behind the owner, moved in as a string, or left where they
 * lie with a hold on what contains them. The tag set at creation tells `release` which of these to
 * undo. An empty text gets no owner.
 */
#include "support/shared_text.hpp"

#include <cstring>
#include <new>

namespace quorvel {

struct SharedText::KeptOwner : Owner {
    std::shared_ptr<const void> whole;
};

struct SharedText::StringOwner : Owner {
    std::string text;
};

namespace {

/// Up to this length a text taken over is copied, which costs less than a second block.
constexpr size_t longestCopied = 64;

}  // namespace

SharedText::SharedText(std::string_view text) {
    if (text.empty()) return;
    // The characters follow the owner in one block.
    void* block = ::operator new(sizeof(Owner) + text.size());
    char* characters = static_cast<char*>(block) + sizeof(Owner);
    std::memcpy(characters, text.data(), text.size());
    *this =
        SharedText(new (block) Owner{.base = characters, .size = text.size(), .holds = Owner::copy}, 0, text.size());
}

SharedText::SharedText(std::string&& text) {
    if (text.size() <= longestCopied) {
        *this = SharedText(std::string_view(text));
        return;
    }
    // The size is read before the string is moved from, as braces initialise from left to right.
    // `base` is set afterwards, since a moved short string has its characters at a new address.
    auto* owner = new StringOwner{{.base = nullptr, .size = text.size(), .holds = Owner::string}, std::move(text)};
    owner->base = owner->text.data();
    *this = SharedText(owner, 0, owner->size);
}

SharedText SharedText::kept(std::shared_ptr<const void> whole, std::string_view text) {
    if (text.empty()) return {};
    auto* owner = new KeptOwner{{.base = text.data(), .size = text.size(), .holds = Owner::part}, std::move(whole)};
    return {owner, 0, text.size()};
}

SharedText SharedText::within(std::shared_ptr<const void> whole, std::string_view part) {
    return kept(std::move(whole), part);
}

void SharedText::release(Owner* owner) noexcept {
    // `fetch_sub` gives the count before it fell, so 1 marks the last reference.
    if (owner == nullptr || owner->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    switch (owner->holds) {
        case Owner::copy:
            owner->~Owner();
            ::operator delete(owner);
            break;
        // `Owner` has no virtual destructor, so the block is deleted as the type it was made as.
        case Owner::part: delete static_cast<KeptOwner*>(owner); break;
        case Owner::string: delete static_cast<StringOwner*>(owner); break;
    }
}

SharedText::Source::Source(std::shared_ptr<const void> whole, std::string_view text)
    : text_(kept(std::move(whole), text)) {}

SharedText SharedText::Source::part(std::string_view part) const {
    if (part.empty()) return {};
    Owner* owner = text_.owner_;
    if (owner == nullptr) return SharedText(part);
    const auto at = static_cast<size_t>(part.data() - owner->base);
    if (at >= longText || part.size() >= longText) {
        // Past four gigabytes the offset or the length does not fit: the part keeps the whole on its own.
        return kept(static_cast<KeptOwner*>(owner)->whole, part);
    }
    // The constructor below takes over one reference, so the part's own is added first.
    retain(owner);
    return {owner, at, part.size()};
}

}  // namespace quorvel
