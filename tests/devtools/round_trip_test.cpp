/*
 * Builds sessions from the fixture table in memory and checks that reading them back gives what
 * their specs asked for. A shared loop builds each chosen fixture and hands its spec and session
 * to a check. One test imports the image with the project's own reader and gathers differences as
 * text, going from session-wide data to tracks, then to lanes, sends and clips. Expected values
 * are first brought to the form that a session stores, such as the point where crossfaded clips
 * meet. The other test writes the sessions out for separate programs and compares their findings
 * with the same reader. Both use one media folder, filled on first use.
 */
#include <fmt/ranges.h>
#include <gmock/gmock.h>

#include <set>

#include "devtools/fixture_table.hpp"
#include "devtools/test_media.hpp"
#include "model/channel_format.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "ptx/format/codes.hpp"
#include "ptx/read/import.hpp"
#include "ptx/write/session_builder.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/outside_readers.hpp"
#include "testing/read_alike.hpp"
#include "testing/wav_files.hpp"

// Every fixture that needs no structure files, written with its media beside it and read back by our own reader.

namespace quorvel::devtools {
namespace {

using Faults = std::vector<std::string>;

/// A session folder with every recording and the movie that the fixtures look for.
class MediaFolder {
public:
    MediaFolder() {
        const std::string audio = audioMediaFolder(sessionPath());
        for (size_t i = 0; i < testRecordings.size(); ++i) {
            // The channel count is the index plus one, except that index 5 gets one more: index 4
            // gives 5 channels and index 5 gives 7. The parentheses in the vector below matter, as
            // they make that many elements of value 1, where braces would make a list of two.
            const int64_t channels = i == 0 ? 1 : static_cast<int64_t>(i + 1) + (i == 5);
            test::writeWav(joinPath(audio, testRecordings[i].fileName),
                           {std::vector<int32_t>(static_cast<size_t>(channels), 1), 20 * 48000, 48000, 16});
        }
        // Whatever the names say, these two hold 60 * 48000 samples at a rate of 48000, which is
        // one minute.
        test::writeWav(joinPath(audio, "Stereo interleaved 2h.wav"), {{1, 2}, 60 * 48000, 48000, 16});
        test::writeWav(joinPath(audio, "Mono 2h.wav"), {{1}, 60 * 48000, 48000, 16});
        const std::string movie = joinPath(videoMediaFolder(sessionPath()), testMovieName);
        // ffmpeg does not create the folder of its output file, so it has to exist before the run.
        createDirectories(parentPath(movie));
        // Stays false when ffmpeg is not installed or its run fails. The tests go on in that case,
        // with the clips of the video tracks taken out. Both sides of the 32x18 picture are even,
        // which yuv420p needs.
        hasMovie_ = findExecutable("ffmpeg") &&
                    runProcess({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=32x18:rate=24", "-t",
                                "60", "-pix_fmt", "yuv420p", "file:" + movie})
                        .succeeded();
    }

    std::string sessionPath() const { return folder_ / "Session.ptx"; }
    bool hasMovie() const { return hasMovie_; }

private:
    TemporaryDirectory folder_;
    bool hasMovie_ = false;
};

// The folder is filled on the first call and then shared, so the recordings and the movie are made
// once for both tests. Callers get it const, as a change made for one fixture would reach the ones
// after it.
const MediaFolder& mediaFolder() {
    static const MediaFolder folder;
    return folder;
}

/// Collects what differs between what a fixture asked for and what was read back.
class Comparison {
public:
    // A difference is noted and the comparison goes on, so one run lists them together. The two
    // types may differ as long as == accepts them, which lets a plain value be compared with an
    // optional one.
    template <typename A, typename B>
    void same(const std::string& what, const A& asked, const B& read) {
        if (!(asked == read)) faults.push_back(fmt::format("{}: asked {}, read {}", what, shown(asked), shown(read)));
    }

