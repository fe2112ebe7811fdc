/*
 * Derives a pair of material IDs from SHA-256 digests and packs them into RIFF chunks. The IDs
 * depend only on the hashed input, so the same input gives the same identity on each run.
 * `basicUMID` joins the fixed head and both halves, and the bext and umid chunks carry that same
 * value.
 */
#include "media/identity_chunks.hpp"

#include <algorithm>

#include "platform/sha256.hpp"

namespace quorvel {
namespace {

namespace bext {
constexpr size_t originator = 256;
constexpr size_t originatorReference = 288;
constexpr size_t originationDate = 320;
constexpr size_t originationTime = 330;
constexpr Field<uint16_t> version{346};
constexpr size_t size = 602;
}  // namespace bext

// The salt is hashed ahead of the name, so one name gives two unrelated halves: salt 0 for `id1`,
// salt 2 for `id2`.
MaterialID digestOfName(uint8_t salt, std::string_view fileName) {
    Bytes salted{salt};
    append(salted, fileName);
    return *materialIDAt(sha256(salted), 0);
}

std::string referenceText(const MaterialID& id) {
    constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/";
    std::string text;
    for (const uint8_t byte : id) {
        // The high four bits pick one of the first 16 letters and the low six bits one of all 64
        // characters: 0xC5 gives index 12, "m", then 5, "f".
        text += alphabet[byte >> 4];
        text += alphabet[byte % alphabet.size()];
    }
    return text;
}

Bytes basicUMID(const AudioIdentity& identity) {
    Bytes umid = toBytes(standardUMIDHead);
    append(umid, identity.id1);
    append(umid, identity.id2);
    return umid;
}

}  // namespace

AudioIdentity identityOfFileName(std::string_view fileName) {
    return {digestOfName(0, fileName), digestOfName(2, fileName)};
}

AudioIdentity identityOfContent(std::string_view fileName, uint64_t fileSize, ByteView start) {
    Bytes hashed = toBytes(fileName);
    appendLE<uint64_t>(hashed, fileSize);
    append(hashed, start.first(std::min<size_t>(start.size(), identityHashedLength)));
    const auto digest = sha256(hashed);
    return {*materialIDAt(digest, 0), *materialIDAt(digest, sizeof(MaterialID))};
}

Bytes makeBextChunk(const AudioIdentity& identity) {
    Bytes body(bext::size);
    writeBytes(body, bext::originator, asBytes("Pro Tools"));
    writeBytes(body, bext::originatorReference, asBytes(referenceText(identity.id1)));
    writeBytes(body, bext::originationDate, asBytes("0000-00-00"));
    writeBytes(body, bext::originationTime, asBytes("00:00:00"));
    writeField(body, bext::version, 1);
    writeBytes(body, bextUMIDOffset, basicUMID(identity));
    return riffChunk("bext", body);
}

Bytes makeUMIDChunk(const AudioIdentity& identity) { return riffChunk("umid", basicUMID(identity)); }

Bytes makeRegionChunk(const MaterialID& id) {
    Bytes body(regionIDOffset);
    // The mark takes the last byte before `regionIDOffset`, so the ID appended next starts exactly
    // at that offset.
    body.back() = identifierMark;
    append(body, id);
    return riffChunk("regn", body);
}

}  // namespace quorvel
