/*
 * Builds the documents of small Resolve archives as strings, from the innermost bytes outwards.
 * Byte fields are kept as hexadecimal text: `utf16`, `doubles`, `property` and `wireField` make
 * them, `storedBlob` or `compressedBlob` wraps them, and `element` and `record` set the result in
 * XML. `archive` puts the pool, the sequences and the project in their places, and `zip` packs
 * them. Nothing here escapes XML, so a caller writes `&amp;` itself.
 */
#include "drp/archive_builder.hpp"

#include <fmt/core.h>
#include <zstd.h>

#include "support/paths.hpp"
#include "testing/zip_writer.hpp"

namespace quorvel::drp::test {
namespace {

std::string audioInfo(const std::string& id, const std::string& path, int channels) {
    const std::string location =
        wireField(1, hexText(asBytes(parentPath(path)))) + wireField(2, hexText(asBytes(lastPathComponent(path))));
    return element("Name", lastPathComponent(path)) +
           element("EmbeddedAudioVec",
                   record("BtAudioInfo", id,
                          element("Clip", compressedBlob(location)) +
                              element("TracksBA", property("NumChannels", 2, fmt::format("{:08x}", channels)))));
}

}  // namespace

Bytes zip(const ArchiveEntries& entries, bool streamed) {
    Bytes archive = quorvel::test::zipOf(entries);
    return streamed ? quorvel::test::withSizesOnlyInDirectory(std::move(archive)) : archive;
}

// Writes a zero byte before each character, which is right for ASCII text only. The length counts
// bytes and not characters: `A` gives 00000002 and then 0041.
std::string utf16(std::string_view text) {
    std::string hex;
    for (const char c : text) hex += fmt::format("00{:02x}", c);
    return fmt::format("{:08x}{}", 2 * text.size(), hex);
}

std::string element(std::string_view tag, std::string_view body) { return fmt::format("<{0}>{1}</{0}>\n", tag, body); }

std::string record(std::string_view tag, std::string_view id, std::string_view body) {
    return fmt::format("<{0} DbId=\"{1}\">{2}</{0}>\n", tag, id, body);
}

std::string doubles(std::initializer_list<double> values) {
    Bytes data;
    for (const double value : values) appendLE<double>(data, value);
    return hexText(data);
}

std::string property(std::string_view name, uint32_t type, const std::string& value) {
    return fmt::format("{}{:08x}00{}", utf16(name), type, value);
}

// The content is hexadecimal, so its length in bytes is half its size. The length takes two bytes,
// also where one would do: 300 gives ac02 and 5 gives 8500. The number must be below 16 and the
// content below 16384 bytes, or the tag or the length would need one byte more.
std::string wireField(int number, const std::string& content) {
    const size_t length = content.size() / 2;
    return fmt::format("{:02x}{:02x}{:02x}{}", number << 3 | 2, 0x80 | (length & 0x7F), length >> 7, content);
}

std::string storedBlob(const std::string& content) { return "000000020000000080" + content; }

std::string compressedBlob(const std::string& content) {
    const Bytes plain = *bytesFromHex(content);
    Bytes frame(ZSTD_compressBound(plain.size()));
    // The buffer has its full bound while the frame is written, as the arguments are evaluated
    // first, and then shrinks to the size returned. Only the last byte of the prefix, 81 and not
    // 80, differs from a stored blob.
    frame.resize(ZSTD_compress(frame.data(), frame.size(), plain.data(), plain.size(), 1));
    return "000000020000000081" + hexText(frame);
}

std::string audioItem(const std::string& id, const std::string& path, int channels) {
    return record("Sm2MpAudioClip", id, audioInfo(id, path, channels));
}

std::string videoItem(const std::string& id, const std::string& path, int channels, const std::string& linkedAudioId,
                      std::optional<int64_t> sampleOffset) {
    // An offset of zero is still written, and only a missing one leaves the property out. A
    // negative one is written as its two's complement in 16 digits.
    const std::string offset =
        sampleOffset ? property("SampleOffset", 3, fmt::format("{:016x}", static_cast<uint64_t>(*sampleOffset))) : "";
    return record("Sm2MpVideoClip", id,
                  element("FieldsBlob", storedBlob(property("MediaRef", 10, utf16(linkedAudioId)) + offset)) +
                      audioInfo(id, path, channels) +
                      element("AudioSource", linkedAudioId.empty() ? "AUDIO_SOURCE_EMBEDDED" : "AUDIO_SOURCE_CUSTOM"));
}

std::string sequenceItem(std::string_view tag, const std::string& id, const std::string& settings) {
    // One string serves as the item's id, its name and its sequence's id, so tracks and clips
    // refer to all three by it.
    return record(tag, id, element("Name", id) + element("Sequence", record("Sm2Sequence", id, settings)));
}

std::string clip(const ClipSpec& spec) {
    std::string channels;
    for (const int channel : spec.channels) channels += fmt::format("000040{:02x}", channel);
    // The id joins item and start, as in `a@86400`, which lets a project blob name its owner. Two
    // clips of one item at one start would share it.
    return record("Sm2TiAudioClip", fmt::format("{}@{}", spec.item, spec.start),
                  element("Name", spec.item) + element("Start", std::to_string(spec.start)) +
                      element("Duration", std::to_string(spec.duration)) +
                      (spec.in ? element("In", std::to_string(spec.in)) : "<In/>") + element("MediaRef", spec.item) +
                      element("MediaFilePath", spec.path) + element("VirtualAudioTrackBA", channels) + spec.more);
}

std::string effects(double gainDb, double fadeInFrames) {
    const auto effect = [](const std::string& type, double value) {
        return wireField(9, "08" + type + wireField(3, wireField(1, "11" + doubles({value}))));
    };
    return element("EffectFiltersBA", storedBlob(wireField(1, effect("5f", gainDb) + effect("61", fadeInFrames))));
}

std::string audioTrack(const std::string& sequence, const std::string& name, const std::string& clips, int subType) {
    // The id is the sequence and the name run together, as `EditB`, so unnamed tracks of one
    // sequence have the same id.
    return record("Sm2TiTrack", sequence + name,
                  element("Type", "1") + element("SubType", std::to_string(subType)) + element("Flags", "0") +
                      element("Sequence", sequence) + element("Items", clips) + element("UserDefinedName", name));
}

ArchiveEntries archive(const std::string& pool, const std::vector<std::string>& sequences, const std::string& project) {
    const auto document = [](std::string_view root, const std::string& body) {
        return toBytes(fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<{0}>\n{1}</{0}>\n", root, body));
    };
    ArchiveEntries entries{{"project.xml", document("SM_Project", project)},
                           {"MediaPool/Master/Bin/MpFolder.xml", document("Sm2MpFolder", pool)}};
    // Two entries are there already, so the first sequence becomes SeqContainer/2.xml and the next
    // 3.xml. Tests that damage one document rely on these names.
    for (const std::string& sequence : sequences)
        entries[fmt::format("SeqContainer/{}.xml", entries.size())] = document("Sm2SequenceContainer", sequence);
    return entries;
}

}  // namespace quorvel::drp::test
