/*
 * Reads the media pool's items and a sequence's basic settings from XML text and the binary blobs
 * inside it, and offers lookups over the result. Each item passes through parseMediaItem for its
 * id, name, path and audio format, and is then filed by kind. An item lacking an id it needs is
 * left out silently, while one with an unclear audio source or an unclosed element leaves a
 * warning. MediaPoolIndex is built once the pool is complete, as it points into the pool's lists.
 */
#include "drp/project/media_pool.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "drp/project/blob_decoding.hpp"
#include "drp/project/xml_scan.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "support/utf8.hpp"

namespace quorvel::drp {
namespace {

std::optional<std::string> joinedMediaPath(const std::optional<std::string>& folder,
                                           const std::optional<std::string>& file) {
    // The folder may be empty but must be present; an empty file name gives no path.
    if (!folder || !file || file->empty()) return std::nullopt;
    return withFoldersParted(joinPath(*folder, *file));
}

/// Resolve 17 stores folder and file name as properties, in the blob or in its envelope; newer versions as wire
/// fields in the envelope. Properties are looked for first: read as wire fields, their bytes can pass for a path.
std::optional<std::string> storedMediaPath(ByteView blob) {
    const Bytes message = decodeFieldsBlob(blob);
    // Both parts must come from the same form, so a folder found in the blob is not joined with a
    // name found in its envelope.
    for (const ByteView form : {blob, ByteView(message)}) {
        if (auto path = joinedMediaPath(readTextField(form, "Path"), readTextField(form, "Name"))) return path;
    }
    std::optional<std::string> folder;
    std::optional<std::string> file;
    // If a field occurs more than once the last one counts, and one that is not valid UTF-8
    // discards the earlier text.
    for (ProtoWireReader reader{message}; const auto field = reader.readField();) {
        if (field->is(1, WireField::bytes)) folder = decodeUTF8(field->data);
        if (field->is(2, WireField::bytes)) file = decodeUTF8(field->data);
    }
    return joinedMediaPath(folder, file);
}

/// For a blob of another form: the longest printable run that looks like a path.
std::optional<std::string> scannedMediaPath(ByteView blob, const std::string& name) {
    std::string_view longest;
    for (std::string_view rest = asText(blob); !rest.empty();) {
        const size_t length = std::ranges::find_if(rest, [](char c) { return c < ' ' || c > '~'; }) - rest.begin();
        const size_t slash = rest.substr(0, length).find('/');
        // Runs are compared by what follows their first slash, and the earlier one wins a tie. The
        // run "ab/Volumes/x" yields "/Volumes/x", 10 characters long. Without a slash the search
        // gives npos, which fails the first comparison with the length.
        if (length >= 4 && slash < length && length - slash > longest.size())
            longest = rest.substr(slash, length - slash);
        // Skips the run and the unprintable byte behind it; the minimum matters for a run that
        // reaches the end of the blob.
        rest.remove_prefix(std::min(length + 1, rest.size()));
    }
    if (longest.empty()) return std::nullopt;
    // A run that does not end in the item's name is taken for its folder: "/media/day1" with
    // "a.wav" becomes "/media/day1/a.wav".
    return longest.ends_with(name) ? std::string(longest) : fmt::format("{}/{}", longest, name);
}

std::string mediaPathFromClipBlob(std::string_view body, std::string_view infoTag, const std::string& name) {
    const Bytes blob = elementHexData(elementBody(body, infoTag).value_or(""), "Clip");
    // The scan is a last resort, since it can pick up any text with a slash in it. An empty result
    // means that neither way found a path.
    if (auto path = storedMediaPath(blob)) return *path;
    return scannedMediaPath(blob, name).value_or("");
}

std::optional<DrpMpMediaItem> parseMediaItem(std::string_view body) {
    const auto dbId = databaseId(body);
    if (!dbId) return std::nullopt;
    DrpMpMediaItem item{*dbId, elementName(body, "Name")};
    item.mediaFilePath = mediaPathFromClipBlob(body, "BtVideoInfo", item.name);
    // The audio info is consulted only when the video info gave no path, as with items that have
    // no video.
    if (item.mediaFilePath.empty()) item.mediaFilePath = mediaPathFromClipBlob(body, "BtAudioInfo", item.name);

    // Without an audio info element the track properties are looked for in the whole item. A
    // property that is missing leaves its number empty and does not cost the item.
    const Bytes tracks = elementHexData(elementBody(body, "BtAudioInfo").value_or(body), "TracksBA");
    item.sampleRate = readNumberField<uint32_t>(tracks, "SampleRate");
    item.channelCount = readNumberField<uint32_t>(tracks, "NumChannels");
    item.bitDepth = readNumberField<uint32_t>(tracks, "BitDepth");
    return item;
}

std::vector<std::string> collectEmbeddedAudioIds(std::string_view body) {
    return audioInfoIds(elementText(body, "EmbeddedAudioVec").value_or(""));
}

// A missing element and an unknown word both give an empty result, on which parseVideoItem drops
// the item.
std::optional<DrpAudioSource> parseAudioSource(std::string_view body) {
    const auto text = elementText(body, "AudioSource");
    if (text == "AUDIO_SOURCE_EMBEDDED") return DrpAudioSource::embedded;
    if (text == "AUDIO_SOURCE_CUSTOM") return DrpAudioSource::custom;
    if (text == "AUDIO_SOURCE_NONE") return DrpAudioSource::none;
    return std::nullopt;
}

void parseVideoItem(std::string_view body, DrpProject& project) {
    const auto media = parseMediaItem(body);
    if (!media) return;
    const auto source = parseAudioSource(body);
    if (!source) {
        project.warn(fmt::format("MediaPool video '{}' ({}) has missing or unknown <AudioSource> — entry dropped",
                                 media->name, truncatedUTF8(media->dbId, 8)));
        return;
    }
    const Bytes fields = decodeFieldsBlob(elementHexData(body, "FieldsBlob"));
    // The reference to a separate audio stream is read for custom audio alone. For other sources
    // it stays empty, and linkedAudio then finds nothing.
    project.mediaPool.videoItems.push_back(
        {*media, *source, collectEmbeddedAudioIds(body),
         source == DrpAudioSource::custom ? readUuidField(fields, "MediaRef") : std::nullopt,
         readNumberField<int64_t>(fields, "SampleOffset")});
}

/// The bodies of the pool's items of a kind; one that does not close, and those after it, are named as lost.
std::vector<std::string_view> itemBodies(std::string_view document, std::string_view tag, DrpProject& project) {
    bool endsOpen = false;
    // The bodies before the unclosed element are still returned, so the warning does not stop the
    // import.
    std::vector<std::string_view> bodies = elementBodies(document, tag, endsOpen);
    if (endsOpen) {
        project.warn(
            fmt::format("the media pool: the element of an item <{}> does not close, so that item and "
                        "those of its kind after it are not read",
                        tag));
    }
    return bodies;
}

void parseCompoundItems(std::string_view document, std::string_view tag, std::vector<DrpMpCompoundItem>& items,
                        DrpProject& project) {
    for (const std::string_view body : itemBodies(document, tag, project)) {
        const auto dbId = databaseId(body);
        // An item without a sequence element is searched as empty text, gives no sequence id and
        // is skipped.
        const auto sequenceId = databaseId(elementBody(body, "Sm2Sequence").value_or(""));
        if (dbId && sequenceId) items.push_back({*dbId, elementName(body, "Name"), *sequenceId});
    }
}

/// Reads a blob of two numbers, if it is all there, and tells whether it was.
template <typename Read, typename T>
bool readPair(ByteView blob, Read read, T& first, T& second) {
    // The second number is read first, because if it is there the first must be too. Either both
    // targets are set or neither: a pair of doubles needs 16 bytes, and a blob of 12 leaves the
    // session's values as they were.
    const auto value = read(blob, sizeof(T));
    if (!value) return false;
    first = *read(blob, 0);
    second = *value;
    return true;
}

void readAudioSampleRate(std::string_view sequence, DrpSession& session) {
    const Bytes fields = elementHexData(sequence, "FieldsBlob");
    const auto property = findProperty(fields, "AudioSampleRate");
    if (!property || property->type != Property::realType) return;
    // Read from the wrong one of these places, the rate is far out of range.
    for (const ByteView place : {property->rest, property->value()}) {
        const double rate = readBE<double>(place, 0).value_or(0);
        if (rate > 1e3 && rate < 1e6) session.sampleRate = saturatingRound(rate);
    }
}

}  // namespace

void parseMediaPoolItems(std::string_view document, DrpProject& project) {
    DrpMediaPool& pool = project.mediaPool;
    for (const std::string_view body : itemBodies(document, "Sm2MpVideoClip", project)) parseVideoItem(body, project);
    for (const std::string_view body : itemBodies(document, "Sm2MpAudioClip", project)) {
        const auto media = parseMediaItem(body);
        const auto streams = collectEmbeddedAudioIds(body);
        // An audio item needs at least one stream id, and the first becomes the id by which
        // linkedAudio finds it.
        if (media && !streams.empty()) pool.audioItems.push_back({*media, streams.front()});
    }
    parseCompoundItems(document, "Sm2MpCompoundClip", pool.compoundItems, project);
    parseCompoundItems(document, "Sm2MpMulticamClip", pool.multicamItems, project);
    parseCompoundItems(document, "Sm2MpTimelineClip", pool.timelineItems, project);
}

SequenceSettingsRead readSequenceSettings(std::string_view sequence, DrpSession& session) {
    SequenceSettingsRead read;
    // Frame rate and extents are little-endian doubles, the resolution big-endian integers.
    // Settings that cannot be read keep the session's present values; the result reports this for
    // the frame rate and the extents.
    read.frameRate =
        readPair(elementHexData(sequence, "FrameRate"), readLE<double>, session.frameRate, session.frameRateSecondary);
    readPair(elementHexData(sequence, "Resolution"), readBE<int64_t>, session.width, session.height);
    read.start = readPair(elementHexData(sequence, "MediaExtents"), readLE<double>, session.timelineStartSeconds,
                          session.timelineEndSeconds);
    session.outputAudioChannels =
        elementInteger(sequence, "NumOutputAudioChannels").value_or(session.outputAudioChannels);
    readAudioSampleRate(sequence, session);
    return read;
}

// The ids come in document order, and an info element without one is passed over, so the list can
// be shorter than the number of elements.
std::vector<std::string> audioInfoIds(std::string_view item) {
    std::vector<std::string> ids;
    for (const std::string_view info : elementBodies(item, "BtAudioInfo")) {
        if (auto id = databaseId(info)) ids.push_back(std::move(*id));
    }
    return ids;
}

// The maps hold pointers to the pool's items, so the pool must outlive the index and its lists
// must not grow or move. If an id occurs twice, emplace keeps the first item.
MediaPoolIndex::MediaPoolIndex(const DrpMediaPool& pool) {
    for (const DrpMpVideoItem& item : pool.videoItems) videoItems_.emplace(item.dbId, &item);
    for (const DrpMpAudioItem& item : pool.audioItems) {
        audioItems_.emplace(item.dbId, &item);
        audioItemByInfoId_.emplace(item.audioInfoId, &item);
    }
}

const DrpMpVideoItem* MediaPoolIndex::videoItem(const std::string& dbId) const { return valueOr(videoItems_, dbId); }

const DrpMpAudioItem* MediaPoolIndex::audioItem(const std::string& dbId) const { return valueOr(audioItems_, dbId); }

const DrpMpAudioItem* MediaPoolIndex::linkedAudio(const std::string& videoId) const {
    const DrpMpVideoItem* video = videoItem(videoId);
    // Null stands for an unknown video, for one without a custom audio reference and for a
    // reference to a stream that is not in the pool.
    return video && video->customAudioRef ? valueOr(audioItemByInfoId_, *video->customAudioRef) : nullptr;
}

std::optional<int64_t> MediaPoolIndex::channelCount(const std::string& dbId) const {
    // An audio item whose count is unknown does not end the lookup; the video items are tried
    // next.
    if (const auto* audio = audioItem(dbId); audio && audio->channelCount) return audio->channelCount;
    const DrpMpVideoItem* video = videoItem(dbId);
    return video ? video->channelCount : std::nullopt;
}

std::optional<int64_t> MediaPoolIndex::sourceChannelCount(const DrpClipChannelSource& source,
                                                          const std::string& mediaRef) const {
    using Kind = DrpClipChannelSource::Kind;
    // Stays null for any other kind of source and for an id that is not found, and both give an
    // empty count. The clip's own mediaRef matters only for a channel of an audio item.
    const DrpMpMediaItem* item = nullptr;
    if (source.kind == Kind::videoChannel) item = videoItem(source.videoMpDbId);
    if (source.kind == Kind::customAudioChannel) item = linkedAudio(source.videoMpDbId);
    if (source.kind == Kind::audioItemChannel) item = audioItem(mediaRef);
    return item ? item->channelCount : std::nullopt;
}

}  // namespace quorvel::drp
