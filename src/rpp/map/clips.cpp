#include "rpp/map/clips.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "model/channel_format.hpp"
#include "model/media_types.hpp"
#include "model/value_ranges.hpp"
#include "platform/files.hpp"
#include "rpp/map/automation.hpp"
#include "rpp/map/colors.hpp"
#include "rpp/map/fades.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "timing/samples.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

using Subject = RPPPreflightReport::Subject;

/// A smaller offset into a file is a leftover of rounding.
constexpr int64_t leastSourceOffset = 6;
constexpr double loudestClipGainDB = valueRanges::loudestClipDB;

Subject subjectOf(const SharedText& trackName, std::string clipName, const RPPItem& item) {
    return {trackName, std::move(clipName), checkedRound(item.position) ? std::optional(item.position) : std::nullopt};
}

void reportDroppedProcessing(RPPPreflightReport& report, const RPPItem& item, const Subject& subject) {
    const struct {
        bool applies;
        const char* category;
        const char* message;
    } losses[] = {
        {item.hasTakeFX, "Item FX", "Item-level FX dropped — apply FX to take in Reaper before exporting"},
        {item.reversed, "Reversed clip",
         "Reversed take — Pro Tools can't reverse a clip; render/reverse the take in Reaper before exporting"},
        {item.polarityInverted, "Phase invert",
         "Inverted polarity — not carried to Pro Tools; commit/render the take in Reaper before exporting"},
    };
    for (const auto& loss : losses) {
        if (loss.applies) report.addWarning(loss.category, subject, loss.message);
    }
    if (item.hasStretchMarkers) {
        // A MIDI item's repeats are its notes', which are carried.
        report.addWarning("Stretch markers", subject,
                          item.loop && !item.isMIDI
                              ? "Stretch markers dropped — the take plays at its own speed, and once: the "
                                "looped item is not repeated past the end of its file; apply/render the "
                                "time-stretch to the take in Reaper before exporting"
                              : "Stretch markers dropped — the take plays at its own speed; apply/render the "
                                "time-stretch to the take in Reaper before exporting");
    }
}

void reportDroppedPlayback(RPPPreflightReport& report, const RPPItem& item, const Subject& subject, bool isVideo) {
    // Any rate but 1 plays the take at another speed, and is named with its own value, which tells it from 1.
    const bool retimed = item.playRate != 1;
    if (retimed && isVideo) {
        report.addWarning("Video playrate", subject,
                          fmt::format("PLAYRATE {} dropped — Pro Tools video clips can't be retimed; glue the clip "
                                      "in Reaper first to bake the speed change.",
                                      item.playRate));
    } else if (retimed) {
        report.addWarning("PLAYRATE", subject,
                          fmt::format("PLAYRATE {} ({}) dropped — bake in Reaper", item.playRate,
                                      item.preservePitch == 1 ? "preserve pitch" : "vary pitch"));
    }
    if (isVideo && item.muted) {
        report.addWarning("Video mute", subject,
                          "Muted video clip placed un-muted — Pro Tools video clips have no mute. Delete the clip in "
                          "Reaper if it shouldn't appear.");
    }
    if (std::abs(item.pitch) > 1e-4) {
        report.addWarning("Pitch offset", subject, fmt::format("Pitch offset {:+.2f} semitones dropped", item.pitch));
    }
    if (!isVideo && std::abs(item.pan) > 0.001) {
        report.addWarning("Item pan", subject,
                          fmt::format("Item pan {:+.0f}% dropped — Pro Tools clips have no pan; use track pan or "
                                      "automation instead.",
                                      item.pan * 100));
    }
}

/// What a take envelope that no clip carries changes, by its chunk's name.
std::string_view takeEnvelopeWord(std::string_view chunk) {
    if (chunk == "PANENV") return "pan";
    if (chunk == "PITCHENV") return "pitch";
    if (chunk == "MUTEENV") return "mute";
    return chunk;
}

