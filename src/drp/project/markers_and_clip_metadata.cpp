/*
 * Reads markers, clip colours and audio metadata out of the blobs that a project document attaches
 * to other objects by id. Marker blobs are appended to the project directly. Colours and metadata
 * are first gathered into maps, keyed by clip id and by audio item id, and then looked up for each
 * clip, so the tracks and their clips must already be in place. Metadata takes one step more,
 * since its owner is an audio stream that must first be traced to the pool item containing it.
 */
#include "drp/project/markers_and_clip_metadata.hpp"

#include <unordered_map>

#include "drp/project/blob_decoding.hpp"
#include "drp/project/media_pool.hpp"
#include "drp/project/xml_scan.hpp"
#include "support/collections.hpp"
#include "support/utf8.hpp"

namespace quorvel::drp {
namespace {

/// The key of field 2 with a length, which opens each entry of the lists read here.
constexpr uint8_t entryKey[] = {0x12};

std::string markerName(ByteView record) {
    constexpr size_t headerLength = 8;
    std::string name;
    ProtoWireReader reader{leadingMessage(clampedSlice(record, headerLength), 1).value_or(ByteView{})};
    while (const auto field = reader.readField()) {
        // An empty or undecodable name leaves the one found before it in place.
        if (field->is(3, WireField::bytes) && !field->data.empty()) name = decodeUTF8(field->data).value_or(name);
    }
    return name;
}

std::optional<DrpMarker> parseMarker(ByteView entry) {
    std::optional<int64_t> frame;
    std::string name;
    for (ProtoWireReader reader{entry}; const auto field = reader.readField();) {
        // Any field that is not length-delimited ends the entry; what was read up to there still
        // counts.
        if (field->type != WireField::bytes) break;
        if (field->number == 2) name = markerName(field->data);
        if (field->number != 1) continue;
        const auto position = ProtoWireReader{field->data}.readField();
        // The stored number is twice the frame: 240 stands for frame 120, and an odd 241 gives 120
        // as well.
        if (position && position->is(1, WireField::varint)) frame = position->value / 2;
    }
    // The frame is required, whereas a marker without a name is kept with an empty one.
    if (!frame) return std::nullopt;
    return DrpMarker{*frame, name};
}

void parseMarkerBlob(ByteView blob, std::vector<DrpMarker>& markers) {
    if (!matchesAt(blob, 0, entryKey)) return;
    ProtoWireReader reader{blob.subspan(1)};
    // Steps over the length behind the opening key; its value is not needed, because the entries
    // are found by searching.
    reader.readVarint();
    // Looking for the next key byte skips whatever lies between entries. Reading the field then
    // moves the reader past the whole entry, so key bytes inside it are not taken for new ones.
    while (const auto next = findBytes(reader.data, entryKey)) {
        reader.data = reader.data.subspan(*next);
        const auto entry = reader.readField();
        if (!entry) return;
        if (auto marker = parseMarker(entry->data)) markers.push_back(std::move(*marker));
    }
}

void storeMetadataEntry(ByteView entry, DrpClipMetadata& metadata) {
    using Metadata = DrpClipMetadata;
    constexpr std::pair<uint64_t, std::optional<std::string> Metadata::*> textKeys[] = {
        {65, &Metadata::value65}, {66, &Metadata::value66}, {67, &Metadata::value67}, {68, &Metadata::value68},
        {77, &Metadata::value77}, {79, &Metadata::value79}, {80, &Metadata::value80}};

    // Key and text are collected before anything is stored, so their order in the entry does not
    // matter. The two tag keys count by their presence, without regard to the text.
    uint64_t key = 0;
    std::string text;
    for (ProtoWireReader reader{entry}; const auto field = reader.readField();) {
        if (field->is(1, WireField::varint)) key = field->value;
        if (field->is(2, WireField::bytes)) text = decodeUTF8(field->data).value_or("");
    }
    if (key == 64) metadata.tag = DrpTag::tag64;
    if (key == 225) metadata.tag = DrpTag::tag225;
    for (const auto& [textKey, member] : textKeys) {
        if (key == textKey) metadata.*member = text;
    }
}

DrpClipMetadata parseMetadataEntries(ByteView payload) {
    constexpr size_t longestHeader = 32;
    const ByteView list = leadingMessage(payload, 2).value_or(ByteView{});
    // The entries may be preceded by a short header, so reading starts at the first key byte among
    // the first 32 bytes, or at the front if there is none.
    ProtoWireReader reader{list.subspan(findBytes(clampedSlice(list, 0, longestHeader), entryKey).value_or(0))};
    DrpClipMetadata metadata;
    while (const auto field = reader.readField()) {
        if (field->is(2, WireField::bytes)) storeMetadataEntry(field->data, metadata);
    }
    return metadata;
}

std::unordered_map<std::string, DrpColor> colorsByClip(std::string_view projectDocument) {
    constexpr size_t colorBlobLength = 48;
    std::unordered_map<std::string, DrpColor> colors;
    for (const std::string_view body : elementBodies(projectDocument, "Sm2TiItemLockableBlob")) {
        const Bytes blob = elementHexData(body, "FieldsBlob");
        // Blobs of another length carry no colour that is read here; the check also ensures that
        // there is a last byte to take the code from.
        if (blob.size() != colorBlobLength) continue;
        if (const auto color = colorFromCode(blob.back())) colors[elementName(body, "BlobOwner")] = *color;
    }
    return colors;
}

std::unordered_map<std::string, std::string> collectAudioInfoOwners(
    const std::vector<std::string_view>& poolDocuments) {
    std::unordered_map<std::string, std::string> owners;
    for (const std::string_view document : poolDocuments) {
        for (const std::string_view item : elementBodies(document, "Sm2MpAudioClip")) {
            // An item without an id is entered as an empty owner, which metadataByAudioItem treats
            // like an unknown stream.
            const std::string itemId = databaseId(item).value_or("");
            for (const std::string& stream : audioInfoIds(item)) owners[stream] = itemId;
        }
    }
    return owners;
}

std::unordered_map<std::string, std::shared_ptr<const DrpClipMetadata>> metadataByAudioItem(
    std::string_view projectDocument, const std::vector<std::string_view>& poolDocuments) {
    const auto owners = collectAudioInfoOwners(poolDocuments);
    std::unordered_map<std::string, std::shared_ptr<const DrpClipMetadata>> byItem;
    for (const std::string_view body : elementBodies(projectDocument, "BtMetadataLockableBlob")) {
        const std::string item = valueOr(owners, elementName(body, "BlobOwner"));
        if (item.empty()) continue;
        const DrpClipMetadata metadata = parseMetadataEntries(decompressFrame(elementHexData(body, "FieldsBlob")));
        // Compares with an otherwise empty record that has the same value79, so metadata
        // consisting of nothing but that value is not stored.
        if (metadata != DrpClipMetadata{.value79 = metadata.value79})
            byItem[item] = std::make_shared<const DrpClipMetadata>(metadata);
    }
    return byItem;
}

}  // namespace

void parseSequenceBlobs(std::string_view projectDocument, DrpProject& project) {
    for (const std::string_view body : elementBodies(projectDocument, "Sm2SequenceLockableBlob")) {
        parseMarkerBlob(decompressFrame(elementHexData(body, "FieldsBlob")), project.markers);
    }
}

void parseItemBlobs(std::string_view projectDocument, const std::vector<std::string_view>& poolDocuments,
                    DrpProject& project) {
    const auto colors = colorsByClip(projectDocument);
    const auto metadata = metadataByAudioItem(projectDocument, poolDocuments);
    for (DrpTrack& track : project.tracks) {
        for (DrpClip& clip : track.clips) {
            if (const DrpColor* color = findValue(colors, clip.dbId)) clip.color = *color;
            // Clips that use the same audio item share one read-only metadata object.
            if (const auto* found = findValue(metadata, clip.mediaRef)) clip.metadata = *found;
        }
    }
}

}  // namespace quorvel::drp
