/*
 * Builds the blocks that describe one media file to the session. An audio entry joins a format
 * block and a metadata block, and both draw on the first material identifier of the file when it
 * has one. Identities that are absent become zeros or are derived from the name, so the fields
 * keep their lengths. A video record has no material identifiers and carries random bytes instead.
 */
#include "ptx/write/pool/file_entry.hpp"

#include <algorithm>

#include "platform/random.hpp"
#include "platform/sha256.hpp"
#include "ptx/format/block_builder.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr ContentType audioFormat{0x1001};
constexpr ContentType videoMetadata{0x1002};
constexpr ContentType audioMetadata{0x2106};

// A UMID is a label of 16 bytes and a material number of 16. One made from a single identifier has the second label,
// and a fixed second half.
constexpr auto umidLabel = raw(0x06, 0x0A, 0x2B, 0x34, 1, 1, 1, 5, 1, 1, 0x0F, 0x10, 0x13, 0, 0, 0);
constexpr auto derivedUMIDLabel = raw(0x06, 0x0A, 0x2B, 0x34, 1, 1, 1, 1, 1, 1, 0x0F, 0, 0x13, 0, 0, 0);
constexpr auto derivedUMIDEnd = raw(0x06, 0x0E, 0x2B, 0x34, 0x7F, 0x7F, 0x2A, 0x80);
constexpr auto videoSourceLabel = raw(0x01, 0x82, 0x8A, 0xCD, 1, 1, 1, 1, 1, 1, 0x0F, 0, 0x13, 0, 0, 0);
constexpr size_t umidLength = 32;

constexpr size_t fileIdentityLength = 16;
constexpr uint8_t fileIdentityTag = 1;

constexpr auto creationTime = raw(0x58, 0xF8, 0x82, 0x17, 0x96, 0xDC, 0x01);
constexpr int64_t timeReference = 3872;

/// The first `length` bytes, with zeros for those that are missing.
Bytes fitted(ByteView bytes, size_t length) {
    // Longer input is cut as well: a SHA-256 digest of 32 bytes keeps its first 16 in
    // derivedIdentity.
    Bytes result = toBytes(bytes);
    result.resize(length);
    return result;
}

Bytes identityHalf(const Bytes& half) { return fitted(half, sizeof(Identifier)); }

Bytes derivedIdentity(std::string_view name) {
    // Only the name and the tag are hashed, so the same name gives the same identity each time,
    // whatever folder the file lies in.
    return fitted(sha256(concat(raw(fileIdentityTag), asBytes(name))), fileIdentityLength);
}

Bytes umid(const PTXAudioFileInfo& info) {
    // A file without a first identifier gets a UMID of zeros, even if it has a second one.
    if (!info.materialID1) return Bytes(umidLength);
    Bytes first = identityHalf(*info.materialID1);
    if (info.materialID2) {
        // The file's own label is used only at the full label length; another length would shift
        // the material number behind it.
        const bool hasOwnLabel = info.umidHead && info.umidHead->size() == umidLabel.size();
        return concat(hasOwnLabel ? ByteView(*info.umidHead) : umidLabel, first, identityHalf(*info.materialID2));
    }
    // With a single identifier, each group of four bytes is reversed by itself: 01 02 03 04 05 06
    // 07 08 becomes 04 03 02 01 08 07 06 05.
    const auto middle = first.begin() + sizeof(uint32_t);
    std::reverse(first.begin(), middle);
    std::reverse(middle, first.end());
    return concat(derivedUMIDLabel, first, derivedUMIDEnd);
}

Bytes emptyFieldsBlock() { return block(ContentType{0x4301}, 1, zeros(32)); }

Bytes audioFormatBlock(const PTXAudioFileInfo& info) {
    // Either the mark and the identifier or as many zeros, so that the block has one length in
    // both cases. The file length below takes 40 bits, which is room for 1099511627775 frames.
    const Bytes identity = info.materialID1 ? concat(raw(identifierMark.front()), identityHalf(*info.materialID1))
                                            : Bytes(1 + sizeof(Identifier));
    return block(audioFormat, 2, u32(info.sampleRate, "sample rate"), u8(info.channels, "channel count"),
                 u8(info.bitDepth, "bit depth"), u40(info.frameCount, "file length"), zeros(3), raw(3), zeros(7),
                 identity);
}

Bytes audioMetadataBlock(const PTXAudioFileInfo& info) {
    // An identity that came with the file goes before one derived from its name.
    const Bytes identity = info.reservedID ? fitted(*info.reservedID, fileIdentityLength) : derivedIdentity(info.name);
    return block(audioMetadata, 0x26, zeros(30), creationTime, raw(1, 0, 0, 0x40), zeros(7), raw(1), text("Pro Tools"),
                 zeros(33), raw(1, 0x30), zeros(4), u32(timeReference), creationTime, zeros(22), identity,
                 emptyFieldsBlock(), zeros(18), umid(info), zeros(15));
}

}  // namespace

Bytes makeFileEntry(const PTXAudioFileInfo& info, int64_t number) {
    // `number` is a path record's number, not the place of the file in the pool: folder records
    // are counted too, so the first file has 1.
    return block(ContentType::audioFileIdentity, 9, u32(number), audioFormatBlock(info), block(ContentType{0x1033}, 2),
                 audioMetadataBlock(info), u32(0));
}

Bytes buildVideoFileRecord(int64_t frameCount, double framesPerSecond, int64_t number) {
    // Zeros and the fixed half make up a material number, which follows each of the two labels
    // below.
    const Bytes noMaterial = concat(zeros(sizeof(Identifier)), derivedUMIDEnd);
    const Bytes metadata = block(videoMetadata, 9, zeros(40), emptyFieldsBlock(), zeros(16), videoSourceLabel,
                                 noMaterial, derivedUMIDLabel, noMaterial);
    // The random bytes make two records of the same video differ. The length has 32 bits here,
    // against 40 for audio.
    return block(ContentType::videoFileRecord, 9, u32(number), metadata, f64(framesPerSecond),
                 u32(frameCount, "video length"), u32(0), raw(0, 0x41, 0x0A), zeros(5), raw(0x38, 0x04),
                 randomBytes<17>(), raw(0x1D, 0xB6), zeros(7));
}

}  // namespace quorvel::ptx::write