void reportOtherTakeEnvelopes(RPPPreflightReport& report, const RPPItem& item, const Subject& subject) {
    for (const RPPOtherTakeEnvelope& envelope : item.otherEnvelopes) {
        report.addWarning("Take envelope", subject,
                          fmt::format("Take {} envelope ({}, {} point{}) dropped — Pro Tools clips carry only gain "
                                      "automation; render the take in Reaper before exporting",
                                      takeEnvelopeWord(envelope.chunk), envelope.chunk, envelope.pointCount,
                                      envelope.pointCount == 1 ? "" : "s"));
    }
}

/// What a take of an audio, video or MIDI item does that its clip does not carry.
void reportDroppedTakeSettings(RPPPreflightReport& report, const RPPItem& item, const Subject& subject, bool isVideo) {
    reportDroppedProcessing(report, item, subject);
    reportDroppedPlayback(report, item, subject, isVideo);
    reportOtherTakeEnvelopes(report, item, subject);
}

void reportKeptTake(Mapping& mapping, const RPPItem& item, const Subject& subject) {
    mapping.report.addInfo("Multi-take", subject,
                           fmt::format("{} takes {}", item.takeCount(),
                                       mapping.options.playlistsFromTakes
                                           ? "on a fixed-lane track — active take kept (lanes carry the comping)"
                                           : "— active take kept (Takes → Playlists disabled in the filter)"));
}

/// Gives a new clip its place and returns the seconds by which it starts after its item, which plays silence before
/// its file starts; empty when the item's numbers are out of range.
std::optional<double> placeClip(Mapping& mapping, const RPPItem& item, const Subject& subject, ZelNestedClip& clip) {
    const auto start = mapping.time.samples(item.position);
    const auto length = mapping.time.samples(item.length);
    const auto offset = mapping.time.samples(item.startOffset);
    const auto end = mapping.time.samples(item.position + item.length);
    if (!start || !length || !offset || !end || !std::isfinite(item.volume + item.pan + item.playRate + item.pitch)) {
        return std::nullopt;
    }
    clip.start = std::max<int64_t>(*start, 0);
    if (*start < 0) {
        mapping.report.addWarning("Item position", {subject.track, subject.clip},
                                  fmt::format("Item starts at {:.3f}s, before the project does — it starts at 0 "
                                              "and plays from there.",
                                              item.position));
    }
    clip.sourceIn = *offset < leastSourceOffset ? 0 : *offset;
    // Both edges are rounded where they lie, so that items that meet in the project meet in samples too.
    clip.end = *start >= 0 ? std::max(*end, clip.start) : saturatingAdd(clip.start, std::max<int64_t>(*length, 0));
    if (*offset > -leastSourceOffset) return 0.0;
    // A take that starts before its file plays silence until the file's first sample, which is where the clip starts.
    // The offset counts in the file's time, which a play rate speeds up.
    const double lead = -item.startOffset / (item.playRate > 0 ? item.playRate : 1);
    const auto firstSample = mapping.time.samples(item.position + lead);
    clip.start = std::clamp<int64_t>(firstSample.value_or(clip.end), clip.start, clip.end);
    if (clip.start == clip.end) return lead;
    mapping.report.addInfo(reportCategories::startOffset, subject, startBeforeFileText(lead));
    return lead;
}

