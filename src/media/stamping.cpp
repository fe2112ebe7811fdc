#include "media/stamping.hpp"

#include <algorithm>

#include "media/audio_info.hpp"
#include "platform/atomic_file.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"

namespace quorvel {
namespace {

/// `inserted` takes the place of `removed` bytes at `offset`.
struct Edit {
    uint64_t offset = 0;
    uint64_t removed = 0;
    Bytes inserted;
};

/// The identity that a file is to carry, and the edits that put it there, in file order.
struct Stamp {
    AudioIdentity identity;
    std::vector<Edit> edits;
};

AudioIdentity deriveIdentity(const ChunkFile& file, const std::string& fileName) {
    return identityOfContent(fileName, file.file().size(), file.read(0, identityHashedLength));
}

/// Pro Tools' own "umid" chunks have 24 bytes, so one that holds a whole UMID is cut to that.
void shortenUMIDChunk(const ChunkFile& file, std::vector<Edit>& edits) {
    constexpr size_t shortSize = 24;
    constexpr uint64_t largestSkippedChunk = 100'000'000;
    for (const Chunk& chunk : file.chunks()) {
        if (chunk.size > largestSkippedChunk) return;
        if (chunk.id != "umid" || chunk.size != umidSize) continue;
        if (chunk.end() > file.file().size()) return;
        edits.push_back({chunk.offset, chunk.end() - chunk.offset, riffChunk("umid", file.body(chunk, shortSize))});
        return;
    }
}

/// What follows an empty chunk may be the samples of an unfinished recording, and is not trusted.
const Chunk* findBeforeEmptyChunk(const ChunkFile& file, std::string_view id) {
    for (const Chunk& chunk : file.chunks()) {
        if (chunk.id == id) return &chunk;
        if (chunk.size == 0) break;
    }
    return nullptr;
}

void provideBextChunk(const ChunkFile& file, const AudioIdentity& identity, std::vector<Edit>& edits) {
    const auto endOf = [&](const Chunk& chunk) { return std::min(chunk.end(), file.file().size()); };
    const Chunk* existing = findBeforeEmptyChunk(file, "bext");
    if (existing) {
        const Bytes body = file.body(*existing, bextUMIDOffset + bextUMIDSize);
        const auto umid = slice(body, bextUMIDOffset, bextUMIDSize);
        if (!umid || !isAllZero(*umid)) return;
    }
    if (const Chunk* format = findBeforeEmptyChunk(file, "fmt ")) {
        edits.push_back({endOf(*format), 0, makeBextChunk(identity)});
    }
    if (existing) edits.push_back({existing->offset, endOf(*existing) - existing->offset, {}});
}

/// Adds the edit of the RIFF size; false when the field cannot hold it.
bool updateRIFFSize(const ChunkFile& file, std::vector<Edit>& edits) {
    constexpr Field<uint32_t> riffSize{4};
    uint64_t size = file.file().size() - riffSize.end();
    for (const Edit& edit : edits) size = size + edit.inserted.size() - edit.removed;
    if (!fits<uint32_t>(size)) return false;
    edits.push_back({riffSize.offset, sizeof(uint32_t), {}});
    appendLE<uint32_t>(edits.back().inserted, size);
    return true;
}

std::optional<Stamp> planStamp(const ChunkFile& file, const std::string& fileName) {
    if (file.container() != ChunkFile::Container::riff || !file.hasFormType("WAVE")) return std::nullopt;
    const UMIDIdentity found = findUMIDIdentity(collectIdentityChunks(file));
    const auto regionID = findRegionID(file);
    const AudioIdentity derived = found.materialID2 ? AudioIdentity() : deriveIdentity(file, fileName);
    const AudioIdentity identity{regionID.value_or(found.materialID1.value_or(derived.id1)),
                                 found.materialID2.value_or(derived.id2)};

    const Chunk* samples = file.sampleChunk();
    const uint64_t beforeSamples = samples ? samples->offset : file.file().size();
    std::vector<Edit> edits;
    provideBextChunk(file, identity, edits);
    shortenUMIDChunk(file, edits);
    if (!found.materialID1) edits.push_back({beforeSamples, 0, makeUMIDChunk(identity)});
    if (!regionID) edits.push_back({beforeSamples, 0, makeRegionChunk(identity.id1)});
    if (!edits.empty() && !updateRIFFSize(file, edits)) return std::nullopt;
    std::ranges::stable_sort(edits, {}, &Edit::offset);
    return Stamp{identity, std::move(edits)};
}

void writeEdited(const ChunkFile& source, const std::vector<Edit>& edits, const std::string& destination,
                 const std::optional<std::string>& origin = {}) {
    // Short stretches are gathered, so that a whole header usually takes one write.
    constexpr uint64_t longestGathered = 4096;
    AtomicFile output(destination);
    if (origin) output.recordOrigin(*origin);
    Bytes gathered;
    uint64_t position = 0;
    const auto keepUpTo = [&](uint64_t end) {
        if (end - position <= longestGathered) return append(gathered, source.read(position, end - position));
        output.append(std::exchange(gathered, {}));
        output.appendFrom(source.file(), position, end - position);
    };
    for (const Edit& edit : edits) {
        keepUpTo(edit.offset);
        append(gathered, edit.inserted);
        position = edit.offset + edit.removed;
    }
    keepUpTo(source.file().size());
    output.append(gathered);
    output.commit();
    forgetAudioInfo(destination);
}

}  // namespace

std::optional<AudioIdentity> stampAudioIdentity(const std::string& path) {
    const ChunkFile file(path);
    const auto stamp = planStamp(file, lastPathComponent(path));
    if (!stamp) return std::nullopt;
    // A file that this conversion made keeps its note, so that the next one knows it for what it would write.
    if (!stamp->edits.empty()) writeEdited(file, stamp->edits, path, recordedOrigin(path));
    return stamp->identity;
}

bool isStampedCopyOf(const std::string& copy, const std::string& source) {
    return !isSameFile(source, copy) && isMadeFrom(copy, originOf({source}, "stamped copy"));
}

bool copyStamped(const std::string& source, const std::string& destination) {
    const auto origin = originOf({source}, "stamped copy");
    if (!isSameFile(source, destination) && isMadeFrom(destination, origin)) return false;
    const ChunkFile file(source);
    writeEdited(file, planStamp(file, lastPathComponent(destination)).value_or(Stamp()).edits, destination, origin);
    return true;
}

void stampPoolFile(const ZelPoolFile& file) {
    if (!file.isOurOwnFile || file.isStamped) return;
    try {
        stampAudioIdentity(file.path);
    } catch (const FileError&) {
        // Pro Tools then finds the file by its name.
    }
}

}  // namespace quorvel
