/*
 * Splits a path into volume and components, and derives the four identifier bytes of a volume from
 * its name alone.
 */
#include "media/volumes.hpp"

#include "platform/files.hpp"
#include "support/text.hpp"

namespace quorvel {

VolumePath splitVolumePath(const std::string& path) {
    const std::string absolute = absolutePath(path);
    const auto parts = splitSkippingEmpty(absolute, '/');
    // "/Volumes/Disk/a.wav" gives "Disk" and {"a.wav"}, while "/Volumes" alone stays on the boot
    // volume.
    if (parts.size() >= 2 && parts[0] == "Volumes") return {std::string(parts[1]), {parts.begin() + 2, parts.end()}};
    return {std::string(bootVolumeName), {parts.begin(), parts.end()}};
}

std::array<uint8_t, 4> volumeIDBytes(std::string_view volume) {
    if (volume == bootVolumeName) return {0xFA, 0x30, 0xB2, 0xE5};
    constexpr uint32_t fnvOffsetBasis = 0x811C9DC5;
    constexpr uint32_t fnvPrime = 16777619;
    uint32_t hash = fnvOffsetBasis;
    // This is 32-bit FNV-1a; the unsigned product is meant to wrap.
    for (const uint8_t byte : asBytes(volume)) hash = (hash ^ byte) * fnvPrime;
    std::array<uint8_t, 4> bytes{};
    writeLE<uint32_t>(bytes, 0, hash);
    return bytes;
}

}  // namespace quorvel
