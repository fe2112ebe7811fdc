/*
 * Builds the track list from the session's track entries, then hangs each channel strip on the
 * track it belongs to. Entries come first, because strips are matched against the identifiers and
 * stored names of the finished list. Entries without a readable name and identifier, and repeats
 * of an identifier, are left out, so later code can take an identifier as unique.
 */
#include "ptx/read/tracks.hpp"

#include <map>
#include <set>

#include "model/flat_session.hpp"
#include "ptx/format/mixer_layout.hpp"
#include "ptx/read/values.hpp"
#include "support/collections.hpp"
#include "support/unique_names.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

// Below these block types the field is not consulted, whatever byte stands in its place, and the
// flag stays false.
constexpr uint16_t firstEntryTypeWithFolders = 7;
constexpr uint16_t firstEntryTypeWithShownFlag = 10;

// kindText answers with the audio text for any code it does not list, so comparing texts turns
// unknown codes into audio. The string_view makes this a comparison of characters, not of
// pointers.
TrackKindCode knownKind(uint16_t code) {
    const TrackKindCode kind{code};
    return std::string_view(kindText(kind)) == ptTrackType::audio ? TrackKindCode::audio : kind;
}

std::optional<PTXTrack> readTrackEntry(const Block& entry) {
    auto name = readName(entry, trackEntry::name);
    const auto identifier = name ? readIdentifier(entry.payload, name->end + trackEntry::identifier) : std::nullopt;
    if (!identifier || name->text.empty()) return std::nullopt;
    // The name varies in length, so the fields behind it are found from its end.
    const auto field = [&](auto which) { return entry.read(which.from(name->end)); };

    PTXTrack track{.storedName = std::move(name->text),
                   .kind = knownKind(*entry.read(trackEntry::kind)),
                   .identifier = *identifier};
    const bool isStereoByDefault = track.kind == TrackKindCode::aux || track.kind == TrackKindCode::master;
    // Where the format code is not known, aux and master tracks count as stereo and the others as
    // mono.
    track.format = trackFormat(*field(trackEntry::format), field(trackEntry::extendedFormat).value_or(0))
                       .value_or(isStereoByDefault ? "stereo" : "mono");
    track.isRoutingFolder = track.kind == TrackKindCode::aux && entry.blockType >= firstEntryTypeWithFolders &&
                            field(trackEntry::isRoutingFolder) == 1;
    track.isHiddenInList = entry.blockType >= firstEntryTypeWithShownFlag && field(trackEntry::shown) == 0;
    return track;
}

// The name record stands in the strip head where there is one, else directly in the body.
std::optional<Block> nameRecordOf(const Block& strip) {
    const Block body = stripBody(strip);
    return body.child(ContentType::stripHead).value_or(body).child(ContentType::nameRecord);
}

/// The name in a strip is mostly stale, so it counts only where the identifier is that of no track.
void attachStrips(const Block& stripList, std::vector<PTXTrack>& tracks) {
    std::map<Identifier, PTXTrack*> byIdentifier;
    std::unordered_map<std::string, PTXTrack*> byName;
    // emplace keeps the first track of a name, so later tracks with the same stored name can get a
    // strip only by identifier. Stored names are used because the unique ones are made up on
    // reading.
    for (PTXTrack& track : tracks) {
        byIdentifier.emplace(track.identifier, &track);
        byName.emplace(track.storedName, &track);
    }
    for (const Block& strip : stripList.items()) {
        const auto record = nameRecordOf(strip);
        const auto name = record ? readName(*record, 0) : std::nullopt;
        if (!name) continue;
        // The search starts behind the name, so that bytes within the name cannot pass for the
        // mark.
        const auto mark = findBytes(record->payload, identifierMark, name->end);
        const auto identifier = mark ? readIdentifier(record->payload, *mark + identifierMark.size()) : std::nullopt;
        if (PTXTrack* owner = identifier ? valueOr(byIdentifier, *identifier) : nullptr) {
            // A match by identifier replaces a strip that came by name, while a match by name only
            // fills a gap. So the identifier wins in whichever order the strips are listed.
            owner->strip = strip;
        } else if (PTXTrack* namesake = valueOr(byName, name->text); namesake && !namesake->strip) {
            namesake->strip = strip;
        }
    }
}

}  // namespace

std::vector<PTXTrack> readTracks(const PTXParser& parser) {
    const auto entries = parser.items(ContentType::trackList, ContentType::trackEntry);
    std::vector<PTXTrack> tracks;
    tracks.reserve(entries.size());
    std::set<Identifier> seen;
    UniqueNames names;
    for (const Block& entry : entries) {
        auto track = readTrackEntry(entry);
        if (!track || !seen.insert(track->identifier).second) continue;
        // Claimed only once the entry is accepted, so a dropped repeat does not use up a name.
        track->name = names.claim(track->storedName);
        tracks.push_back(std::move(*track));
    }
    // This has to follow the last push_back, since attachStrips keeps pointers to the elements of
    // `tracks`.
    if (const auto stripList = parser.find(ContentType::channelStripList)) attachStrips(*stripList, tracks);
    return tracks;
}

const char* kindText(TrackKindCode kind) {
    switch (kind) {
        case TrackKindCode::midi: return ptTrackType::midi;
        case TrackKindCode::aux: return ptTrackType::aux;
        case TrackKindCode::master: return ptTrackType::master;
        case TrackKindCode::instrument: return ptTrackType::instrument;
        case TrackKindCode::video: return ptTrackType::video;
        case TrackKindCode::vca: return ptTrackType::vca;
        case TrackKindCode::folder: return ptTrackType::folder;
        default: return ptTrackType::audio;
    }
}

Block stripBody(const Block& strip) { return strip.child(ContentType::stripBody).value_or(strip); }

}  // namespace quorvel::ptx::read