/// A take that starts at or past the end of its file plays silence unless it loops, and then the repeat of the file
/// that it starts in: the clip starts as far into the file as that repeat has got. False when the item plays nothing
/// but silence, which is reported.
bool fitOffsetIntoFile(Mapping& mapping, const RPPItem& item, const SharedText& trackName, bool loops,
                       ZelNestedClip& clip) {
    const SourceFile& source = mapping.sources.of(item);
    if (!source.seconds || source.isVideo) return true;
    // A looped section repeats from its own start, and the media stage finds where in it the take starts.
    const bool loopsSection = loops && item.section;
    const double from = loopsSection ? item.section->start : item.startOffset;
    const auto start = mapping.time.samples(from);
    const auto fileEnd = mapping.time.samples(*source.seconds);
    // A file without samples is named as such where its audio is prepared.
    if (!start || !fileEnd || *fileEnd <= 0 || *start < *fileEnd) return true;
    if (!loops || loopsSection) {
        reportSkippedItem(mapping, trackName, item,
                          pastItsFileText(from, lastComponentIn(source.path), *source.seconds));
        return false;
    }
    const double wrapped = std::fmod(item.startOffset, *source.seconds);
    clip.sourceIn = mapping.time.samples(wrapped).value_or(0);
    if (clip.sourceIn < leastSourceOffset) clip.sourceIn = 0;
    mapping.report.addInfo(reportCategories::startOffset, subjectOf(trackName, item.name, item),
                           fmt::format("Item starts {:.3f}s into '{}', which it loops and which is {:.3f}s long — "
                                       "the clip starts {:.3f}s in, where that repeat of the file plays.",
                                       item.startOffset, lastComponentIn(source.path), *source.seconds, wrapped));
    return true;
}

/// Where a looped clip's file would start to play, exactly, after `start - sourceIn`, or the section of it that it
/// repeats after `start - sourceIn + section start`, which are rounded apart; empty where that is on a sample or where
/// what it repeats is known to outlast it. A section's offset past its end is wrapped into it here, from the section's
/// exact length, so that the media stage finds it in place.
std::optional<double> loopPhase(Mapping& mapping, const RPPItem& item, double lead, ZelNestedClip& clip) {
    if (!clip.loop || item.position + lead < 0) return std::nullopt;
    // The seconds into the file at which the clip starts, and how long what it repeats plays from there: an offset
    // past the end of that has been wrapped into it, and one of less than a few samples is none.
    const SourceFile& source = mapping.sources.of(item);
    std::optional<double> plays = source.seconds > 0 ? source.seconds : std::nullopt;
    double offset = 0;
    if (item.section) {
        const auto position = mapping.time.samples(item.position);
        if (!clip.extras->loopSection || lead != 0 || !position) return std::nullopt;
        const double length = item.section->length;
        double into = std::fmod(item.startOffset - item.section->start, length);
        if (into < 0) into += length;
        offset = item.section->start + into;
        const auto wrapped = mapping.time.samples(offset);
        if (!wrapped) return std::nullopt;
        // A crossfade's cut moves the clip's start and offset alike.
        clip.sourceIn = saturatingAdd(*wrapped, saturatingSubtract(clip.start, *position));
        plays = length - into;
    } else if (lead == 0 && clip.sourceIn != 0) {
        offset = item.startOffset;
        if (plays && offset >= *plays) offset = std::fmod(offset, *plays);
        if (plays) *plays -= offset;
    }
    if (plays && item.length - lead <= *plays) return std::nullopt;
    const auto rate = static_cast<double>(mapping.time.sampleRate());
    // A section repeats from its start's sample, which lies a fraction of a sample from where REAPER starts it.
    const double repeatsFrom = clip.extras->loopSection
                                   ? item.section->start * rate - static_cast<double>(clip.extras->loopSection->start)
                                   : 0;
    const double phase =
        (item.position + lead - offset) * rate + repeatsFrom - static_cast<double>(clip.start - clip.sourceIn);
    // A difference far below a sample is that of the seconds' last digits; each of the three roundings is half a
    // sample at most.
    constexpr double leastPhase = 1e-6, mostPhase = 1.5;
    if (!std::isfinite(phase) || std::abs(phase) < leastPhase || std::abs(phase) > mostPhase) return std::nullopt;
    return phase;
}

