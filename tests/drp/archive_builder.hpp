#pragma once

#include <optional>
#include <string>
#include <vector>

#include "drp/archive.hpp"

// Small Resolve archives, spelled as Resolve spells them.

namespace quorvel::drp::test {

/// A ZIP archive of DEFLATE entries. A streamed one has its sizes only in its directory.
Bytes zip(const ArchiveEntries& entries, bool streamed = false);

std::string element(std::string_view tag, std::string_view body);
std::string record(std::string_view tag, std::string_view id, std::string_view body);

/// Blobs, as hexadecimal text. A text in a blob has its length in bytes, then its UTF-16.
std::string utf16(std::string_view text);
std::string doubles(std::initializer_list<double> values);
std::string property(std::string_view name, uint32_t type, const std::string& value);
std::string wireField(int number, const std::string& content);
std::string storedBlob(const std::string& content);
std::string compressedBlob(const std::string& content);

std::string audioItem(const std::string& id, const std::string& path, int channels);
/// With linked audio, its `SampleOffset` where one is given.
std::string videoItem(const std::string& id, const std::string& path, int channels,
                      const std::string& linkedAudioId = "", std::optional<int64_t> sampleOffset = std::nullopt);
std::string sequenceItem(std::string_view tag, const std::string& id, const std::string& settings = "");

struct ClipSpec {
    std::string item;
    int start = 86400;
    int duration = 48;
    int in = 0;
    std::string path;
    std::vector<int> channels;  ///< From 1.
    std::string more;
};
std::string clip(const ClipSpec& spec);

/// The blob of a clip's gain and fade-in.
std::string effects(double gainDb, double fadeInFrames);

std::string audioTrack(const std::string& sequence, const std::string& name, const std::string& clips, int subType = 0);

/// An archive with a pool in a sub-bin and one document for each sequence.
ArchiveEntries archive(const std::string& pool, const std::vector<std::string>& sequences,
                       const std::string& project = "");

}  // namespace quorvel::drp::test
