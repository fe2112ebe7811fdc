/*
 * Writes a test tone and a file of no samples to a temporary folder, then checks their headers and
 * samples byte for byte. Then checks the names and folders a session gives its pool files.
 */
#include <gmock/gmock.h>

#include "devtools/test_media.hpp"
#include "platform/files.hpp"
#include "support/bytes.hpp"

namespace quorvel::devtools {
namespace {

int16_t sampleAt(const Bytes& file, size_t index) {
    return static_cast<int16_t>(*readLE<uint16_t>(file, 44 + 2 * index));
}

TEST(TestMedia, ToneFileIsAPlainMonoWave) {
    const TemporaryDirectory folder;
    writeTestToneWAV(folder / "tone.wav", 48000, 20.0, 1000.0, 0.4);
    const Bytes file = readFile(folder / "tone.wav");
    ASSERT_EQ(file.size(), 1920044u);
    EXPECT_EQ(hexText(ByteView(file).first(44)),
              "524946462"
              "44c1d0057415645666d74201000000001000100"
              "80bb000000770100020010006461746100"
              "4c1d00");
    const int16_t first[] = {0, 1710, 3392, 5015, 6553, 7978, 9267, 10398, 11350, 12109, 12660, 12994, 13106};
    for (size_t i = 0; i < std::size(first); ++i) EXPECT_EQ(sampleAt(file, i), first[i]) << i;
    EXPECT_EQ(sampleAt(file, 24), 0);
    // One forty-eighth of a period gives -1710.78 at this amplitude; rounding to the nearest or
    // down would give -1711.
    EXPECT_EQ(sampleAt(file, 25), -1710) << "truncated, not rounded";

    // A duration of 0.00001 s is 0.48 of a sample, which truncates to none, so only the header is
    // left and its size field reads 36, the 44 bytes less the first 8.
    writeTestToneWAV(folder / "empty.wav", 48000, 0.00001, 1000.0, 0.4);
    const Bytes empty = readFile(folder / "empty.wav");
    ASSERT_EQ(empty.size(), 44u);
    EXPECT_EQ(readLE<uint32_t>(empty, 4), 36u);
    EXPECT_EQ(readLE<uint32_t>(empty, 40), 0u);
}

TEST(TestMedia, PoolEntriesAreNamedWithoutTheLastExtension) {
    // Only what follows the last dot goes, so the dot in 3.0 stays.
    EXPECT_EQ(testPoolFile("/s/Audio Files/3.0_20sec.wav").name, "3.0_20sec");
    EXPECT_EQ(testPoolFile("/s/Video Files/Halvik_60sec.mov").name, "Halvik_60sec.mov");
    EXPECT_EQ(audioMediaFolder("/s/x.ptx"), "/s/Audio Files");
    EXPECT_EQ(videoMediaFolder("/s/x.ptx"), "/s/Video Files");
}

}  // namespace
}  // namespace quorvel::devtools
