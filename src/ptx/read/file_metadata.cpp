/*
 * Reads an identity or a channel map out of the chunks of an audio file, and gives an empty result
 * where the file raises a FileError. readAudioFileID lets the container decide the search: a WAV
 * or RF64 file has its chunks walked in order, an AIFF file is asked for its UMID chunk alone.
 * readIXMLChannelMap finds the iXML text and leaves the parsing to parseIXMLChannelMap, which
 * needs no file.
 */
#include "ptx/read/file_metadata.hpp"

#include "media/umid.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel::ptx::read {
namespace {

using Container = ChunkFile::Container;

/// Where the chunks that Pro Tools writes have the mark that stands before an identity.
constexpr size_t markInUMIDChunk = 7;
constexpr size_t markInRegionChunk = 11;
constexpr size_t materialNumberInUMID = standardUMIDHead.size();
constexpr size_t longestIXML = 32000;

// An identity of zeros counts as none; otherwise all files with a blank field would seem to be the
// same one.
std::optional<MaterialID> nonZeroIDAt(ByteView data, size_t offset) {
    const auto id = materialIDAt(data, offset);
    return id && !isAllZero(*id) ? id : std::nullopt;
}

// The identity starts right behind its mark: with the mark at 7, as in a UMID chunk, it is read
// from 8.
std::optional<MaterialID> markedID(ByteView body, size_t markOffset) {
    return readLE<uint8_t>(body, markOffset) == quorvel::identifierMark ? nonZeroIDAt(body, markOffset + 1)
                                                                        : std::nullopt;
}

std::optional<MaterialID> umidID(ByteView umid) {
    return matchesAt(umid, 0, programUMIDMarker) ? nonZeroIDAt(umid, materialNumberInUMID) : std::nullopt;
}

/// A marked identity anywhere in the file goes before one in a UMID.
std::optional<MaterialID> readRIFFFileID(const ChunkFile& file) {
    // The first UMID that gives an identity is only held back, since a later chunk may still have
    // a marked one, which is returned at once.
    std::optional<MaterialID> fromUMID;
    for (const Chunk& chunk : file.chunks()) {
        if (chunk.id == "regn") {
            if (const auto id = markedID(file.body(chunk, umidSize), markInRegionChunk)) return id;
        } else if (chunk.id == "umid") {
            const Bytes body = file.body(chunk, umidSize);
            if (const auto id = markedID(body, markInUMIDChunk)) return id;
            if (!fromUMID) fromUMID = umidID(body);
        } else if (chunk.id == "bext" && !fromUMID && chunk.size >= bextUMIDOffset + umidSize) {
            // Just the UMID is read, from its place within the chunk; the size check above keeps a
            // shorter chunk from giving bytes of what follows it.
            fromUMID = umidID(file.read(chunk.bodyOffset() + bextUMIDOffset, umidSize));
        }
    }
    return fromUMID;
}

std::optional<MaterialID> readAIFFFileID(const ChunkFile& file) {
    const Chunk* chunk = file.find("umid");
    return chunk ? umidID(file.body(*chunk, umidSize)) : std::nullopt;
}

bool isWAV(const ChunkFile& file) { return file.container() == Container::riff || file.container() == Container::rf64; }

/// The number in the element that `text` opens with, white space aside; `text` becomes what follows the element.
std::optional<int64_t> takeNumber(std::string_view& text, const std::string& tag) {
    const std::string opening = "<" + tag + ">";
    const std::string closing = "</" + tag + ">";
    // `text` is cut as the parts match, so a failure further on leaves it partly consumed. The
    // caller copes by looking for the next track from wherever it stands.
    text = trimmed(text);
    if (!text.starts_with(opening)) return std::nullopt;
    text.remove_prefix(opening.size());

    const std::string_view digits = text.substr(0, text.find_first_not_of("0123456789"));
    text.remove_prefix(digits.size());
    // The closing tag must follow the digits directly, so a sign, a point or a blank in the
    // element makes it fail.
    if (!text.starts_with(closing)) return std::nullopt;
    text.remove_prefix(closing.size());
    return parseInteger(digits);
}

}  // namespace

std::optional<std::string> readAudioFileID(const std::string& path) {
    try {
        const ChunkFile file(path);
        if (!isWAV(file) && file.container() != Container::aiff) return std::nullopt;
        const auto id = isWAV(file) ? readRIFFFileID(file) : readAIFFFileID(file);
        return id ? std::optional(hexText(*id)) : std::nullopt;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

IXMLChannelMap readIXMLChannelMap(const std::string& path) {
    try {
        const ChunkFile file(path);
        const Chunk* chunk = isWAV(file) ? file.find("iXML") : nullptr;
        const Chunk* samples = file.sampleChunk();
        // The map is used only where the iXML chunk stands before the samples, or where no sample
        // chunk is found.
        if (!chunk || (samples && samples->offset < chunk->offset)) return {};
        return parseIXMLChannelMap(asText(file.body(*chunk, longestIXML)));
    } catch (const FileError&) {
        return {};
    }
}

IXMLChannelMap parseIXMLChannelMap(std::string_view text) {
    constexpr std::string_view track = "<TRACK>";
    IXMLChannelMap channels;
    // Each round cuts the text behind the tag it found, so the search from the start always moves
    // on and ends.
    for (size_t at = 0; (at = text.find(track)) != text.npos;) {
        text.remove_prefix(at + track.size());
        const auto channel = takeNumber(text, "CHANNEL_INDEX");
        // The two elements must open the track in this order. Channel index 3 followed by
        // interleave index 1 gives channels[3] = 1; a track that lacks either adds nothing, and a
        // repeated channel takes its last place.
        const auto place = channel ? takeNumber(text, "INTERLEAVE_INDEX") : std::nullopt;
        if (place) channels[*channel] = *place;
    }
    return channels;
}

}  // namespace quorvel::ptx::read
