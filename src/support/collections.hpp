#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/heap_list.hpp"

namespace quorvel {

/// The value under `key`, or null.
template <typename Map, typename Key>
auto* findValue(Map& map, const Key& key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

/// A copy of the value under `key`, or `fallback`.
template <typename Map, typename Key>
typename Map::mapped_type valueOr(const Map& map, const Key& key, typename Map::mapped_type fallback = {}) {
    const auto* value = findValue(map, key);
    return value ? *value : fallback;
}

/// The element at an index that may be negative or too large, or null.
template <typename List, typename Index>
auto* elementAt(List& list, Index index) {
    return std::cmp_greater_equal(index, 0) && std::cmp_less(index, std::size(list)) ? &list[index] : nullptr;
}

/// Whether a short list holds `value`.
template <typename List, typename Value>
constexpr bool isOneOf(const Value& value, const List& list) {
    for (const auto& element : list) {
        if (element == value) return true;
    }
    return false;
}

/// What `transform` makes of each element, in order.
template <typename List, typename Transform>
auto mapped(List&& list, Transform transform) {
    std::vector<std::decay_t<decltype(transform(*std::begin(list)))>> result;
    result.reserve(std::size(list));
    for (auto& element : list) result.push_back(transform(element));
    return result;
}

/// Empties a list and gives its memory back, which `clear` keeps.
template <typename T>
void release(std::vector<T>& list) {
    std::vector<T>().swap(list);
}

/// Moves the elements of `more` to the end of `list`.
template <typename T>
void appendAll(std::vector<T>& list, std::vector<T> more) {
    list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// A template of the list's type, so that a list in braces is only ever taken for a `std::vector`.
template <typename T, typename List>
requires std::is_same_v<List, HeapList<T>>
void appendAll(std::vector<T>& list, List more) { appendAll(list, more.take()); }

template <typename T>
void appendAll(HeapList<T>& list, std::vector<T> more) {
    if (!more.empty()) appendAll(list.edit(), std::move(more));
}

}  // namespace quorvel