    Faults faults;

private:
    template <typename T>
    static std::string shown(const T& value) {
        // Numbers and bools are printed as they are and strings in quotes. Other types, such as an
        // optional string, show only an ellipsis, so callers that want a readable fault turn their
        // values into text first.
        if constexpr (std::is_arithmetic_v<T>) {
            return fmt::format("{}", value);
        } else if constexpr (std::is_convertible_v<T, std::string_view>) {
            return fmt::format("\"{}\"", std::string_view(value));
        } else {
            return "…";
        }
    }
};

// Brings both kinds of lane to pairs of position and raw value, with `raw` giving the value of a
// point. A lane that is not set gives no pairs, just like an empty one.
template <typename Point, typename Raw>
std::vector<std::pair<int64_t, int64_t>> pointsOf(const Lane<Point>& lane, Raw raw) {
    std::vector<std::pair<int64_t, int64_t>> points;
    if (lane) {
        for (const Point& point : *lane) points.emplace_back(point.pos, raw(point));
    }
    return points;
}

std::vector<std::pair<int64_t, int64_t>> pointsOf(const SpecLane& lane) {
    return pointsOf(lane, [](const SpecPoint& point) { return point.raw; });
}

std::string describe(const std::vector<std::pair<int64_t, int64_t>>& points) {
    std::string text;
    for (const auto& [pos, raw] : points) text += fmt::format("({}, {})", pos, raw);
    return text;
}

/// A lane that the fixture set is read back point for point.
template <typename Point, typename Raw>
void compareLane(Comparison& comparison, const std::string& what, const SpecLane& asked, const Lane<Point>& read,
                 Raw raw) {
    // A lane that was not asked for may still turn up in the session, and that is no fault.
    if (!asked) return;
    comparison.same(what, describe(pointsOf(asked)), describe(pointsOf(read, raw)));
}

// The spec holds raw numbers while the reader gives volume in dB and mute as a bool, so what was
// read is turned back into raw form before comparing.
const auto gainTenths = [](const VolumePoint& point) { return rawGainTenths(point.dB); };
const auto muteRaw = [](const MutePoint& point) { return int64_t{point.muted}; };
const auto panRaw = [](const PanPoint& point) { return point.pan; };
const auto surroundRaw = [](const SurroundPoint& point) { return point.value; };

/// The lanes of a panner that a session keeps for a bus of `format`, and that our reader reads back. Only mono and
/// stereo sources are panned; wider ones feed their channels straight through.
std::set<std::string_view> keptPannerLanes(const std::string& trackFormat, const std::string& busFormat, bool isSend) {
    if (trackFormat != "mono" && trackFormat != "stereo") return {};
    std::set<std::string_view> lanes = {"frontPan", "divergenceFront", "centerPercent"};
    const bool wide = busFormat != "3.0";
    if (wide) {
        for (const auto* lane : {"rearPan", "frontRear", "divergenceRear", "divergenceFR"}) lanes.insert(lane);
    }
    if (contains(busFormat, ".1")) lanes.insert("lfe");
    if (!isSend) {
        if (channelCount(busFormat) >= 5) lanes.insert("sidePercent");
        if (ptx::format::findHeightFormat(busFormat)) lanes.insert("heightL");
        if (busFormat == "7.1.2") lanes.insert("size");
        if (trackFormat == "stereo" && wide) {
            for (const auto* lane : {"frontPanR", "rearPanR", "frontRearR", "divergenceFrontR", "divergenceRearR",
                                     "divergenceFRR", "centerPercentR"}) {
                lanes.insert(lane);
            }
            // The lanes for the right side follow those already chosen for the left, so this has
            // to come after the choices above.
            if (lanes.contains("sidePercent")) lanes.insert("sidePercentR");
            if (lanes.contains("heightL")) lanes.insert("heightR");
            if (lanes.contains("size")) lanes.insert("sizeR");
        }
    }
    return lanes;
}

void compareSurround(Comparison& comparison, const std::string& what, const std::optional<PTXSurroundPanSpec>& asked,
                     const ZelSurroundPan* read, const std::set<std::string_view>& kept) {
    // Wider sources have an empty set of kept lanes, so a panner asked for on one of them is
    // passed over. Otherwise a panner that was asked for and not read is a fault in itself.
    if (!asked || kept.empty()) return;
    if (!read) return comparison.faults.push_back(what + ": no panner read");
    forEachSurroundLane(
        [&](std::string_view lane, const SpecLane& spec, const auto& found) {
            // Lanes that the bus cannot keep are skipped even if the spec sets them.
            if (!kept.contains(lane)) return;
            // The type of the lane that was read decides the unit: lanes of volume points are in
            // dB and need converting, and the others already hold the raw value. The choice is
            // made at compile time, as each converter accepts only its own kind of point.
            if constexpr (std::is_same_v<std::decay_t<decltype(found)>, Lane<VolumePoint>>) {
                compareLane(comparison, what + "." + std::string(lane), spec, found, gainTenths);
            } else {
                compareLane(comparison, what + "." + std::string(lane), spec, found, surroundRaw);
            }
        },
        *asked, *read);
}

// No colour comes back both for an unset pair and for one that the palette does not resolve.
std::optional<RGB> colourOf(const std::optional<PalettePair>& pair) { return pair ? paletteRGB(*pair) : std::nullopt; }

/// The clips of a playlist on the first channel, where every channel holds the same.
std::vector<const ZelNestedClip*> firstChannelClips(const ZelTrack& track, const std::string& playlist) {
    std::vector<const ZelNestedClip*> clips;
    for (const ZelNestedClip& clip : track.clips) {
        if (clip.chanTargetLane.value_or(0) == 0 && clip.playlistName.value_or(track.name) == playlist) {
            clips.push_back(&clip);
        }
    }
    return clips;
}

/// The clips as a session holds them: two that a crossfade joins across their overlap meet in its middle, and the
/// crossfade goes with the earlier one.
std::vector<PTXClipSpec> asWritten(std::vector<PTXClipSpec> clips) {
    for (size_t i = 1; i < clips.size(); ++i) {
        PTXClipSpec& earlier = clips[i - 1];
        PTXClipSpec& later = clips[i];
        const int64_t overlap = earlier.end - later.start;
        // Clips that merely touch are left alone, and so is a later clip that ends inside the
        // earlier one or together with it.
        if (overlap <= 0 || later.end <= earlier.end) continue;
        const int64_t from = later.start;
        const auto joins = [&](const PTXFadeSpec& fade) {
            return fade.type == PTXFadeType::crossfade && fade.start == from;
        };
        // The later clip may be the one that lists the crossfade. It is moved to the earlier clip
        // before the search below, which looks only there.
        if (const auto listed = std::ranges::find_if(later.fades, joins); listed != later.fades.end()) {
            earlier.fades.push_back(*listed);
            later.fades.erase(listed);
        }
        // A crossfade that does not say where it starts joins the clip that lists it to the next.
        const auto joined = std::ranges::find_if(earlier.fades, [&](const PTXFadeSpec& fade) {
            return joins(fade) || (fade.type == PTXFadeType::crossfade && !fade.start);
        });
        // Without a crossfade the overlap stays as it was asked for, and compareClips allows for
        // it.
        if (joined == earlier.fades.end()) continue;
        joined->start = from;
        // A crossfade shorter than the overlap moves the edges by half its own length: with a
        // length of 100 over an overlap of 200 from 800, the clips meet at 850. An odd number is
        // rounded down.
        const int64_t moved = std::min(joined->length, overlap) / 2;
        earlier.end = from + moved;
        later.start += moved;
        // The source offset moves with the start, so that the same audio still plays at the same
        // time.
        later.sourceIn += moved;
    }
    return clips;
}

void compareClips(Comparison& comparison, const std::string& what, const std::vector<PTXClipSpec>& askedClips,
                  const std::vector<const ZelNestedClip*>& read) {
    const std::vector<PTXClipSpec> asked = asWritten(askedClips);
    // A wrong count is reported once, and the loop then compares only as many clips as both lists
    // have.
    comparison.same(what + " clip count", asked.size(), read.size());
    for (size_t i = 0; i < std::min(asked.size(), read.size()); ++i) {
        const PTXClipSpec& spec = asked[i];
        const ZelNestedClip& clip = *read[i];
        const std::string at = fmt::format("{} clip {}", what, i);
        comparison.same(at + " start", spec.start, clip.start);
        comparison.same(at + " source offset", spec.sourceIn, clip.sourceIn);
        // A later clip covers the end of an earlier one that it overlaps.
        const bool overlapped = i + 1 < asked.size() && asked[i + 1].start < spec.end;
        if (!overlapped) comparison.same(at + " end", spec.end, clip.end);
        comparison.same(at + " muted", spec.muted, clip.muted);
        // The name that was read may go on after the one asked for, so only its beginning has to
        // match. A clip read without a name is a fault.
        if (spec.name) comparison.same(at + " name", true, clip.name && clip.name->starts_with(*spec.name));
        // Only the presence of a colour is compared here, not its value.
        comparison.same(at + " colour", colourOf(spec.color).has_value(), clip.color.has_value());
        // The gain is either one number or an envelope. With an envelope, or with no gain at all,
        // the constant is expected to be 0, and a clip read without a gain counts as 0 too.
        const auto* constant = spec.gain ? std::get_if<double>(&*spec.gain) : nullptr;
        comparison.same(at + " gain", constant ? *constant : 0.0, clip.gainDB.value_or(0.0));
        // Levels are rounded to a tenth of a dB on both sides, so smaller differences pass.
        if (const auto* envelope = spec.gain ? std::get_if<std::vector<PTXClipGainPoint>>(&*spec.gain) : nullptr) {
            std::string asked, read;
            for (const PTXClipGainPoint& point : *envelope) {
                asked += fmt::format("({} {:.1f})", point.sourceSamplePos, point.db);
            }
            for (const VolumePoint& point : clip.gainBreakpoints.value_or(std::vector<VolumePoint>{})) {
                read += fmt::format("({} {:.1f})", point.pos, point.dB);
            }
            comparison.same(at + " gain points", asked, read);
        }
        std::vector<std::string> fades, readFades;
        for (const PTXFadeSpec& fade : spec.fades) {
            // A crossfade is stored with the equal-gain curve or else with the equal-power one.
            const bool equalPower = fade.type == PTXFadeType::crossfade && fade.curve == PTXFadeCurve::standard;
            // A session places a fade-in at the start of its clip, a fade-out at the end, and a crossfade where it
            // starts or, alone, so that it ends with the clip.
            const int64_t start = fade.type == PTXFadeType::in ? spec.start
                                  : fade.type == PTXFadeType::out
                                      ? spec.end
                                      : fade.start.value_or(std::max(spec.start, spec.end - fade.length));
            fades.push_back(fmt::format("{} @{} {} {}", rawText(fade.type), start, fade.length,
                                        rawText(equalPower ? PTXFadeCurve::equalPower : fade.curve)));
        }
        // The two lists are joined into text in the order they come, so the order of the fades
        // counts as well as their values.
        for (const ZelFade& fade : clip.fades) {
            if (fade.region && clip.name && *fade.region != *clip.name) continue;  // the fade of a neighbour
            const std::string direction = fade.direction == fadeDirection::in    ? "in"
                                          : fade.direction == fadeDirection::out ? "out"
                                                                                 : "crossfade";
            readFades.push_back(fmt::format("{} @{} {} {}", direction, fade.start, fade.duration,
                                            rawText(fade.curveSlope.value_or(ZelFadeCurve::standard))));
        }
        comparison.same(at + " fades", fmt::format("{}", fmt::join(fades, "; ")),
                        fmt::format("{}", fmt::join(readFades, "; ")));
    }
}

// Gives an empty string when the track has no output or when no bus has that name. keptPannerLanes
// still treats the empty format as a wide one, so a panner asked for on a mono or stereo source is
// not passed over.
std::string formatOf(const ZelSession& session, const std::optional<std::string>& bus) {
    for (const ZelBus& each : session.buses) {
        if (each.name == bus) return each.format;
    }
    return "";
}

void compareTrack(Comparison& comparison, const PTXTrackSpec& spec, const ZelTrack& track, const ZelSession& session) {
    const std::string name = spec.name.str();
    // A routing folder is marked by a flag beside the kind, so the flag is looked at first.
    comparison.same(name + " kind", spec.type.rawText(), track.isRoutingFolder ? "routing_folder" : track.kindText());
    comparison.same(name + " format", spec.format, track.format);
    // An output is compared only if the spec names one. The input below is always compared, with
    // an unset one taken as empty.
    if (spec.commonExtras->output)
        comparison.same(name + " output", *spec.commonExtras->output, track.commonExtras->output.value_or(""));
    comparison.same(name + " input", spec.commonExtras->input.value_or(""), track.commonExtras->input.value_or(""));
    comparison.same(name + " active", spec.active, track.active);
    comparison.same(name + " hidden", spec.hidden, track.hidden);
    comparison.same(name + " solo", spec.solo, track.solo);
    // The colours are compared here and only the result is passed on, so a fault says that they
    // differ without showing them.
    comparison.same(name + " colour", colourOf(spec.color) == track.extras->color, true);
    comparison.same(name + " notes", spec.commonExtras->notes, track.commonExtras->notes);
    comparison.same(name + " children", fmt::format("{}", fmt::join(spec.commonExtras->children, ", ")),
                    fmt::format("{}", fmt::join(track.commonExtras->children, ", ")));
    compareLane(comparison, name + " volume", spec.volume, track.extras->volume, gainTenths);
    compareLane(comparison, name + " mute", spec.mute, track.extras->mute, muteRaw);
    compareLane(comparison, name + " pan", spec.pan, track.extras->pan, panRaw);
    // Only the first panner that was read is compared, and the check for an empty list has to come
    // before front().
    compareSurround(comparison, name + " panner", spec.surroundPan,
                    track.extras->surroundPan.empty() ? nullptr : &track.extras->surroundPan.front(),
                    keptPannerLanes(spec.format, formatOf(session, spec.commonExtras->output.toOptional()), false));

    for (const auto& [letter, send] : spec.sends) {
        const auto slot = sendSlotIndex(letter);
        // The spec names a send by its letter and the reader by its slot, so the letter is turned
        // into a slot before the search.
        const auto found = std::find_if(track.extras->sends.begin(), track.extras->sends.end(),
                                        [&](const ZelSend& each) { return each.slot == slot; });
        const std::string what = name + " send " + letter;
        if (found == track.extras->sends.end()) {
            comparison.faults.push_back(what + ": not read");
            continue;
        }
        comparison.same(what + " bus", send.bus, found->bus);
        comparison.same(what + " active", send.active, found->active);
        comparison.same(what + " pre-fader", send.preFader, found->preFader);
        compareLane(comparison, what + " volume", send.volume, found->volume, gainTenths);
        compareLane(comparison, what + " mute", send.mute, found->mute, muteRaw);
        // Sends of wider tracks have no pan lane to compare, so one in the spec is passed over.
        if (spec.format == "mono" || spec.format == "stereo") {
            compareLane(comparison, what + " pan", send.pan, found->pan, panRaw);
        }
        compareSurround(comparison, what + " panner", send.surround, found->surround ? &*found->surround : nullptr,
                        keptPannerLanes(spec.format, formatOf(session, send.bus), true));
    }

    // Video clips are kept in one list for the whole session and not on their track, so they are
    // picked out by track and playlist name. The return below keeps the audio comparison away from
    // these tracks.
    if (spec.type == ZelTrackKind::video) {
        std::vector<const ZelVideoClip*> clips;
        for (const ZelVideoClip& clip : session.videoClips) {
            if (clip.trackName == name && clip.playlistName.value_or(name) == name) clips.push_back(&clip);
        }
        comparison.same(name + " video clip count", spec.clips.size(), clips.size());
        for (size_t i = 0; i < std::min(spec.clips.size(), clips.size()); ++i) {
            const std::string at = fmt::format("{} video clip {}", name, i);
            comparison.same(at + " start", spec.clips[i].start, clips[i]->timelineStartSamples);
            comparison.same(at + " length", spec.clips[i].end - spec.clips[i].start, clips[i]->durationSamples);
            comparison.same(at + " source offset", spec.clips[i].sourceIn, clips[i]->sourceInSamples);
        }
        return;
    }
    // The main playlist has the name of the track, and the others are looked up by their own
    // names.
    compareClips(comparison, name, spec.clips, firstChannelClips(track, name));
    for (const PTXPlaylistSpec& playlist : spec.playlists) {
        compareClips(comparison, name + " playlist " + playlist.name, playlist.clips,
                     firstChannelClips(track, playlist.name));
    }
}

// Walks what the spec asks for, so buses and tracks that the session has beyond that are not
// faults. Markers and the tempo and meter maps have to match in number as well.
Faults compare(const PTXSessionSpec& spec, const ZelSession& session) {
    Comparison comparison;
    comparison.same("sample rate", spec.sampleRate, session.sampleRate);
    comparison.same("marker count", spec.markers.size(), session.markers.size());
    for (size_t i = 0; i < std::min(spec.markers.size(), session.markers.size()); ++i) {
        const ZelMarker& asked = spec.markers[i];
        const ZelMarker& read = session.markers[i];
        comparison.same(asked.name + " marker", asked.name, read.name);
        comparison.same(asked.name + " position", asked.position, read.position);
        comparison.same(asked.name + " colour", asked.color == read.color, true);
    }
    const auto readBus = [&](const std::string& name) -> const ZelBus* {
        const auto found = std::find_if(session.buses.begin(), session.buses.end(),
                                        [&](const ZelBus& bus) { return bus.name == name; });
        return found == session.buses.end() ? nullptr : &*found;
    };
    for (const PTXBusSpec& bus : spec.buses) {
        const ZelBus* read = readBus(bus.name);
        if (!read) {
            comparison.faults.push_back(bus.name + ": bus not read");
            continue;
        }
        comparison.same(bus.name + " format", bus.format, read->format);
        for (const PTXSubPathSpec& subPath : bus.subPaths) {
            // A sub-path is read back as a bus of its own, found by name. If it is absent its
            // format counts as empty, which shows up as a fault.
            const ZelBus* sub = readBus(subPath.name);
            comparison.same(bus.name + " sub-path " + subPath.name, subPath.format, sub ? sub->format : "");
        }
    }
    for (const PTXSubPathSpec& subPath : spec.crSubPaths) {
        const ZelBus* sub = readBus(subPath.name);
        comparison.same("control-room sub-path " + subPath.name, subPath.format, sub ? sub->format : "");
    }
    // The whole map becomes one text, so a point that is absent, extra or out of order shows up in
    // a single fault. Tempos are compared to three decimals.
    const auto tempos = [](const std::vector<ZelTempoPoint>& map) {
        std::string text;
        for (const ZelTempoPoint& point : map) text += fmt::format("({} {:.3f})", point.tick, point.bpm);
        return text;
    };
    const auto meters = [](const std::vector<ZelMeterPoint>& map) {
        std::string text;
        for (const ZelMeterPoint& point : map) {
            text += fmt::format("({} {} {}/{})", point.tick, point.bar, point.num, point.denom);
        }
        return text;
    };
    comparison.same("tempo map", tempos(spec.tempoMap), tempos(session.tempoMap));
    comparison.same("meter map", meters(spec.meterMap), meters(session.meterMap));
    for (const PTXTrackSpec& track : spec.tracks) {
        // Tracks are matched by name, and the first match is used, so two tracks of the same name
        // would both be compared with the same one.
        const auto read = std::find_if(session.tracks.begin(), session.tracks.end(),
                                       [&](const ZelTrack& each) { return each.name == track.name; });
        if (read == session.tracks.end()) {
            comparison.faults.push_back(track.name + ": not read");
            continue;
        }
        compareTrack(comparison, track, *read, session);
    }
    return comparison.faults;
}

/// Calls `check` with each fixture that needs no structure files, its spec and the session built from it.
template <typename Check>
void forEachFixtureSession(Check check) {
    // The media have to be in place before a fixture is built, because the fixtures look for them
    // beside the session path.
    const MediaFolder& media = mediaFolder();
    for (const Fixture& fixture : fixtureTable()) {
        if (fixture.name.starts_with("tarn17")) continue;
        SCOPED_TRACE(fixture.name);
        const LogCapture log;
        PTXSessionSpec spec = fixture.build(media.sessionPath());
        // Without the movie the video clips have nothing to refer to. They are cleared in the spec
        // before the session is built, so that both sides of the comparison agree that there are
        // none.
        if (!media.hasMovie()) {
            for (PTXTrackSpec& track : spec.tracks) {
                if (track.type == ZelTrackKind::video) track.clips.clear();
            }
        }
        auto built = ptx::write::PTXSessionBuilder::build(spec, parentPath(media.sessionPath()), media.sessionPath());
        check(fixture, spec, built);
    }
}

TEST(FixtureSessions, ReadBackAsTheyWereAskedFor) {
    forEachFixtureSession([](const Fixture&, const PTXSessionSpec& spec, const ptx::write::BuiltSession& built) {
        // The parser takes the built image straight from memory, so this test writes no session
        // file.
        const ZelSession session = ptx::read::importPTXSession(ptx::read::PTXParser(built.image));
        EXPECT_THAT(compare(spec, session), testing::IsEmpty());
    });
}

// A reader of the sessions that Pro Tools saved, written apart from ours, finds the same clips and automation as ours.
TEST(FixtureSessions, AreSoundToAReaderWrittenApart) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    constexpr size_t largestToRead = 4 << 20;  // beyond that the outside reader takes too long
    const TemporaryDirectory folder;
    std::vector<std::string> sessions;
    size_t points = 0;
    forEachFixtureSession([&](const Fixture& fixture, const PTXSessionSpec&, const ptx::write::BuiltSession& built) {
        const std::string path = folder / (std::string(fixture.name) + ".ptx");
        // The outside programs read a file, which holds the image scrambled with its seed. The
        // parser used below takes the image as it was built.
        writeFileAtomically(path, ptx::write::xorScramble(built.image, built.seed));
        sessions.push_back(path);
        // 4 << 20 is 4194304 bytes. A larger session is already in the list, so it misses only the
        // comparison below and still goes through the inspection at the end. The return leaves
        // just this one call.
        if (built.image.size() > largestToRead) return;
        const Json facts = test::outsideFacts(path);
        const ZelSession read = ptx::read::importPTXSession(ptx::read::PTXParser(built.image));
        EXPECT_EQ(test::outsideClips(facts), test::ourClips(read, facts));
        const auto automation = test::outsideAutomation(facts);
        EXPECT_EQ(automation, test::ourAutomation(read, facts));
        points += automation.size();
    });
    // These floors keep the test from passing with little or nothing compared, for example if the
    // table were empty or no automation were read.
    EXPECT_GT(sessions.size(), 140u);
    EXPECT_GT(points, 100u);
    // The inspection takes the files together in one call, after the loop, while the temporary
    // folder still exists.
    EXPECT_THAT(test::ptxInspectFaults(sessions), testing::IsEmpty());
}

}  // namespace
}  // namespace quorvel::devtools
