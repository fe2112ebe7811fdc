#pragma once

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace quorvel {

/// A list whose elements and whose own record live on the heap, so that an empty one costs one pointer: for a list
/// that is seldom filled in a record that there are many of. It is read, copied and compared as the `std::vector` it
/// holds, which `vector()` gives; an empty list holds no block, and `clear` gives its block back.
template <typename T>
class HeapList {
public:
    using value_type = T;
    using size_type = size_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    HeapList() noexcept = default;
    HeapList(std::vector<T> list)  // NOLINT(google-explicit-constructor)
        : list_(list.empty() ? nullptr : std::make_unique<std::vector<T>>(std::move(list))) {}
    HeapList(std::initializer_list<T> list) : HeapList(std::vector<T>(list)) {}
    HeapList(const HeapList& other) : list_(other.empty() ? nullptr : std::make_unique<std::vector<T>>(*other.list_)) {}
    HeapList(HeapList&&) noexcept = default;
    ~HeapList() = default;

    HeapList& operator=(const HeapList& other) {
        if (this != &other) *this = HeapList(other);
        return *this;
    }
    HeapList& operator=(HeapList&&) noexcept = default;
    HeapList& operator=(std::vector<T> list) { return *this = HeapList(std::move(list)); }
    HeapList& operator=(std::initializer_list<T> list) { return *this = HeapList(list); }

    const std::vector<T>& vector() const { return list_ ? *list_ : none; }
    operator const std::vector<T>&() const { return vector(); }  // NOLINT(google-explicit-constructor)

    /// The list to change in place, made where there was none.
    std::vector<T>& edit() {
        if (!list_) list_ = std::make_unique<std::vector<T>>();
        return *list_;
    }

    /// The elements, leaving the list empty.
    std::vector<T> take() {
        std::vector<T> taken = list_ ? std::move(*list_) : std::vector<T>{};
        list_.reset();
        return taken;
    }

    size_t size() const noexcept { return list_ ? list_->size() : 0; }
    bool empty() const noexcept { return size() == 0; }

    const_iterator begin() const { return vector().begin(); }
    const_iterator end() const { return vector().end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    // An empty list's iterators are those of one empty vector that is never changed.
    iterator begin() { return list_ ? list_->begin() : noneToIterate.begin(); }
    iterator end() { return list_ ? list_->end() : noneToIterate.end(); }

    T* data() noexcept { return list_ ? list_->data() : nullptr; }
    const T* data() const noexcept { return list_ ? list_->data() : nullptr; }
    T& operator[](size_t index) { return (*list_)[index]; }
    const T& operator[](size_t index) const { return (*list_)[index]; }
    T& at(size_t index) { return edit().at(index); }
    const T& at(size_t index) const { return vector().at(index); }
    T& front() { return list_->front(); }
    const T& front() const { return list_->front(); }
    T& back() { return list_->back(); }
    const T& back() const { return list_->back(); }

    void push_back(const T& element) { edit().push_back(element); }        // NOLINT(readability-identifier-naming)
    void push_back(T&& element) { edit().push_back(std::move(element)); }  // NOLINT(readability-identifier-naming)
    template <typename... Args>
    T& emplace_back(Args&&... args) {  // NOLINT(readability-identifier-naming)
        return edit().emplace_back(std::forward<Args>(args)...);
    }
    template <typename... Args>
    iterator insert(const_iterator at, Args&&... args) {
        const auto offset = at - cbegin();
        std::vector<T>& list = edit();
        return list.insert(list.cbegin() + offset, std::forward<Args>(args)...);
    }
    iterator erase(const_iterator at) { return list_->erase(at); }
    iterator erase(const_iterator first, const_iterator last) {
        return first == last ? begin() + (first - cbegin()) : list_->erase(first, last);
    }
    void reserve(size_t count) {
        if (count > 0) edit().reserve(count);
    }
    void resize(size_t count) {
        if (count == 0) {
            clear();
        } else {
            edit().resize(count);
        }
    }
    void clear() noexcept { list_.reset(); }

    /// As `std::erase_if`.
    template <typename Predicate>
    size_t eraseIf(Predicate predicate) {
        return list_ ? std::erase_if(*list_, predicate) : 0;
    }

    friend bool operator==(const HeapList& left, const HeapList& right) { return left.vector() == right.vector(); }
    friend bool operator==(const HeapList& left, const std::vector<T>& right) { return left.vector() == right; }

private:
    // Made before the program starts, so that reading them costs no check that they are made.
    static constinit inline const std::vector<T> none{};
    static constinit inline std::vector<T> noneToIterate{};

    std::unique_ptr<std::vector<T>> list_;
};

}  // namespace quorvel
