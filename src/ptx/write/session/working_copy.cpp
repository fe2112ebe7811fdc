#include "ptx/write/session/working_copy.hpp"

#include <set>
#include <utility>

#include <fmt/core.h>

#include "model/channel_format.hpp"
#include "ptx/format/codes.hpp"
#include "ptx/write/session/settings.hpp"
#include "ptx/write/tracks/track_plan.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"
#include "support/unique_names.hpp"
#include "support/utf8.hpp"
#include "timing/frame_rate.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr size_t maxTrackNameBytes = 199;
constexpr size_t roomForNumber = std::string_view(".65535").size();
constexpr std::string_view fallbackFormat = "7.1.2";

/// A message quotes a name of at most this many bytes whole, and a longer one by its start, so that no message costs
/// the size of its input.
constexpr size_t maxQuotedNameBytes = 1000;

std::string quotedName(std::string_view name) {
    if (name.size() <= maxQuotedNameBytes) return fmt::format("'{}'", name);
    return fmt::format("'{}…' ({} bytes)", truncatedUTF8(name, maxQuotedNameBytes), name.size());
}

/// A track that was renamed, and the name that it had.
struct Renamed {
    size_t index;
    SharedText oldName;
};

/// Folders name their members. Of several tracks with one name, a folder means the nearest behind it that no folder
/// has taken yet.
void renameFolderMembers(std::vector<PTXTrackSpec>& tracks, const std::vector<Renamed>& renamed) {
    std::vector<std::string_view> oldNames(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) oldNames[i] = tracks[i].name;
    for (const Renamed& track : renamed) oldNames[track.index] = track.oldName;
    std::unordered_map<std::string_view, std::set<size_t>> untaken;
    for (size_t i = 0; i < tracks.size(); ++i) untaken[oldNames[i]].insert(i);
    // Inner folders stand behind outer ones and choose first.
    for (size_t folder = tracks.size(); folder-- > 0;) {
        if (!tracks[folder].commonExtras.isMade()) continue;
        for (SharedText& member : tracks[folder].commonExtras.edit().children) {
            auto* namesakes = findValue(untaken, member);
            if (!namesakes || namesakes->empty()) continue;
            auto chosen = namesakes->upper_bound(folder);
            if (chosen == namesakes->end()) chosen = namesakes->begin();
            // The new name, so that the room of a long old one is given back.
            member = tracks[*chosen].name;
            namesakes->erase(chosen);
        }
    }
}

void makeTrackNamesUnique(std::vector<PTXTrackSpec>& tracks, UniqueNames& names) {
    std::vector<PTXTrackSpec*> unfit;
    for (PTXTrackSpec& track : tracks) {
        if (track.name.empty() || track.name.size() > maxTrackNameBytes || !names.reserve(track.name))
            unfit.push_back(&track);
    }
    std::vector<Renamed> renamed;
    renamed.reserve(unfit.size());
    for (PTXTrackSpec* track : unfit) {
        const size_t index = static_cast<size_t>(track - tracks.data());
        // Pro Tools has no track without a name; such a track takes the name that it has in a REAPER project.
        const bool isUnnamed = track->name.empty();
        std::string name =
            isUnnamed ? fmt::format("Track {}", index + 1) : std::string(truncatedUTF8(track->name, maxTrackNameBytes));
        if (!names.reserve(name)) {
            name = names.claim(std::string(truncatedUTF8(name, maxTrackNameBytes - roomForNumber)));
        }
        if (isUnnamed) {
            logWarning("track {} has no name — named '{}'", index + 1, name);
        } else {
            logWarning("track {} renamed to '{}' (track names must be unique and at most {} bytes long)",
                       quotedName(track->name), name, maxTrackNameBytes);
        }
        renamed.push_back({index, std::exchange(track->name, std::move(name))});
    }
    if (!renamed.empty()) renameFolderMembers(tracks, renamed);
}

