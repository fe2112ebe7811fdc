#pragma once

#include "media/umid.hpp"

// The chunks that give a WAV file an identity, each with its header.

namespace quorvel {

/// The two halves of a UMID's material number.
struct AudioIdentity {
    MaterialID id1{};
    MaterialID id2{};
    bool operator==(const AudioIdentity&) const = default;
};

/// The identity of a merged file, which follows from its name alone.
AudioIdentity identityOfFileName(std::string_view fileName);

/// How much of a file's start `identityOfContent` reads.
constexpr size_t identityHashedLength = 1 << 16;

/// The identity that a stamp gives a file without one: from its name, its size and its first bytes, of which `start`
/// holds the first `identityHashedLength` or all.
AudioIdentity identityOfContent(std::string_view fileName, uint64_t fileSize, ByteView start);

Bytes makeBextChunk(const AudioIdentity& identity);
Bytes makeUMIDChunk(const AudioIdentity& identity);
Bytes makeRegionChunk(const MaterialID& id);

}  // namespace quorvel
