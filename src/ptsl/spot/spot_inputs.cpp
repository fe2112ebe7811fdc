/*
 * Turns the tracks of a spot into a thin session spec by way of REAPER project text. Each input
 * track is written as a chunk holding only the requested items, the chunks are wrapped in a small
 * project, and that text goes through the same parser and mapper types that handle project files.
 * The resulting spec is then stripped of routing, sends and musical positions, and its automation
 * is cut to the clips. The item checks at the end work directly on single item chunks and tell
 * video and MIDI from audio.
 */
#include "ptsl/spot/spot_inputs.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "model/bridge.hpp"
#include "rpp/map/session.hpp"
#include "rpp/read/project.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel::ptsl::spot::RPPToSpotSpec {
namespace {

constexpr std::string_view blanks = " \t";

/// The lines of a chunk, without the carriage returns of one copied on Windows.
std::vector<std::string> chunkLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::string_view line : split(text, '\n')) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
    }
    return lines;
}

// Blank lines get no padding, and the result ends with a newline even when the text does not, so
// that chunks can be appended one after another.
std::string indent(std::string_view text, size_t width) {
    std::string result;
    const std::string prefix(width, ' ');
    const auto lines = split(text, '\n');
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) result += '\n';
        if (!lines[i].empty()) result.append(prefix).append(lines[i]);
    }
    if (!text.ends_with('\n')) result += '\n';
    return result;
}

/// The lines without the track's own items and without its folder state.
std::vector<std::string> removeItemChunks(const std::vector<std::string>& lines) {
    // Depth counts open chunks, so an item ends only at the ">" that brings the depth back to
    // where it began. In a track at depth 1, "<ITEM" stores 1 and raises the depth to 2, a nested
    // "<SOURCE" makes it 3, its ">" gives 2, and the next ">" gives 1 and ends the item. That
    // closing line is dropped too.
    std::vector<std::string> kept;
    bool keep = true;
    int64_t depth = 0;
    int64_t itemDepth = 0;
    for (const std::string& line : lines) {
        const std::string_view t = trimmed(line, blanks);
        if (keep) {
            if (t.starts_with("<ITEM")) {
                itemDepth = depth++;
                keep = false;
            } else if (!t.starts_with("ISBUS")) {
                if (t.starts_with('<')) ++depth;
                if (t == ">") --depth;
                kept.push_back(line);
            }
        } else if (t.starts_with('<')) {
            ++depth;
        } else if (t == ">" && --depth == itemDepth) {
            itemDepth = 0;
            keep = true;
        }
    }
    return kept;
}

// Rewrites the first NAME line with its indentation kept, or inserts one right after "<TRACK" when
// there is none. Lines with neither stay as they are.
void setName(std::vector<std::string>& lines, std::string_view name) {
    const auto startsWith = [](std::string_view prefix) {
        return [prefix](const std::string& line) { return trimmed(line, blanks).starts_with(prefix); };
    };
    if (const auto line = std::ranges::find_if(lines, startsWith("NAME ")); line != lines.end()) {
        const size_t indentation = line->find_first_not_of(blanks);
        *line = line->substr(0, indentation) + "NAME " + quoted(name);
    } else if (const auto track = std::ranges::find_if(lines, startsWith("<TRACK")); track != lines.end()) {
        lines.insert(track + 1, "    NAME " + quoted(name));
    }
}

std::string bareTrackText(const SpotTrackInput& input, const std::string& items) {
    return fmt::format("  <TRACK\n    NAME {}\n    NCHAN {}\n{}  >\n", quoted(input.targetName), input.nchanHint,
                       items);
}

std::string trackText(const SpotTrackInput& input) {
    std::string items;
    for (const std::string& item : input.itemChunks) items += indent(item, 4);
    // Without a usable track chunk, the track is built from its name, channel count and items
    // alone.
    if (!input.trackChunk || !contains(*input.trackChunk, "<TRACK")) return bareTrackText(input, items);

    std::vector<std::string> lines = removeItemChunks(chunkLines(*input.trackChunk));
    setName(lines, input.targetName);
    const auto close = std::ranges::find_if(lines.rbegin(), lines.rend(),
                                            [](const std::string& line) { return trimmed(line, blanks) == ">"; });
    // A chunk that never closes would swallow the tracks after it.
    if (close == lines.rend()) return bareTrackText(input, items);
    // The base of a reverse iterator lies one past its element, so stepping back lands on the last
    // ">" itself. It is removed with whatever follows, so that the items go inside the track
    // before a new ">" closes it.
    lines.erase(std::prev(close.base()), lines.end());
    return indent(joined(lines, "\n"), 2) + "\n" + items + "  >\n";
}

using Ranges = std::vector<std::pair<int64_t, int64_t>>;

void restrictSurroundPan(PTXSurroundPanSpec& panner, const Ranges& ranges) {
    forEachSurroundLane([&](std::string_view, SpecLane& lane) { lane = restrictLane(lane, ranges, false); }, panner);
}

void keepToSampleTimeline(std::vector<PTXClipSpec>& clips) {
    for (PTXClipSpec& clip : clips) clip.tickPosition.reset();
}

}  // namespace

// Picks a quote character that the name does not contain: say "hi" goes into single quotes. A name
// with both double and single quotes goes into backticks, and its own backticks become single
// quotes so that they cannot end it early.
std::string quoted(std::string_view name) {
    std::string text = onOneLine(name);
    const char quote = !contains(text, "\"") ? '"' : !contains(text, "'") ? '\'' : '`';
    if (quote == '`') std::ranges::replace(text, '`', '\'');
    return quote + text + quote;
}

