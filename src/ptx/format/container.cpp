#include "ptx/format/container.hpp"

#include <algorithm>

namespace quorvel::ptx::format {
namespace {

constexpr size_t pageSize = 4096;
constexpr size_t seedMultiplier = 93;

/// A loop of fixed length is one that the compiler vectorises.
template <size_t Extent>
void applyKey(std::span<uint8_t, Extent> page, uint8_t key) {
    for (size_t i = 0; i < page.size(); ++i) page[i] ^= key;
}

}  // namespace

bool hasSessionSignature(ByteView file) {
    return file.size() >= fileHeader::length && matchesAt(file, 0, fileHeader::signature);
}

void toggleScrambling(MutableByteView file) {
    const size_t step = readField(file, fileHeader::seed).value_or(0) * seedMultiplier;
    size_t key = 0;
    for (; file.size() >= pageSize; file = file.subspan(pageSize), key += step) {
        applyKey(file.first<pageSize>(), static_cast<uint8_t>(key));
    }
    applyKey(file, static_cast<uint8_t>(key));
}

}  // namespace quorvel::ptx::format
