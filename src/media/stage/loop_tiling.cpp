#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "media/audio_info.hpp"
#include "media/audio_pipeline.hpp"
#include "media/stage/pool_edits.hpp"
#include "media/video_length.hpp"
#include "model/repeat_allowance.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"
#include "timing/clock.hpp"

namespace quorvel::RPPAudioPipeline {
namespace {

constexpr size_t maxTiles = 4096;

using Envelope = std::vector<PTXClipGainPoint>;

struct Medium {
    int64_t length = 0;  ///< In samples.
    bool isVideo = false;
    double exactLength = 0;  ///< With the fraction of a sample that a resampled copy rounds away.
    /// A video whose own length cannot be read, known only as far as its clips reach: where it repeats is not known.
    bool isEstimated = false;
};
using MediaByName = std::unordered_map<std::string, Medium>;

/// A video's length in samples, from the file where it can be read, else as the file's entry states it, and whether
/// it was read.
std::pair<int64_t, bool> videoLength(const ZelPoolFile& video, const PTXSessionSpec& spec) {
    const int64_t measured = videoFrameCount(video.path, spec.frameRate);
    const int64_t frames = measured > 0 ? measured : video.durationFrames.value_or(0);
    const double seconds = static_cast<double>(frames) / videoFramesPerSecond(spec.frameRate);
    return {saturatingTruncate(static_cast<double>(spec.sampleRate) * seconds), measured > 0};
}

/// How long a file plays in samples of the session, which a file of another rate is resampled to.
int64_t lengthAtSessionRate(const PTXAudioFileInfo& info, int64_t sessionRate) {
    if (info.sampleRate == sessionRate || info.sampleRate <= 0 || sessionRate <= 0) return info.frameCount;
    return saturatingRound(static_cast<double>(info.frameCount) * static_cast<double>(sessionRate) /
                           static_cast<double>(info.sampleRate));
}

MediaByName measureMedia(PTXSessionSpec& spec) {
    MediaByName media;
    for (ZelPoolFile& file : spec.poolFiles) {
        int64_t length = 0;
        bool isMeasured = true;
        if (file.isVideo()) {
            std::tie(length, isMeasured) = videoLength(file, spec);
        } else if (auto info = tryReadAudioInfo(file.path)) {
            length = lengthAtSessionRate(*info, spec.sampleRate);
            file.audioInfo = std::move(info);
        }
        if (length > 0) {
            media[file.displayName()] = {length, file.isVideo(), file.exactLength.value_or(static_cast<double>(length)),
                                         !isMeasured};
        }
    }
    return media;
}

double gainAt(const Envelope& envelope, int64_t position) {
    if (envelope.empty()) return 0;
    if (position <= envelope.front().sourceSamplePos) return envelope.front().db;
    if (position >= envelope.back().sourceSamplePos) return envelope.back().db;
    const auto next = std::ranges::lower_bound(envelope.begin() + 1, envelope.end() - 1, position, {},
                                               &PTXClipGainPoint::sourceSamplePos);
    const PTXClipGainPoint& before = *(next - 1);
    if (position >= next->sourceSamplePos) return next->db;
    // Silence is minus infinity, from which no slope leads away.
    if (before.db == silenceDB) return silenceDB;
    const auto since = [&](int64_t later) {
        return static_cast<double>(saturatingSubtract(later, before.sourceSamplePos));
    };
    return before.db + (next->db - before.db) * since(position) / since(next->sourceSamplePos);
}

/// The stretch of an envelope that starts at `from`, moved to where a tile starts in the source.
Envelope envelopeOfTile(const Envelope& envelope, int64_t from, const PTXClipSpec& tile) {
    const int64_t length = tile.end - tile.start;
    const int64_t to = saturatingAdd(from, length);
    Envelope points{{tile.sourceIn, gainAt(envelope, from)}};
    auto point = std::ranges::upper_bound(envelope, from, {}, &PTXClipGainPoint::sourceSamplePos);
    for (; point != envelope.end() && point->sourceSamplePos < to; ++point) {
        points.push_back({saturatingAdd(tile.sourceIn, saturatingSubtract(point->sourceSamplePos, from)), point->db});
    }
    points.push_back({tile.sourceIn + length, gainAt(envelope, to)});
    return points;
}

const PTXFadeSpec* fadeOf(const PTXClipSpec& clip, PTXFadeType type) {
    const auto fade = std::ranges::find(clip.fades, type, &PTXFadeSpec::type);
    return fade == clip.fades.end() ? nullptr : &*fade;
}

double seconds(int64_t samples, int64_t sampleRate) {
    return static_cast<double>(samples) / static_cast<double>(sampleRate);
}

/// Ends a clip where its source does, after which its item plays silence: what of its fade-out lies in that silence
/// goes with it, and its fade-in keeps to what is left, a sample short of the fade-out, as fades that touch make Pro
/// Tools drop the clip.
void endWithSource(PTXClipSpec& clip, int64_t end) {
    const int64_t cut = saturatingSubtract(clip.end, end);
    if (cut <= 0) return;
    clip.end = end;
    const int64_t length = clip.end - clip.start;
    int64_t room = length;
    for (PTXFadeSpec& fade : clip.fades) {
        if (fade.type != PTXFadeType::out) continue;
        fade.length = std::min(saturatingSubtract(fade.length, cut), length);
        if (fade.length > 0) room = length - fade.length - 1;
    }
    for (PTXFadeSpec& fade : clip.fades) {
        if (fade.type == PTXFadeType::in) fade.length = std::min(fade.length, room);
    }
    std::erase_if(clip.fades,
                  [](const PTXFadeSpec& fade) { return fade.type != PTXFadeType::crossfade && fade.length <= 0; });
}

/// Starts a clip that starts before its file where the file's first sample plays, as a session's clip plays its file
/// from a sample of it: what of its fade-in lies in the silence before goes with it. Returns the samples that it lost.
int64_t startWithSource(PTXClipSpec& clip) {
    const int64_t cut = std::min(saturatingSubtract(0, clip.sourceIn), saturatingSubtract(clip.end, clip.start));
    if (cut <= 0) return 0;
    clip.start += cut;
    clip.sourceIn = 0;
    for (PTXFadeSpec& fade : clip.fades) {
        if (fade.type == PTXFadeType::in) fade.length = saturatingSubtract(fade.length, cut);
    }
    std::erase_if(clip.fades, [](const PTXFadeSpec& fade) { return fade.type == PTXFadeType::in && fade.length <= 0; });
    return cut;
}

/// Gives a clip whose gain envelope starts after the clip does a point where it starts, at the gain of the envelope's
/// first point, which an envelope holds before it: a session's envelope holds none before its first point, and would
/// start from 0 dB at the start of the file.
void holdGainUntilFirstPoint(PTXClipSpec& clip) {
    auto* envelope = clip.gain ? std::get_if<Envelope>(&*clip.gain) : nullptr;
    if (!envelope || envelope->empty()) return;
    std::ranges::stable_sort(*envelope, {}, &PTXClipGainPoint::sourceSamplePos);
    const PTXClipGainPoint first = envelope->front();
    if (first.sourceSamplePos > clip.sourceIn) envelope->insert(envelope->begin(), {clip.sourceIn, first.db});
}

/// Puts the looped clip's fades on its tiles: the fade-in on the first, the fade-out on the last, each within its
/// tile, and the crossfade into the next clip on the last tile that plays into it. Returns what of them is lost. A
/// crossfade that no tile can hold leaves in `nextFadeIn` the fade-in of the next clip, with where that starts.
std::vector<std::string> fadeTiles(const PTXClipSpec& clip, int64_t sourceEnd, int64_t sampleRate,
                                   std::vector<PTXClipSpec>& tiles, std::optional<PTXFadeSpec>& nextFadeIn) {
    std::vector<std::string> losses;
    const auto carry = [&](const PTXFadeSpec* fade, PTXClipSpec& tile, int64_t room, const char* what) {
        if (!fade) return;
        PTXFadeSpec kept = *fade;
        kept.length = std::min(fade->length, room);
        if (kept.length < fade->length) {
            losses.push_back(kept.length > 0
                                 ? fmt::format("the {} is shortened from {:.3f}s to {:.3f}s", what,
                                               seconds(fade->length, sampleRate), seconds(kept.length, sampleRate))
                                 : fmt::format("the {} of {:.3f}s is lost", what, seconds(fade->length, sampleRate)));
        }
        if (kept.length > 0) tile.fades.push_back(kept);
    };
    if (const PTXFadeSpec* crossfade = fadeOf(clip, PTXFadeType::crossfade)) {
        const int64_t start = crossfade->start.value_or(saturatingSubtract(clip.end, crossfade->length));
        // A tile that starts within the crossfade would repeat the loop where REAPER fades it out, under the next
        // clip; the tile before it plays on into the crossfade as far as the source goes.
        while (tiles.size() > 1 && tiles.back().start >= start) tiles.pop_back();
        PTXClipSpec& last = tiles.back();
        const int64_t sourceEndsAt = saturatingAdd(last.start, saturatingSubtract(sourceEnd, last.sourceIn));
        last.end = std::min(last.end, sourceEndsAt);
        carry(crossfade, last, std::max<int64_t>(saturatingSubtract(sourceEndsAt, start), 0),
              "crossfade into the next clip");
        if (crossfade->length > 0 && last.fades.empty()) {
            nextFadeIn = PTXFadeSpec{.type = PTXFadeType::in,
                                     .length = crossfade->length,
                                     .curve = crossfade->curve,
                                     .curvature = crossfade->curvature,
                                     .start = start};
            losses.back() += ", and the next clip fades in over that time instead";
        }
    }
    // Fades that touch make Pro Tools drop the clip, so a sample stays between a fade and the other end of its tile,
    // or the fades that are there already.
    const auto roomOn = [](const PTXClipSpec& tile) {
        int64_t room = tile.end - tile.start - 1;
        for (const PTXFadeSpec& fade : tile.fades) room -= fade.length + 1;
        return room;
    };
    carry(fadeOf(clip, PTXFadeType::in), tiles.front(), roomOn(tiles.front()), "fade-in");
    carry(fadeOf(clip, PTXFadeType::out), tiles.back(), roomOn(tiles.back()), "fade-out");
    return losses;
}

/// Makes clips fit the media that they play.
class LoopExpander {
public:
    LoopExpander(MediaByName media, const PTXSessionSpec& spec, RPPPreflightReport& report)
        : media_(std::move(media)),
          margin_(std::max<int64_t>(spec.sampleRate / 1000, 4)),
          sampleRate_(std::max<int64_t>(spec.sampleRate, 1)),
          timeline_(spec.tempoMap, spec.sampleRate, spec.tickOriginSample),
          report_(report) {}