/// A take that plays its file, or a section of it, once plays silence from where that ends on, where its clip ends.
/// Returns the seconds of silence that the item plays after the clip; empty when it plays nothing else, which is
/// reported.
std::optional<double> endWithAudio(Mapping& mapping, const RPPItem& item, const SharedText& trackName,
                                   ZelNestedClip& clip) {
    // A stretched take fills its item whatever part of its file it plays.
    if (item.loop || item.hasStretchMarkers) return 0.0;
    std::optional<int64_t> end;
    if (item.section) {
        const double sectionEnd = item.section->start + item.section->length;
        end = mapping.time.samples(sectionEnd);
        if (end && saturatingSubtract(*end, clip.sourceIn) <= 0) {
            reportSkippedItem(mapping, trackName, item,
                              fmt::format("Item dropped — it starts {:.3f}s into '{}', where the section that it "
                                          "plays has ended at {:.3f}s, so it plays silence",
                                          item.startOffset, lastComponentIn(item.file), sectionEnd));
            return std::nullopt;
        }
    }
    // Nor does a clip play on past the end of its file, which a take that starts there never reaches.
    const SourceFile& source = mapping.sources.of(item);
    const auto fileEnd = source.seconds && !source.isVideo ? mapping.time.samples(*source.seconds) : std::nullopt;
    if (fileEnd && (!end || *fileEnd < *end)) end = fileEnd;
    const int64_t plays = end ? saturatingSubtract(*end, clip.sourceIn) : 0;
    if (plays <= 0 || plays >= clip.end - clip.start) return 0.0;
    const double tail =
        static_cast<double>(clip.end - clip.start - plays) / static_cast<double>(mapping.time.sampleRate());
    clip.end = clip.start + plays;
    return tail;
}

/// The frames that a video file must at least have for the item to play.
std::optional<int64_t> estimatedFrames(const RPPItem& item, double framesPerSecond) {
    const auto frames =
        checkedRound(framesOfSeconds(std::max(item.length, 0.0) + std::max(item.startOffset, 0.0), framesPerSecond));
    return frames >= 1 ? frames : std::nullopt;
}

/// The channels of a file that is not there: up to the last that the take picks. A take that plays the whole file
/// plays as many as its track, unless the file's name says it is one side of a pair.
int64_t guessedChannelCount(const RPPItem& item, const SourceFile& file, const ZelTrack& destination) {
    if (const auto pick = channelPickOfMode(item.channelMode)) return saturatingAdd(pick->first, pick->count);
    return file.namesOneSide ? 1 : channelCount(destination.format);
}

std::string addToPool(Mapping& mapping, const RPPItem& item, const ZelTrack& destination) {
    const SourceFile& source = mapping.sources.of(item);
    const bool isVideo = destination.kind == ZelTrackKind::video;
    // On the audio track beside a video or MIDI track, a video plays its sound.
    const bool isSoundOfVideo = destination.extras->besideTrack && source.isVideo;
    return mapping.pool.add(source, source.channels ? *source.channels : guessedChannelCount(item, source, destination),
                            isVideo ? estimatedFrames(item, mapping.videoFramesPerSecond) : std::nullopt,
                            isSoundOfVideo);
}

/// Keeps the takes that do not play with the clip, which starts `lead` seconds into its item, for a way back to
/// REAPER.
void addOtherTakes(Mapping& mapping, const RPPItem& item, double lead, ZelNestedClip& clip) {
    clip.extras.edit().takeIndex = std::clamp<int64_t>(item.activeTakeIndex, 0, std::ssize(item.takes) - 1);
    for (int64_t index = 0; index < std::ssize(item.takes); ++index) {
        const RPPTake& take = item.takes[index];
        const auto sourceIn = mapping.time.samples(take.startOffset + lead);
        const bool isUsable = sourceIn && std::isfinite(take.volume + take.pan);
        if (index == item.activeTakeIndex || take.file.empty() || !isUsable) continue;
        mapping.pool.addTakePath(mapping.sources.pathOf(take));
        ZelNestedClip other{.sourceFile = lastPathComponent(take.file),
                            .start = clip.start,
                            .end = clip.end,
                            .sourceIn = *sourceIn,
                            .clipPan = take.pan};
        if (!take.name.empty()) other.name = take.name;
        if (take.volume <= silentGain) {
            other.gainDB = silenceDB;
        } else if (std::abs(take.volume - 1) > 0.0001) {
            other.gainDB = decibels(take.volume);
        }
        clip.extras.edit().takes.push_back(std::move(other));
    }
}

