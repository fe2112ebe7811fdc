#pragma once

#include "media/chunk_file.hpp"
#include "media/tools.hpp"
#include "platform/atomic_file.hpp"
#include "support/collections.hpp"
#include "testing/environment.hpp"
#include "testing/wav_files.hpp"

#define SKIP_WITHOUT_TOOL(name) \
    if (!::quorvel::findExecutable(name)) GTEST_SKIP() << name << " is not installed"

namespace quorvel::test {

/// Writes a file of the given chunks behind a form header such as "RIFF....WAVE"; returns `path`.
inline std::string writeChunks(const std::string& path, std::string_view formHeader, const std::vector<Bytes>& chunks) {
    Bytes file = toBytes(formHeader);
    for (const Bytes& chunk : chunks) append(file, chunk);
    writeFileAtomically(path, file);
    return path;
}

/// A QuickTime movie of that many seconds, of a movie header alone.
inline Bytes movieOfSeconds(uint32_t seconds) {
    Bytes movie;
    appendBE<uint32_t>(movie, 116);
    append(movie, "moov");
    appendBE<uint32_t>(movie, 108);
    append(movie, "mvhd");
    appendZeros(movie, 12);          // Version, flags and the two dates.
    appendBE<uint32_t>(movie, 600);  // Time scale.
    appendBE<uint32_t>(movie, 600 * seconds);
    appendZeros(movie, 80);
    return movie;
}

inline Bytes hex(std::string_view digits) { return bytesFromHex(digits).value(); }

inline std::vector<std::string> chunkNames(const std::string& path) {
    const ChunkFile file(path);
    return mapped(file.chunks(), [](const Chunk& chunk) { return chunk.id; });
}

inline Bytes samplesOf(const std::string& path) {
    const ChunkFile file(path);
    return file.body(*file.sampleChunk(), SIZE_MAX);
}

/// Has ffmpeg write a tone of a tenth of a second, in the format that the extension and the options ask for.
inline std::string writeTone(const std::string& path, int rate, const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments{"ffmpeg", "-f", "lavfi", "-i", "sine=d=0.1:r=" + std::to_string(rate)};
    appendAll(arguments, options);
    arguments.push_back("file:" + path);
    runTool(arguments);
    return path;
}

}  // namespace quorvel::test
