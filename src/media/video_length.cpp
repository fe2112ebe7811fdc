/*
 * Works out how long a QuickTime or MP4 movie is by walking its atoms, without decoding any video.
 * The top-level atoms are skipped through in the file until "moov" is found, whose content is then
 * searched in memory for "mvhd", which holds a duration and its time scale. Failures along the way
 * end as a length of 0, which also gives 0 frames.
 */
#include "media/video_length.hpp"

#include "platform/files.hpp"
#include "support/numbers.hpp"
#include "timing/frame_rate.hpp"

namespace quorvel {
namespace {

constexpr size_t atomHeaderSize = 8;
constexpr size_t longAtomHeaderSize = 16;
constexpr size_t atomTypeOffset = 4;

/// The start of the movie atom's content; empty when the file has none.
Bytes readMovieAtom(const InputFile& file) {
    constexpr int maxAtoms = 256;
    constexpr uint64_t longestRead = 16 << 20;
    uint64_t offset = 0;
    for (int atom = 0; atom < maxAtoms; ++atom) {
        const Bytes header = file.read(offset, longAtomHeaderSize);
        if (header.size() < atomHeaderSize) break;
        const uint64_t remaining = file.size() - offset;
        // A size of 1 means that a 64-bit size follows the type, and 0 that the atom runs to the
        // end of the file.
        const uint64_t shortSize = *readBE<uint32_t>(header, 0);
        const bool isLong = shortSize == 1;
        const uint64_t headerSize = isLong ? longAtomHeaderSize : atomHeaderSize;
        const uint64_t size = isLong           ? readBE<uint64_t>(header, atomHeaderSize).value_or(0)
                              : shortSize == 0 ? remaining
                                               : shortSize;
        // Ensures that `offset` moves forward, and that the subtraction below cannot wrap. An
        // unreadable long size, taken as 0, stops here too.
        if (size < headerSize) break;
        if (matchesAt(header, atomTypeOffset, "moov")) {
            return file.read(offset + headerSize, std::min(size - headerSize, longestRead));
        }
        // Tested only after "moov", so that a movie atom cut short is still read as far as it
        // goes.
        if (size > remaining) break;
        offset += size;
    }
    return {};
}

/// The length that an "mvhd" atom gives. Its later version has 64-bit dates and duration.
double secondsInHeader(ByteView atom) {
    // An absent version byte compares as unequal to 0 and so counts as wide; the reads behind it
    // then fail as well, and the length is 0.
    const bool isWide = readBE<uint8_t>(atom, atomHeaderSize) != 0;
    // The time scale follows 8 bytes of header, 4 of version and flags, and two dates of 4 or 8
    // bytes each. A scale of 600 with a duration of 6000 makes 10 seconds.
    const size_t timeScaleOffset = isWide ? 28 : 20;
    const size_t durationOffset = timeScaleOffset + sizeof(uint32_t);
    const uint32_t timeScale = readBE<uint32_t>(atom, timeScaleOffset).value_or(0);
    const uint64_t duration = isWide ? readBE<uint64_t>(atom, durationOffset).value_or(0)
                                     : readBE<uint32_t>(atom, durationOffset).value_or(0);
    return timeScale == 0 ? 0 : static_cast<double>(duration) / timeScale;
}

double movieSeconds(ByteView children) {
    while (children.size() >= atomHeaderSize) {
        const uint32_t size = *readBE<uint32_t>(children, 0);
        // A size of 0 would leave `children` as it is and loop forever.
        if (size == 0) break;
        if (matchesAt(children, atomTypeOffset, "mvhd")) return secondsInHeader(children);
        children = clampedSlice(children, size);
    }
    return 0;
}

}  // namespace

double videoFramesPerSecond(std::string_view rateName) {
    return ZelFrameRate::fromRateName(rateName).value_or(ZelFrameRate()).framesPerSecond();
}

double videoSeconds(const std::string& path) {
    try {
        return movieSeconds(readMovieAtom(InputFile(path)));
    } catch (const FileError&) {
        return 0;
    }
}

int64_t videoFrameCount(const std::string& path, std::string_view rateName) {
    // Rounded to the nearest frame: 10 seconds at 30000/1001 are 299.7 frames, so 300.
    return checkedRound(videoSeconds(path) * videoFramesPerSecond(rateName)).value_or(0);
}

}  // namespace quorvel