/// A pick of channels that its file lacks is placed as it is, and the session plays the file's last channel instead.
void reportMissingChannels(RPPPreflightReport& report, int64_t mode, ChannelPick pick, int64_t fileChannels,
                           const Subject& subject) {
    const int64_t last = saturatingAdd(pick.first, pick.count);
    if (last <= fileChannels) return;
    const bool lacksAll = pick.first >= fileChannels;
    const std::string picked = pick.count == 1 ? fmt::format("Channel {} (CHANMODE {}) is not", last, mode)
                                               : fmt::format("Channels {}–{} (CHANMODE {}) are not{}", pick.first + 1,
                                                             last, mode, lacksAll ? "" : " both");
    report.addWarning(
        "CHANMODE", subject,
        fmt::format("{} in its {}-channel file — the clip plays the file's last channel in {}; set the "
                    "take's channel mode in Reaper before convert",
                    picked, fileChannels,
                    pick.count == 1 ? "its place" : (lacksAll ? "place of both" : "place of the one it lacks")));
}

void applyChannelMode(RPPPreflightReport& report, int64_t mode, std::optional<int64_t> fileChannels,
                      const Subject& subject, ZelNestedClip& clip) {
    using namespace reaperChannelModes;
    if (const auto pick = channelPickOfMode(mode)) {
        clip.setSourceStart(pick->first);
        clip.setSourceCount(pick->count);
        if (fileChannels) reportMissingChannels(report, mode, *pick, *fileChannels, subject);
    } else if (mode == reverseStereo || mode == monoDownmix) {
        report.addWarning("CHANMODE", subject,
                          fmt::format("{} (CHANMODE {}) dropped — needs Glue in Reaper before convert",
                                      mode == reverseStereo ? "Reverse stereo" : "Mono downmix", mode));
    } else if (mode != normal) {
        report.addWarning("CHANMODE", subject,
                          fmt::format("Unknown CHANMODE {} — using default channel mapping", mode));
    }
}

/// A clip's gain goes no higher than `loudestClipGainDB`; the report says where the item's would.
void limitGain(RPPPreflightReport& report, const Subject& subject, ZelNestedClip& clip) {
    double loudest = clip.gainDB.value_or(0);
    if (clip.gainBreakpoints) {
        for (VolumePoint& point : *clip.gainBreakpoints) {
            loudest = std::max(loudest, point.dB);
            point.dB = std::min(point.dB, loudestClipGainDB);
        }
    }
    if (clip.gainDB) clip.gainDB = std::min(*clip.gainDB, loudestClipGainDB);
    if (loudest <= loudestClipGainDB) return;
    report.addWarning("Clip gain", subject,
                      fmt::format("Item gain reaches {:+.1f} dB, above the {:+.1f} dB that a Pro Tools clip's gain "
                                  "goes to — the clip plays at {:+.1f} dB there; lower the item's volume in Reaper "
                                  "before convert",
                                  loudest, loudestClipGainDB, loudestClipGainDB));
}

/// `lead` and `tail` are the silences that the item plays before the clip starts and after it ends, in seconds.
void applyGain(const RPPItem& item, const TimeBase& time, double lead, double tail, ZelNestedClip& clip) {
    double dB = 0;
    if (item.volume <= silentGain) {
        // Muted, and silent once unmuted, as it was.
        clip.muted = true;
        clip.gainDB = silenceDB;
    } else if (std::abs(item.volume - 1) > 0.001) {
        dB = decibels(item.volume);
        clip.gainDB = dB;
    }
    if (lead == 0) {
        clip.gainBreakpoints = clipGainPoints(item.takeVolumeEnvelope, time, item.length - tail, clip.sourceIn, dB);
        return;
    }
    std::vector<RPPEnvPoint> envelope(item.takeVolumeEnvelope.begin(), item.takeVolumeEnvelope.end());
    for (RPPEnvPoint& point : envelope) point.time -= lead;
    clip.gainBreakpoints = clipGainPoints(envelope, time, item.length - lead - tail, clip.sourceIn, dB);
}