    /// Appends the clip as it is, cut at the end of its medium, or as tiles.
    void expand(PTXClipSpec clip, const SharedText& trackName, std::vector<PTXClipSpec>& clips) {
        takeFadeIn(clip);
        const Medium* medium = findValue(media_, clip.sourceFile);
        if (!clip.loop && !(medium && medium->isVideo)) startLate(clip, trackName);
        holdGainUntilFirstPoint(clip);
        if (clip.loop && clip.loopSection && !(medium && medium->isVideo)) {
            return expandSection(std::move(clip), medium, trackName, clips);
        }
        if (medium && !medium->isVideo && medium->length > 0 && clip.sourceIn >= medium->length) {
            if (!clip.loop) return reportPastItsFile(clip, *medium, trackName);
            // A looped clip plays on in the repeat of its file that it starts in.
            clip.sourceIn %= medium->length;
        }
        const bool repeatsUnknown = clip.loop && (!medium || medium->isEstimated);
        if (medium && clip.sourceIn < medium->length) {
            // A video repeats as a file does, from its start: a looped section of one is placed once.
            const int64_t sourceEnd = saturatingAdd(clip.start, saturatingSubtract(medium->length, clip.sourceIn));
            if (clip.loop && !repeatsUnknown && !(medium->isVideo && clip.loopSection) &&
                repeatsPast(clip, sourceEnd, trackName)) {
                std::vector<PTXClipSpec> tiles = tilesOf(clip, {0, medium->exactLength, medium->length});
                takeRepeats(clip, tiles, trackName);
                const std::vector<std::string> losses =
                    fadeTiles(clip, medium->length, sampleRate_, tiles, nextFadeIn_);
                reportTiles(clip, tiles, trackName, losses);
                return appendAll(clips, std::move(tiles));
            }
            endWithSource(clip, sourceEnd);
        }
        if (repeatsUnknown) {
            entryOf(entryOf(unmeasured_, trackName), clip.name.value_or(clip.sourceFile))
                .push_back(clockTime(clip.start));
        }
        clips.push_back(std::move(clip));
    }

