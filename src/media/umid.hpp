#pragma once

#include <array>

#include "media/chunk_file.hpp"

namespace quorvel {

/// Half of a UMID's material number. Pro Tools knows a file by the first half.
using MaterialID = std::array<uint8_t, 8>;

/// The first half of every UMID that this program writes: universal label, length and instance number.
constexpr std::array<uint8_t, 16> standardUMIDHead{0x06, 0x0A, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x05,
                                                   0x01, 0x01, 0x0F, 0x10, 0x13, 0x00, 0x00, 0x00};
constexpr ByteView programUMIDMarker = ByteView(standardUMIDHead).first(4);
constexpr size_t umidSize = 32;

/// The UMID field in the body of a "bext" chunk.
constexpr size_t bextUMIDOffset = 348;
constexpr size_t bextUMIDSize = 64;

/// Pro Tools puts this byte before an identifier in its "umid" and "regn" chunks.
constexpr uint8_t identifierMark = '*';
constexpr size_t regionIDOffset = 12;

/// All three, only the first, or none.
struct UMIDIdentity {
    std::optional<MaterialID> materialID1;
    std::optional<MaterialID> materialID2;
    std::optional<Bytes> umidHead;
};

/// The bodies of the chunks in which an identity may stand; that of an absent chunk is empty.
struct IdentityChunks {
    Bytes bext;
    Bytes umid;
};

bool isAllZero(ByteView data);

/// The identifier at `offset`; empty when its bytes are not all there.
std::optional<MaterialID> materialIDAt(ByteView data, size_t offset);

/// The identity of a well-formed UMID.
std::optional<UMIDIdentity> decodeUMID(ByteView umid);

/// The first "bext" and "umid" chunks of a WAV file, as far as they lie before the offset `limit`.
IdentityChunks collectIdentityChunks(const ChunkFile& file, uint64_t limit = UINT64_MAX);

/// The same from the last 4 MiB of a file that is longer than that, found by their names alone.
IdentityChunks collectTailChunks(const ChunkFile& file);

/// The identity in whichever of its known forms the chunks hold it; "bext" goes first.
UMIDIdentity findUMIDIdentity(const IdentityChunks& chunks);

/// The identifier in the first "regn" chunk that has one.
std::optional<MaterialID> findRegionID(const ChunkFile& file);

}  // namespace quorvel