/// Whether the item plays a file that a session can hold; one that it cannot is reported.
bool playsSupportedFile(Mapping& mapping, const RPPItem& item, const SharedText& trackName) {
    // A file whose name has no extension, as older recordings have, is audio when REAPER reads it as audio, and so
    // is one whose header reads as audio, whatever its name ends with.
    const SpelledKind kind = mapping.sources.spelledKind(item);
    if (kind.isAudio || kind.isVideo) return true;
    const std::string_view fileName = lastComponentIn(item.file);
    if (item.hasAudioSource && !hasExtension(fileName)) return true;
    if (mapping.sources.of(item).headerSampleRate) return true;
    reportSkippedItem(
        mapping, trackName, item,
        fmt::format("'{}' dropped — not a supported audio or video file; glue the item in Reaper", fileName));
    return false;
}

}  // namespace

std::string mediaBaseName(const RPPItem& item) {
    std::string_view name = item.name.empty() ? lastComponentIn(item.file) : std::string_view(item.name);
    // One ending goes at most: "a.mp3.wav" is called "a.mp3".
    static constexpr std::string_view endings[] = {".wav", ".aif", ".aiff", ".flac", ".mp3", ".m4a", ".ogg"};
    for (const std::string_view ending : endings) {
        if (!endsWithIgnoringASCIICase(name, ending)) continue;
        name.remove_suffix(ending.size());
        break;
    }
    return std::string(name);
}

void reportSkippedItem(Mapping& mapping, const SharedText& trackName, const RPPItem& item, std::string reason) {
    mapping.report.addWarning(reportCategories::itemSkipped, subjectOf(trackName, mediaBaseName(item), item),
                              std::move(reason));
}

void reportItemOutOfRange(Mapping& mapping, const SharedText& trackName, const RPPItem& item) {
    reportSkippedItem(mapping, trackName, item, "Item dropped — its position, length or another value is out of range");
}

void reportDroppedMIDITakeSettings(Mapping& mapping, const SharedText& trackName, const std::string& clipName,
                                   const RPPItem& item) {
    const Subject subject = subjectOf(trackName, clipName, item);
    reportDroppedTakeSettings(mapping.report, item, subject, false);
    // The takes of a MIDI item make no playlists, as those of audio may.
    if (item.takeCount() > 1) {
        mapping.report.addInfo(
            "Multi-take", subject,
            fmt::format("{} takes — active take kept, the others are not carried", item.takeCount()));
    }
}

void reportAllTakesPlaying(Mapping& mapping, const SharedText& trackName, const RPPItem& item) {
    if (!item.playsAllTakes) return;
    int64_t silenced = 0;
    for (int64_t index = 0; index < std::ssize(item.takes); ++index) {
        const RPPTake& take = item.takes[index];
        if (index != item.activeTakeIndex && (!take.file.empty() || take.isMIDI)) ++silenced;
    }
    if (silenced == 0) return;
    mapping.report.addWarning(
        "All takes play", subjectOf(trackName, mediaBaseName(item), item),
        fmt::format("Item plays its {} takes at once (Play all takes) — a Pro Tools clip plays one, so only the "
                    "active take sounds and {} {} silent; explode the takes to tracks of their own in Reaper before "
                    "convert",
                    item.takeCount(), counted(silenced, "other"), silenced == 1 ? "is" : "are"));
}