    /// One warning per track, naming each looped item of it that was placed once, with where each one starts.
    void reportUnmeasured() {
        for (const auto& [trackName, byName] : unmeasured_) {
            size_t count = 0;
            std::vector<std::string> items;
            for (const auto& [name, starts] : byName) {
                count += starts.size();
                items.push_back(fmt::format("'{}' @ {}", name, joined(starts, ", ")));
            }
            const bool one = count == 1;
            report_.addWarning(
                "Loop not expanded", {trackName, std::nullopt, std::nullopt},
                fmt::format("{} looped item{} placed once — {} file could not be measured, so where {} repeats is "
                            "unknown; past the end of the file the clip is silent. Glue {} in Reaper first: {}",
                            count, one ? "" : "s", one ? "its" : "their", one ? "it" : "each", one ? "it" : "them",
                            joined(items, "; ")));
        }
    }

    /// A crossfade into a looped clip whose first repeat ends before the clip that fades out does: the two tiles meet
    /// where the items do, and the crossfade lies on them, as long as that first repeat plays.
    void fitCrossfadesIntoShortRepeats(std::vector<PTXClipSpec>& clips, const SharedText& trackName) {
        for (size_t index = 1; index < clips.size(); ++index) {
            PTXClipSpec& earlier = clips[index - 1];
            const PTXClipSpec& later = clips[index];
            const auto crossfade = std::ranges::find_if(earlier.fades, [&](const PTXFadeSpec& fade) {
                return fade.type == PTXFadeType::crossfade && fade.start == later.start;
            });
            const int64_t room = saturatingSubtract(later.end, later.start) - 1;
            if (crossfade == earlier.fades.end() || !later.loop || later.end > earlier.end || room < 1) continue;
            earlier.end = later.start + room;
            if (crossfade->length <= room) continue;
            // The looped item starts with the first of the tiles that lead up to this one.
            size_t first = index - 1;
            while (first > 0 && clips[first - 1].loop && clips[first - 1].end == clips[first].start &&
                   clips[first - 1].sourceFile == earlier.sourceFile && clips[first - 1].name == earlier.name) {
                --first;
            }
            const RPPPreflightReport::Subject subject = subjectOf(clips[first], trackName);
            const auto told = std::ranges::find_if(shortened_, [&](const ShortenedCrossfade& loss) {
                return loss.track == subject.track && loss.clip == subject.clip && loss.start == clips[first].start;
            });
            std::vector<std::string> losses{
                fmt::format("the crossfade into '{}' is shortened from {:.3f}s to {:.3f}s, which is as long as it "
                            "plays before it repeats",
                            later.name.value_or(later.sourceFile),
                            seconds(told == shortened_.end() ? crossfade->length : told->length, sampleRate_),
                            seconds(room, sampleRate_))};
            // The loop's own warning says once how long the crossfade is in the end, beside what else it lost.
            if (told != shortened_.end()) {
                losses.insert(losses.end(), told->otherLosses.begin(), told->otherLosses.end());
                report_.entries[told->entry].message = lossesText(losses);
            } else {
                report_.addWarning("Loop expanded", subject, lossesText(losses));
            }
            crossfade->length = room;
        }
    }

private:
    /// Gives a clip the fade-in that the looped clip before it handed on, when it starts where that fade does.
    void takeFadeIn(PTXClipSpec& clip) {
        const std::optional<PTXFadeSpec> fade = std::exchange(nextFadeIn_, std::nullopt);
        if (!fade || fade->start != clip.start || fadeOf(clip, PTXFadeType::in)) return;
        int64_t room = clip.end - clip.start - 1;
        for (const PTXFadeSpec& other : clip.fades) room -= other.length + 1;
        if (room <= 0) return;
        PTXFadeSpec fadeIn = *fade;
        fadeIn.length = std::min(fadeIn.length, room);
        fadeIn.start.reset();
        clip.fades.push_back(fadeIn);
    }