std::string projectText(const std::vector<SpotTrackInput>& inputs, int64_t sampleRate) {
    std::string text = fmt::format("<REAPER_PROJECT 0.1 \"7.0\" 0\n  SAMPLERATE {} 0 0\n", sampleRate);
    for (const SpotTrackInput& input : inputs) text += trackText(input);
    return text + ">\n";
}

PTXSessionSpec makeThinSpec(const std::vector<SpotTrackInput>& inputs, int64_t sampleRate, RPPPreflightReport& report,
                            const std::optional<std::string>& projectDir) {
    const rpp::read::RPPProject project = rpp::read::parse(projectText(inputs, sampleRate));
    PTXSessionSpec spec =
        makePTXSessionSpec(rpp::map::makeSession(project, projectDir, TrackDataOptions(), report, sampleRate));
    prepareForSpot(spec);
    return spec;
}

void prepareForSpot(PTXSessionSpec& spec) {
    // Gathered before the outputs are cleared below, because the buses to keep are those that
    // tracks with a surround panner output to. With no such track, every bus goes.
    std::vector<std::string> pannedOutputs;
    for (const PTXTrackSpec& track : spec.tracks) {
        if (track.surroundPan && track.commonExtras->output) pannedOutputs.push_back(*track.commonExtras->output);
    }
    std::erase_if(spec.buses, [&](const PTXBusSpec& bus) { return !std::ranges::count(pannedOutputs, bus.name); });
    spec.crFormat.reset();
    spec.crSubPaths.clear();
    spec.emitBusSubPaths = false;
    std::erase_if(spec.tracks, [](const PTXTrackSpec& track) { return track.type == ZelTrackKind::routingFolder; });

    for (PTXTrackSpec& track : spec.tracks) {
        if (track.commonExtras.isMade()) {
            // Only a track with a surround panner keeps its output, which matches the buses kept
            // above.
            if (!track.surroundPan) track.commonExtras.edit().output.reset();
            track.commonExtras.edit().extraOutputs.clear();
            track.commonExtras.edit().input.reset();
            track.commonExtras.edit().children.clear();
        }
        track.sends.clear();
        if (track.type != ZelTrackKind::video) track.type = ZelTrackKind::audio;
        // An import into a running session places clips by samples; musical positions would move them.
        track.isTickBased = false;
        keepToSampleTimeline(track.clips);
        for (PTXPlaylistSpec& playlist : track.playlists) keepToSampleTimeline(playlist.clips);

        // Automation is kept only around the track's own clips; clips that lie only on its
        // playlists add no range.
        Ranges ranges;
        for (const PTXClipSpec& clip : track.clips) ranges.emplace_back(clip.start, clip.end);
        track.volume = restrictLane(track.volume, ranges, false);
        track.pan = restrictLane(track.pan, ranges, false);
        track.panR = restrictLane(track.panR, ranges, false);
        // Mute is read as steps, since values between on and off mean nothing; the other lanes are
        // read as linear.
        track.mute = restrictLane(track.mute, ranges, true);
        if (track.surroundPan) restrictSurroundPan(*track.surroundPan, ranges);
    }
}

// An absent lane stays absent. The reading chosen here must match the one given to `laneValue` for
// the same lane, or the two disagree between points.
SpecLane restrictLane(const SpecLane& lane, const Ranges& ranges, bool stepped) {
    if (!lane) return lane;
    const LaneReading reading = stepped ? LaneReading::stepOn : LaneReading::linear;
    return pointsWithinRanges(*lane, std::span(ranges), &SpecPoint::raw, reading, reading);
}

int64_t laneValue(const std::vector<SpecPoint>& lane, int64_t x, bool stepped) {
    return laneValueAt<SpecPoint, int64_t>(lane, x, &SpecPoint::pos, &SpecPoint::raw,
                                           stepped ? LaneReading::stepOn : LaneReading::linear);
}

}  // namespace quorvel::ptsl::spot::RPPToSpotSpec

namespace quorvel::ptsl::spot::SpotMode {

bool isVideoItem(std::string_view itemChunk) {
    static constexpr std::string_view videoExtensions[] = {"mov", "mp4", "avi", "mkv", "m4v", "mxf", "webm"};
    for (const std::string_view line : splitSkippingEmpty(itemChunk, '\n')) {
        // The chunk comes here with any carriage returns still on it, so they are trimmed along
        // with the blanks.
        const std::string_view t = trimmed(line, " \t\r");
        if (!t.starts_with("FILE ")) continue;
        // For FILE "Take.MOV" the quotes are trimmed off and the extension is compared in lower
        // case, so it matches "mov".
        const std::string extension = lowercaseExtension(trimmed(t.substr(5), "\" "));
        if (std::ranges::count(videoExtensions, extension)) return true;
    }
    return false;
}

// Wraps the item in a minimal project and lets the project parser decide, rather than searching
// the text. A chunk that yields no track or no item counts as not MIDI.
bool isMIDIItem(std::string_view itemChunk) {
    const rpp::read::RPPProject project =
        rpp::read::parse(fmt::format("<REAPER_PROJECT\n<TRACK\n{}\n>\n>\n", itemChunk));
    return !project.tracks.empty() && !project.tracks.front().items.empty() &&
           project.tracks.front().items.front().isMIDI;
}

std::string skippedItemsWarning(int64_t count, std::string_view kind) {
    return fmt::format("{} {} clip(s) skipped — audio only for now.", count, kind);
}

}  // namespace quorvel::ptsl::spot::SpotMode
