/*
 * Locates fixture media relative to the session being written and wraps the files found as pool
 * entries. Both folder functions derive their path from the session's output path, and the two
 * lookup functions test for the file before they build an entry, so an absent file comes back as
 * an empty optional. The tone writer stands apart: it assembles a complete WAV image in memory and
 * hands it over in a single write.
 */
#include "devtools/test_media.hpp"

#include <cmath>

#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"

namespace quorvel::devtools {
namespace {

// The path is made absolute first, so a bare file name such as "a.ptx" still has a parent folder
// to take.
std::string mediaFolder(const std::string& outputPath, std::string_view folderName) {
    return joinPath(parentPath(absolutePath(outputPath)), folderName);
}

void appendUInt16LE(Bytes& out, uint16_t value) { appendLE<uint16_t>(out, value); }
void appendUInt32LE(Bytes& out, uint32_t value) { appendLE<uint32_t>(out, value); }

}  // namespace

const std::vector<TestRecording> testRecordings = {
    {"mono", "Mono_20sec.wav"}, {"stereo", "Stereo_20sec.wav"}, {"3.0", "3.0_20sec.wav"},
    {"4.0", "4.0_20sec.wav"},   {"5.0", "5.0_20sec.wav"},       {"5.1", "5.1_20sec.wav"},
};

std::string audioMediaFolder(const std::string& outputPath) { return mediaFolder(outputPath, "Audio Files"); }

std::string videoMediaFolder(const std::string& outputPath) { return mediaFolder(outputPath, "Video Files"); }

ZelPoolFile testPoolFile(const std::string& path) {
    ZelPoolFile file;
    file.path = path;
    file.name = file.isVideo() ? lastPathComponent(path) : fileStem(path);
    return file;
}

std::optional<ZelPoolFile> existingRecording(const std::string& outputPath, std::string_view fileName) {
    const std::string path = joinPath(audioMediaFolder(outputPath), fileName);
    if (!fileExists(path)) return std::nullopt;
    return testPoolFile(path);
}

std::optional<ZelPoolFile> existingTestMovie(const std::string& outputPath) {
    const std::string path = joinPath(videoMediaFolder(outputPath), testMovieName);
    if (!fileExists(path)) return std::nullopt;
    return testPoolFile(path);
}

void warnMissingRecording(const TestRecording& recording) {
    logLine("  WARNING: {} missing — skipping {} track", recording.fileName, recording.format);
}

void writeTestToneWAV(const std::string& path, int64_t sampleRate, double durationSeconds, double frequency,
                      double amplitude) {
    // The cast drops a partial last frame. One second at 48000 Hz gives 48000 frames and 96000
    // data bytes, so the RIFF size below becomes 96036: the 44 header bytes less the 8 that the
    // size field does not count, plus the data.
    const auto frames = static_cast<int64_t>(durationSeconds * static_cast<double>(sampleRate));
    // Two bytes for each mono frame. WAV sizes are 32-bit, so the duration and rate must keep the
    // data and header within that range.
    const auto dataSize = static_cast<uint32_t>(frames * 2);

    Bytes file;
    file.reserve(44 + dataSize);
    append(file, "RIFF");
    appendUInt32LE(file, dataSize + 36);
    append(file, "WAVE");
    append(file, "fmt ");
    appendUInt32LE(file, 16);
    appendUInt16LE(file, 1);  // integer PCM
    appendUInt16LE(file, 1);  // one channel
    appendUInt32LE(file, static_cast<uint32_t>(sampleRate));
    appendUInt32LE(file, static_cast<uint32_t>(sampleRate * 2));
    appendUInt16LE(file, 2);
    appendUInt16LE(file, 16);
    append(file, "data");
    appendUInt32LE(file, dataSize);

    const double omega = frequency * 6.283185307179586 / static_cast<double>(sampleRate);
    // Full scale is 32767, so the amplitude must stay within -1 to 1 for the samples to fit 16
    // bits.
    const double scale = amplitude * 32767;
    for (int64_t n = 0; n < frames; ++n) {
        const double value = std::sin(static_cast<double>(n) * omega) * scale;
        // Going through the signed type keeps the two's complement pattern: a sample of -1 is
        // stored as 0xFFFF.
        appendUInt16LE(file, static_cast<uint16_t>(static_cast<int16_t>(value)));
    }
    writeFileAtomically(path, file);
}

}  // namespace quorvel::devtools