    /// A clip that starts at or past the end of its file plays nothing but silence, which a session's clip cannot: it
    /// is left out, and the report says so.
    void reportPastItsFile(const PTXClipSpec& clip, const Medium& medium, const SharedText& trackName) {
        report_.addWarning(
            reportCategories::itemSkipped, subjectOf(clip, trackName),
            pastItsFileText(seconds(clip.sourceIn, sampleRate_), clip.sourceFile, seconds(medium.length, sampleRate_)));
    }

    /// A clip that starts before its file starts where the file's first sample plays, in ticks too.
    void startLate(PTXClipSpec& clip, const SharedText& trackName) {
        if (clip.sourceIn >= 0) return;
        const int64_t start = clip.start;
        const RPPPreflightReport::Subject subject = subjectOf(clip, trackName);
        const int64_t cut = startWithSource(clip);
        if (cut == 0) return;
        if (clip.tickPosition) {
            const int64_t ticks =
                saturatingSubtract(timeline_.samplesToTicks(clip.start), timeline_.samplesToTicks(start));
            clip.tickPosition = saturatingAdd(*clip.tickPosition, ticks);
        }
        report_.addInfo(reportCategories::startOffset, subject, startBeforeFileText(seconds(cut, sampleRate_)));
    }

    /// The value under `key` in a list kept in the order in which its keys first came.
    template <typename Key, typename Value>
    static Value& entryOf(std::vector<std::pair<Key, Value>>& list, const Key& key) {
        const auto found = std::ranges::find(list, key, &std::pair<Key, Value>::first);
        return found != list.end() ? found->second : list.emplace_back(key, Value{}).second;
    }

