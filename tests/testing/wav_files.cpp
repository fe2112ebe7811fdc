/*
 * Writes PCM WAV files whose channels each hold a constant, and reads the first frame back.
 * writeWav lays down a fixed 44-byte header before the samples, and writeSilentWav relies on that
 * layout to patch the sizes at offsets 4 and 40. readChannelValues walks the chunks instead, so it
 * also takes files with other chunks before the data.
 */
#include "testing/wav_files.hpp"

#include <filesystem>

#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "support/paths.hpp"

namespace quorvel::test {

std::string writeWav(const std::string& path, const WavSpec& spec) {
    Bytes frame;
    for (const int32_t value : spec.channelValues) {
        appendLE<int32_t>(frame, value);
        // Keeps the low bytes of the little-endian value: at 24 bits, four bytes are appended and
        // the last is cut off.
        frame.resize(frame.size() - sizeof(value) + spec.bitDepth / 8);
    }
    const size_t dataSize = spec.frames * frame.size();

    Bytes file = toBytes("RIFF");
    // Counts all that follows this field, the pad byte too: 3 bytes of data give 36 + 3 + 1 = 40,
    // while the data chunk itself says 3.
    appendLE<uint32_t>(file, 36 + dataSize + dataSize % 2);
    append(file, "WAVEfmt ");
    appendLE<uint32_t>(file, 16);
    appendLE<uint16_t>(file, 1);
    appendLE<uint16_t>(file, spec.channelValues.size());
    appendLE<uint32_t>(file, spec.sampleRate);
    appendLE<uint32_t>(file, spec.sampleRate * frame.size());
    appendLE<uint16_t>(file, frame.size());
    appendLE<uint16_t>(file, spec.bitDepth);
    append(file, "data");
    appendLE<uint32_t>(file, dataSize);
    for (int64_t i = 0; i < spec.frames; ++i) append(file, frame);
    appendZeros(file, dataSize % 2);

    createDirectories(parentPath(path));
    writeFileAtomically(path, file);
    return path;
}

void writeSilentWav(const std::string& path, int channels, int64_t frames, int64_t sampleRate) {
    // Zero frames leave just the header, whose two sizes are then replaced.
    writeWav(path,
             {.channelValues = std::vector<int32_t>(channels), .frames = 0, .sampleRate = sampleRate, .bitDepth = 16});
    const int64_t dataSize = frames * channels * 2;
    Bytes header = readFile(path);
    writeField(header, Field<uint32_t>{4}, static_cast<uint32_t>(36 + dataSize));
    writeField(header, Field<uint32_t>{40}, static_cast<uint32_t>(dataSize));
    writeFileAtomically(path, header);
    // Has to follow the write, which sets the file's content; the bytes added by extending are
    // zeros, which is silence at 16 bits.
    std::filesystem::resize_file(path, header.size() + dataSize);
}

std::vector<int32_t> readChannelValues(const std::string& path) {
    const Bytes file = InputFile(path).read(0, 1 << 16);
    std::vector<int32_t> values;
    size_t width = 0;
    // The chunks start after "RIFF", the size and "WAVE". "fmt " has to come before "data", or the
    // result is empty.
    for (size_t chunk = 12;;) {
        const size_t size = readLE<uint32_t>(file, chunk + 4).value();
        const size_t body = chunk + 8;
        if (matchesAt(file, chunk, "fmt ")) {
            values.resize(readLE<uint16_t>(file, body + 2).value());
            width = readLE<uint16_t>(file, body + 14).value() / 8;
        } else if (matchesAt(file, chunk, "data")) {
            const size_t unusedBits = 32 - 8 * width;
            for (size_t i = 0; i < values.size(); ++i) {
                const uint64_t sample = readUIntLE(file, body + i * width, width).value();
                // Shifting up and back extends the sign: at 24 bits, 0xFFFFFF becomes 0xFFFFFF00
                // and then -1.
                values[i] = static_cast<int32_t>(sample << unusedBits) >> unusedBits;
            }
            return values;
        }
        chunk = body + size + size % 2;
    }
}

}  // namespace quorvel::test
