#include "ptx/format/container.hpp"

#include <algorithm>

#include "support/parallel.hpp"

namespace quorvel::ptx::format {
namespace {

constexpr size_t pageSize = 4096;
constexpr size_t seedMultiplier = 93;
/// The least stretch of a file that a thread of its own scrambles, 8 MiB: far more work than starting the thread.
constexpr size_t pagesToAThread = 2048;

/// A loop of fixed length is one that the compiler vectorises.
template <size_t Extent>
void applyKey(std::span<uint8_t, Extent> page, uint8_t key) {
    for (size_t i = 0; i < page.size(); ++i) page[i] ^= key;
}

}  // namespace

bool hasSessionSignature(ByteView file) {
    return file.size() >= fileHeader::length && matchesAt(file, 0, fileHeader::signature);
}

bool hasPTXScrambling(ByteView file) {
    return readField(file, fileHeader::scramblingScheme) == fileHeader::ptxScramblingScheme;
}

void toggleScrambling(MutableByteView file) {
    const size_t step = readField(file, fileHeader::seed).value_or(0) * seedMultiplier;
    const size_t pages = file.size() / pageSize;
    const auto keyOf = [&](size_t page) { return static_cast<uint8_t>(page * step); };
    // Each page's key follows from its number alone, so a large file is done a stretch of pages to a thread.
    const size_t stretches = std::max<size_t>(1, pages / pagesToAThread);
    parallelFor(stretches, [&](size_t stretch) {
        for (size_t page = pages * stretch / stretches; page < pages * (stretch + 1) / stretches; ++page) {
            applyKey(file.subspan(page * pageSize).first<pageSize>(), keyOf(page));
        }
    });
    applyKey(file.subspan(pages * pageSize), keyOf(pages));
}

}  // namespace quorvel::ptx::format
