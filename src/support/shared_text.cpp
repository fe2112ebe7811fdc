#include "support/shared_text.hpp"

#include <cstring>
#include <new>

namespace quorvel {

struct SharedText::KeptOwner : Owner {
    std::shared_ptr<const void> whole;
};

SharedText::SharedText(std::string_view text) {
    if (text.empty()) return;
    // The characters follow the owner in one block.
    void* block = ::operator new(sizeof(Owner) + text.size());
    char* characters = static_cast<char*>(block) + sizeof(Owner);
    std::memcpy(characters, text.data(), text.size());
    *this = SharedText(new (block) Owner{.base = characters, .size = text.size(), .keepsWhole = false}, 0, text.size());
}

SharedText SharedText::kept(std::shared_ptr<const void> whole, std::string_view text) {
    if (text.empty()) return {};
    auto* owner = new KeptOwner{{.base = text.data(), .size = text.size(), .keepsWhole = true}, std::move(whole)};
    return {owner, 0, text.size()};
}

SharedText SharedText::within(std::shared_ptr<const void> whole, std::string_view part) {
    return kept(std::move(whole), part);
}

void SharedText::release(Owner* owner) noexcept {
    if (owner == nullptr || owner->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (owner->keepsWhole) {
        delete static_cast<KeptOwner*>(owner);
    } else {
        owner->~Owner();
        ::operator delete(owner);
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
    retain(owner);
    return {owner, at, part.size()};
}

}  // namespace quorvel