    /// A timeline position as hours, minutes, seconds and milliseconds.
    std::string clockTime(int64_t position) const {
        const int64_t milliseconds =
            std::max<int64_t>(0, saturatingTruncate(static_cast<double>(position) * 1000.0 / sampleRate_));
        const int64_t seconds = milliseconds / 1000;
        return fmt::format("{}.{:03}", hoursMinutesSeconds(seconds), milliseconds % 1000);
    }

    /// The item by its track, name and start, so that the report counts each looped item once.
    RPPPreflightReport::Subject subjectOf(const PTXClipSpec& clip, const SharedText& trackName) const {
        return {trackName, clip.name.value_or(clip.sourceFile), static_cast<double>(clip.start) / sampleRate_};
    }

    /// Whether a looped clip plays on past where its source ends, at `sourceEnd`: an overshoot of a sample is rounding.
    /// A repeat of up to a millisecond under a fade-out or crossfade that reaches past its start is left out, with the
    /// fade ending where the source does, as so short a repeat holds no fade; the report says so.
    bool repeatsPast(const PTXClipSpec& clip, int64_t sourceEnd, const SharedText& trackName) {
        const int64_t overshoot = saturatingSubtract(clip.end, sourceEnd);
        if (overshoot <= 1) return false;
        if (overshoot > margin_) return true;
        const bool isUnderFade = std::ranges::any_of(clip.fades, [&](const PTXFadeSpec& fade) {
            return fade.type != PTXFadeType::in && fade.length > overshoot;
        });
        if (!isUnderFade) return true;
        report_.addInfo("Loop expanded", subjectOf(clip, trackName),
                        fmt::format("The item repeats its source for its last {} samples, under the end of its fade — "
                                    "the clip and its fade end where the source does, and that repeat is left out.",
                                    overshoot));
        return false;
    }