/// A clip that starts with a crossfade starts at its cut, and its fade-in where the crossfade starts, before it.
void applyCrossfadeCut(const Mapping& mapping, const RPPItem& item, ZelNestedClip& clip) {
    if (!item.crossfadeCut || item.takeCount() > 1 || item.playRate != 1) return;
    const int64_t cut = mapping.time.samples(*item.crossfadeCut).value_or(0);
    const auto fadeIn = std::ranges::find(clip.fades, fadeDirection::in, &ZelFade::direction);
    if (cut <= 0 || cut >= clip.end - clip.start || fadeIn == clip.fades.end() || fadeIn->duration < cut) return;
    clip.start += cut;
    clip.sourceIn = saturatingAdd(clip.sourceIn, cut);
}

std::optional<ZelNestedClip> makeClip(Mapping& mapping, const RPPItem& item, const SharedText& trackName,
                                      const ZelTrack& destination) {
    const bool isVideo = destination.kind == ZelTrackKind::video;
    const Subject subject = subjectOf(trackName, item.name, item);
    reportDroppedTakeSettings(mapping.report, item, subject, isVideo);
    if (item.takeCount() > 1) reportKeptTake(mapping, item, subject);

    // Each way out returns this one clip, which is built where the caller takes it.
    std::optional<ZelNestedClip> clip;
    if (!playsSupportedFile(mapping, item, trackName)) return clip;
    const auto lead = placeClip(mapping, item, subject, clip.emplace());
    if (!lead) {
        reportItemOutOfRange(mapping, trackName, item);
        clip.reset();
        return clip;
    }
    if (*lead > 0 && clip->end <= clip->start) {
        reportSkippedItem(mapping, trackName, item,
                          "Item dropped — its file starts only after the item ends, so it plays silence");
        clip.reset();
        return clip;
    }
    // Stretched, the take fills the item; what it would repeat unstretched is never played.
    const bool loops = item.loop && !item.hasStretchMarkers;
    const std::optional<double> tail = fitOffsetIntoFile(mapping, item, trackName, loops, *clip)
                                           ? endWithAudio(mapping, item, trackName, *clip)
                                           : std::nullopt;
    if (!tail) {
        clip.reset();
        return clip;
    }
    clip->name = mediaBaseName(item);
    clip->sourceFile = addToPool(mapping, item, destination);
    // Its tick follows from its first sample once the session's tempo map is made.
    if (destination.isTickBased) clip->extras.edit().tickPosition = 0;
    clip->muted = item.muted;
    clip->loop = loops;
    if (clip->loop && item.section) {
        const auto start = mapping.time.samples(item.section->start);
        const auto length = mapping.time.samples(item.section->length);
        if (start && length && *start >= 0 && *length > 0) {
            const double exact = item.section->length * static_cast<double>(mapping.time.sampleRate());
            clip->extras.edit().loopSection = ZelLoopSection{
                *start, *length, exact == static_cast<double>(*length) ? std::nullopt : std::optional(exact)};
        }
    }
    clip->color = clipColor(item.color);
    if (!isVideo) {
        clip->playRate = item.playRate;
        clip->preservePitch = item.preservePitch == 1;
        clip->pitchSemis = item.pitch;
        clip->clipPan = item.pan;
        if (item.takeCount() > 1) addOtherTakes(mapping, item, *lead, *clip);
    }
    applyChannelMode(mapping.report, item.channelMode, mapping.sources.of(item).channels, subject, *clip);
    applyGain(item, mapping.time, *lead, *tail, *clip);
    limitGain(mapping.report, subject, *clip);
    addFades(mapping, item, subject, *lead, *tail, *clip);
    applyCrossfadeCut(mapping, item, *clip);
    if (const auto phase = loopPhase(mapping, item, *lead, *clip)) clip->extras.edit().loopPhase = *phase;
    if (clip->extras->loopSection && item.section->overlap > 0) {
        mapping.report.addWarning("Loop expanded", subject,
                                  fmt::format("REAPER blends each repeat of the section into the next over {:.3f}s "
                                              "(its overlap) — the clip's repeats meet without it; glue the item in "
                                              "Reaper first.",
                                              item.section->overlap));
    }
    return clip;
}

}  // namespace quorvel::rpp::map
