#pragma once

#include <memory>

namespace quorvel {

/// The members that a record seldom sets, held together on the heap, so that one that sets none of them costs one
/// pointer for them all: for a record that there are many of. `->` reads them, from one shared record of defaults
/// while none is made; `edit` gives them to change, making the record where there was none. It is copied and compared
/// as the record it holds, so that one never made equals one made and left at its defaults.
template <typename T>
class HeapRecord {
public:
    using value_type = T;

    HeapRecord() noexcept = default;
    HeapRecord(const HeapRecord& other) : record_(other.record_ ? std::make_unique<T>(*other.record_) : nullptr) {}
    HeapRecord(HeapRecord&&) noexcept = default;
    HeapRecord(T record) : record_(std::make_unique<T>(std::move(record))) {}  // NOLINT(google-explicit-constructor)
    ~HeapRecord() = default;

    HeapRecord& operator=(const HeapRecord& other) {
        if (this != &other) *this = HeapRecord(other);
        return *this;
    }
    HeapRecord& operator=(HeapRecord&&) noexcept = default;

    const T& get() const { return record_ ? *record_ : none; }
    const T* operator->() const { return &get(); }

    /// The members to change, made where there were none.
    T& edit() {
        if (!record_) record_ = std::make_unique<T>();
        return *record_;
    }

    /// Whether the record was made; one made may still hold only defaults.
    bool isMade() const noexcept { return record_ != nullptr; }

    friend bool operator==(const HeapRecord& left, const HeapRecord& right) { return left.get() == right.get(); }

private:
    // Made before the program starts, so that reading it costs no check that it is made.
    static constinit inline const T none{};

    std::unique_ptr<T> record_;
};

}  // namespace quorvel