    /// A clip that loops a section of its file repeats that section, from the section's start each time.
    void expandSection(PTXClipSpec clip, const Medium* medium, const SharedText& trackName,
                       std::vector<PTXClipSpec>& clips) {
        const ZelLoopSection section = *clip.loopSection;
        int64_t sectionEnd = saturatingAdd(section.start, section.length);
        if (medium) sectionEnd = std::min(sectionEnd, medium->length);
        if (sectionEnd <= section.start) return clips.push_back(std::move(clip));
        // An offset past the section's end plays on where the repeats have got to.
        if (clip.sourceIn < section.start || clip.sourceIn >= sectionEnd) {
            const int64_t into = saturatingSubtract(clip.sourceIn, section.start) % (sectionEnd - section.start);
            clip.sourceIn = section.start + (into < 0 ? into + sectionEnd - section.start : into);
        }
        const int64_t playsTo = saturatingAdd(clip.start, sectionEnd - clip.sourceIn);
        if (repeatsPast(clip, playsTo, trackName)) {
            // A section that the file cuts short repeats as far as the file goes.
            const bool isWhole = sectionEnd == saturatingAdd(section.start, section.length);
            const double length = isWhole ? section.exactLength.value_or(static_cast<double>(section.length))
                                          : static_cast<double>(sectionEnd - section.start);
            std::vector<PTXClipSpec> tiles =
                tilesOf(clip, {section.start, length, medium ? medium->length : playableEnd(section.start, length)});
            takeRepeats(clip, tiles, trackName);
            const std::vector<std::string> losses = fadeTiles(clip, sectionEnd, sampleRate_, tiles, nextFadeIn_);
            reportTiles(clip, tiles, trackName, losses);
            return appendAll(clips, std::move(tiles));
        }
        endWithSource(clip, playsTo);
        clips.push_back(std::move(clip));
    }

    /// Takes the tiles after the first from the allowance, which refuses a session that repeats beyond measure.
    void takeRepeats(const PTXClipSpec& clip, const std::vector<PTXClipSpec>& tiles, const SharedText& trackName) {
        repeats_.take(std::ssize(tiles) - 1,
                      fmt::format("The looped item '{}' on track '{}' at {}", clip.name.value_or(clip.sourceFile),
                                  trackName, clockTime(clip.start)),
                      "glue the item in Reaper");
    }

    /// What a looped clip repeats, in samples of the source.
    struct Loop {
        int64_t start = 0;
        double length = 0;        ///< With its fraction, which no repeat rounds on to the next.
        int64_t playableEnd = 0;  ///< As far as the source has samples.
    };

    static int64_t playableEnd(int64_t start, double length) {
        return saturatingAdd(start, saturatingRound(std::ceil(length)));
    }

    /// Tiles that play the loop, the first from the clip's offset and every other from the loop's start. Each repeat
    /// starts on the sample nearest to where REAPER starts it, a whole number of loops after the first, and a tile
    /// runs to the next one's start: tiles of a loop with a fraction of a sample are a sample longer now and then.
    std::vector<PTXClipSpec> tilesOf(const PTXClipSpec& clip, const Loop& loop) const {
        const Envelope* envelope = clip.gain ? std::get_if<Envelope>(&*clip.gain) : nullptr;
        const double phase = std::clamp(clip.loopPhase.value_or(0), -1.5, 1.5);
        const double firstRepeat = static_cast<double>(saturatingAdd(clip.start, loop.start - clip.sourceIn)) +
                                   (std::isnan(phase) ? 0 : phase);
        std::vector<PTXClipSpec> tiles;
        PTXClipSpec tile = clip;
        tile.fades.clear();
        for (double repeat = 1; tile.start < clip.end && tiles.size() < maxTiles; ++repeat) {
            const int64_t next =
                std::max(saturatingRound(firstRepeat + repeat * loop.length), saturatingAdd(tile.start, 1));
            tile.end = std::min(
                {clip.end, next, saturatingAdd(tile.start, saturatingSubtract(loop.playableEnd, tile.sourceIn))});
            if (envelope) {
                const int64_t elapsed = saturatingSubtract(tile.start, clip.start);
                tile.gain = envelopeOfTile(*envelope, saturatingAdd(clip.sourceIn, elapsed), tile);
            }
            if (clip.tickPosition) {
                const int64_t ticks =
                    saturatingSubtract(timeline_.samplesToTicks(tile.start), timeline_.samplesToTicks(clip.start));
                tile.tickPosition = saturatingAdd(*clip.tickPosition, ticks);
            }
            tiles.push_back(tile);
            tile.start = next;
            tile.sourceIn = loop.start;
        }
        return tiles;
    }

