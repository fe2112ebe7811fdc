// The bytes of one file through every reader of audio and video headers.

#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>

#include "media/audio_info.hpp"
#include "media/stream_headers.hpp"
#include "media/umid.hpp"
#include "media/video_length.hpp"
#include "media/wav_info.hpp"

namespace {

/// A file in memory that each input replaces, reached by a path as the readers want, and by a link under an MP3's
/// name, which one reader asks for.
struct MemoryFile {
    MemoryFile() : descriptor(memfd_create("fuzz-media", 0)), path("/proc/self/fd/" + std::to_string(descriptor)) {
        unlink(mp3Path.c_str());
        if (symlink(path.c_str(), mp3Path.c_str()) != 0) abort();
    }
    ~MemoryFile() { unlink(mp3Path.c_str()); }

    void replace(const uint8_t* data, size_t size) const {
        if (ftruncate(descriptor, 0) != 0 || pwrite(descriptor, data, size, 0) != static_cast<ssize_t>(size)) abort();
    }

    int descriptor;
    std::string path;
    std::string mp3Path =
        (std::filesystem::temp_directory_path() / ("fuzz-media-" + std::to_string(getpid()) + ".mp3")).string();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvel;
    static const MemoryFile file;
    file.replace(data, size);

    try {
        readAudioHeader(file.path);
    } catch (const Error&) {
    }
    try {
        WAVMerger::readInfo(file.path);
    } catch (const Error&) {
    }
    try {
        const ChunkFile chunks(file.path);
        findUMIDIdentity(collectIdentityChunks(chunks));
        findUMIDIdentity(collectTailChunks(chunks));
        findRegionID(chunks);
        chunks.ds64DataSize();
    } catch (const Error&) {
    }
    readStreamHeaders(file.path);
    readStreamHeaders(file.mp3Path);
    videoFrameCount(file.path, "25");
    return 0;
}
