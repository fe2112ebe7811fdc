#include "support/interned_text.hpp"

#include <array>
#include <mutex>
#include <unordered_set>

namespace quorvel {
namespace {

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

/// Every text kept. Its nodes never move, and it is never destroyed, so that a text held by a record that outlives
/// the others at the program's end still reads.
struct Kept {
    std::mutex lock;
    std::unordered_set<std::string, TextHash, std::equal_to<>> texts;
};

Kept& kept() {
    static auto* const all = new Kept;  // NOLINT(cppcoreguidelines-owning-memory)
    return *all;
}

/// The texts that this thread found last, which it finds again without the lock: a record's texts are mostly the few
/// that the records before it had.
struct Recent {
    static constexpr size_t size = 8;
    std::array<const std::string*, size> found{};
    size_t next = 0;

    const std::string* find(std::string_view text) const {
        for (const std::string* candidate : found) {
            if (candidate && *candidate == text) return candidate;
        }
        return nullptr;
    }

    const std::string* add(const std::string* text) {
        found[next] = text;
        next = (next + 1) % size;
        return text;
    }
};

thread_local Recent recent;

template <typename Text>
const std::string* findOrKeep(Text&& text) {
    const std::string_view wanted = text;
    if (const std::string* found = recent.find(wanted)) return found;
    Kept& all = kept();
    const std::scoped_lock held(all.lock);
    auto at = all.texts.find(wanted);
    if (at == all.texts.end()) at = all.texts.emplace(std::forward<Text>(text)).first;
    return recent.add(&*at);
}

}  // namespace

const std::string* InternedText::find(std::string_view text) { return findOrKeep(text); }

const std::string* InternedText::find(std::string&& text) { return findOrKeep(std::move(text)); }

}  // namespace quorvel