/// Only audio and video tracks have playlists of clips; MIDI and instrument tracks keep theirs in `midiPlaylists`.
void dropUnwritablePlaylists(std::vector<PTXTrackSpec>& tracks) {
    for (PTXTrackSpec& track : tracks) {
        if (track.playlists.empty() || isPlainAudio(track.type) || track.type == ZelTrackKind::video) continue;
        logWarning("track '{}': {} of clips dropped — a Pro Tools {} track holds none", track.name,
                   counted(track.playlists.size(), "playlist"), track.type.rawText());
        track.playlists.clear();
    }
}

/// MIDI and video strips have no sends.
void dropSendsWithoutAudio(std::vector<PTXTrackSpec>& tracks) {
    for (PTXTrackSpec& track : tracks) {
        const bool hasNoAudio = track.type == ZelTrackKind::midi || track.type == ZelTrackKind::video;
        if (!hasNoAudio || track.sends.empty()) continue;
        logWarning("track '{}': {} dropped — a Pro Tools {} track has no audio to send", track.name,
                   counted(track.sends.size(), "send"), track.type.rawText());
        track.sends.clear();
    }
}

void makePlaylistNamesUnique(std::vector<PTXTrackSpec>& tracks, UniqueNames& names) {
    for (PTXTrackSpec& track : tracks) {
        for (PTXPlaylistSpec& playlist : track.playlists) {
            // An unnamed playlist is named after its track, as Pro Tools names a new one.
            std::string name = names.claim(playlist.name.empty() ? track.name.view() : playlist.name);
            if (name == playlist.name) continue;
            logLine("  Playlist '{}' → '{}' (PT requires unique playlist names)", playlist.name, name);
            playlist.name = std::move(name);
        }
    }
}

void replaceUnknownFormats(std::vector<PTXTrackSpec>& tracks) {
    for (PTXTrackSpec& track : tracks) {
        if (isKnownFormat(track.format)) continue;
        logWarning("track '{}' format '{}' not recognised — downcasting to {}", track.name, track.format,
                   fallbackFormat);
        track.format = fallbackFormat;
    }
}

constexpr std::string_view fallbackFrameRate = "24";
constexpr int64_t fallbackBitDepth = 24;

/// A session at a rate that Pro Tools has no code for is written at 24 fps, and everything that counts frames counts
/// them at that rate: the start of its timecode and the length of each video file.
void fitFrameRate(PTXSessionSpec& spec) {
    if (frameRateCode(spec.frameRate)) return;
    logWarning("frame rate '{}' is not supported — the session is written at {} fps", spec.frameRate,
               fallbackFrameRate);
    const ZelFrameRate given = ZelFrameRate::fromRateName(spec.frameRate).value_or(ZelFrameRate{});
    const ZelFrameRate written = ZelFrameRate::fromRateName(fallbackFrameRate).value();
    spec.frameRate = fallbackFrameRate;
    if (!given.isValid()) return;
    const auto recounted = [](int64_t frames, double from, double to) {
        return saturatingRound(framesAtRate(static_cast<double>(frames), from, to));
    };
    spec.sessionStart = recounted(spec.sessionStart, given.nominalFramesPerSecond(), written.nominalFramesPerSecond());
    for (ZelPoolFile& file : spec.poolFiles) {
        if (file.isVideo() && file.durationFrames) {
            file.durationFrames = recounted(*file.durationFrames, given.framesPerSecond(), written.framesPerSecond());
        }
    }
}

/// A session of another bit depth than a session has is written with 24 bits, and so are the entries of its files that
/// are not there to be read.
void fitBitDepth(PTXSessionSpec& spec) {
    if (isSessionBitDepth(spec.bitDepth)) return;
    logWarning("bit depth {} is not supported — the session is written with {} bits", spec.bitDepth, fallbackBitDepth);
    spec.bitDepth = fallbackBitDepth;
}

}  // namespace

void prepareWorkingCopy(PTXSessionSpec& spec) {
    fitFrameRate(spec);
    fitBitDepth(spec);
    UniqueNames names;
    makeTrackNamesUnique(spec.tracks, names);
    dropUnwritablePlaylists(spec.tracks);
    dropSendsWithoutAudio(spec.tracks);
    makePlaylistNamesUnique(spec.tracks, names);
    replaceUnknownFormats(spec.tracks);
}

}  // namespace quorvel::ptx::write