    void reportTiles(const PTXClipSpec& clip, const std::vector<PTXClipSpec>& tiles, const SharedText& trackName,
                     const std::vector<std::string>& losses) {
        constexpr const char* category = "Loop expanded";
        const RPPPreflightReport::Subject subject = subjectOf(clip, trackName);
        report_.addInfo(category, subject,
                        fmt::format("Reaper loop reproduced as {} tiled clips (audio + {}clip gain preserved).",
                                    tiles.size(), losses.empty() ? "fades + " : ""));
        if (!losses.empty()) {
            report_.addWarning(category, subject, lossesText(losses));
            // A crossfade that the last tile holds shortened may be shortened again to the repeat that it fades into.
            const PTXFadeSpec* crossfade = fadeOf(clip, PTXFadeType::crossfade);
            const PTXFadeSpec* kept = fadeOf(tiles.back(), PTXFadeType::crossfade);
            if (crossfade && kept && kept->length < crossfade->length) {
                shortened_.push_back({subject.track,
                                      subject.clip,
                                      clip.start,
                                      crossfade->length,
                                      report_.entries.size() - 1,
                                      {losses.begin() + 1, losses.end()}});
            }
        }
        if (tiles.size() == maxTiles && tiles.back().end < clip.end) {
            report_.addWarning(category, subject,
                               fmt::format("Loop cut after {} tiles — the last {} samples of the item are missing; "
                                           "glue the item in Reaper first.",
                                           maxTiles, saturatingSubtract(clip.end, tiles.back().end)));
        }
    }

    static std::string lossesText(const std::vector<std::string>& losses) {
        return fmt::format("Where the loop repeats, {} — glue the item in Reaper first.", joined(losses, "; "));
    }

    /// A looped item whose warning says that its crossfade into the next clip is shortened.
    struct ShortenedCrossfade {
        std::optional<SharedText> track;
        std::optional<std::string> clip;
        int64_t start = 0;
        int64_t length = 0;  ///< The crossfade's length in the item.
        size_t entry = 0;    ///< The warning's place in the report.
        std::vector<std::string> otherLosses;
    };

    MediaByName media_;
    int64_t margin_;  ///< A millisecond, within which a repeat under a fade is left out.
    int64_t sampleRate_;
    TempoTimeline timeline_;
    RPPPreflightReport& report_;
    RepeatAllowance repeats_;
    std::optional<PTXFadeSpec> nextFadeIn_;  ///< For the clip after a looped one whose crossfade no tile could hold.
    /// Where each looped item whose file could not be measured starts, by track and item name.
    using StartsByName = std::vector<std::pair<std::string, std::vector<std::string>>>;
    std::vector<std::pair<SharedText, StartsByName>> unmeasured_;
    std::vector<ShortenedCrossfade> shortened_;
};

}  // namespace

void probeMediaAndExpandLoops(PTXSessionSpec& spec, RPPPreflightReport& report) {
    LoopExpander expander(measureMedia(spec), spec, report);
    forEachClipList(spec, [&](const PTXTrackSpec& track, std::vector<PTXClipSpec>& clips) {
        std::vector<PTXClipSpec> expanded;
        expanded.reserve(clips.size());
        for (PTXClipSpec& clip : clips) expander.expand(std::move(clip), track.name, expanded);
        expander.fitCrossfadesIntoShortRepeats(expanded, track.name);
        clips = std::move(expanded);
    });
    expander.reportUnmeasured();
}

}  // namespace quorvel::RPPAudioPipeline
