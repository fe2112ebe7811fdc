/*
 * Renders a session spec as plain text, one fact or group of facts to a line. `specDump` creates a
 * single `Lines` and passes it by reference to the helpers for settings, buses, tracks and pool
 * files, so the order of the calls is the order of the text. The spec is only read. Lists inside a
 * line go through `listText`, which picks a `listElement` overload by element type.
 */
#include "ptx/write/spec_dump.hpp"

#include <fmt/core.h>

#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace quorvel::ptx::write {
namespace {

constexpr size_t shownPoolFiles = 5;
constexpr size_t shownNoteCharacters = 60;

class Lines {
public:
    template <typename... Args>
    void add(fmt::format_string<Args...> format, Args&&... args) {
        // The `format_string` parameter has already checked the format against the argument types,
        // so `vformat` can take it as it is. `make_format_args` wants lvalues, which the named
        // `args` are; temporaries from the caller live until `add` returns.
        lines_.push_back(fmt::vformat(format, fmt::make_format_args(args...)));
    }
    std::string text() const { return joined(lines_, "\n"); }

private:
    std::vector<std::string> lines_;
};

std::string listElement(int64_t number) { return std::to_string(number); }

std::string listElement(std::string_view text) {
    // The length is spelt out because the last character is a NUL, at which a view made from the
    // bare literal would stop. Both strings run in parallel: a line feed is at index 2 here and
    // `escapes[2]` is `n`, so it is written as `\n`.
    constexpr std::string_view special{"\"\\\n\r\t\0", 6};
    constexpr std::string_view escapes = "\"\\nrt0";
    std::string result = "\"";
    for (const char c : text) {
        if (const size_t which = special.find(c); which != std::string_view::npos) {
            result += {'\\', escapes[which]};
        } else if (static_cast<uint8_t>(c) < ' ' || c == '\x7F') {
            result += fmt::format("\\u{{{:02X}}}", static_cast<uint8_t>(c));
        } else {
            result += c;
        }
    }
    return result + '"';
}

template <typename T>
std::string listText(const std::vector<T>& list) {
    return '[' + joined(mapped(list, [](const T& element) { return listElement(element); }), ", ") + ']';
}

void addSettings(Lines& lines, const PTXSessionSpec& spec) {
    lines.add("[session]");
    lines.add("  sampleRate    = {}", spec.sampleRate);
    lines.add("  bitDepth      = {}", spec.bitDepth);
    lines.add("  frameRate     = {}", spec.frameRate);
    lines.add("  panDepth      = {}", realText(spec.panDepth));
    lines.add("  interleaved   = {}", spec.interleaved);
    lines.add("  sessionStart  = {}", spec.sessionStart);
    lines.add("  sessionLength = {}", spec.sessionLength);
    lines.add("  crFormat            = {}", spec.crFormat.value_or("nil"));
    lines.add("  removeCRSubPaths    = {}", spec.removeCRSubPaths);
    lines.add("  emitBusSubPaths     = {}", spec.emitBusSubPaths);
    lines.add("  showComments        = {}", spec.showComments);
    lines.add("  tempoMap.count      = {}", spec.tempoMap.size());
    lines.add("  meterMap.count      = {}", spec.meterMap.size());
    lines.add("  markers.count       = {}", spec.markers.size());
    lines.add("  poolFiles.count     = {}", spec.poolFiles.size());
}

void addBus(Lines& lines, size_t index, const PTXBusSpec& bus) {
    const auto [first, second] = bus.color;
    lines.add("  bus[{}] name=\"{}\" format={} color=({},{}) subPaths={}", index, bus.name, bus.format, first, second,
              bus.subPaths.size());
    for (size_t i = 0; i < bus.subPaths.size(); ++i) {
        const PTXSubPathSpec& path = bus.subPaths[i];
        lines.add("    subPath[{}] name=\"{}\" format={} channels={}", i, path.name, path.format,
                  listText(path.channels));
    }
}

void addTrack(Lines& lines, size_t index, const PTXTrackSpec& track) {
    lines.add("  track[{}] name=\"{}\" type={} format={}", index, track.name, track.type.rawText(), track.format);
    lines.add("    output={} input={}", track.commonExtras->output.value_or("nil"),
              track.commonExtras->input.value_or("nil"));
    lines.add("    active={} hidden={} solo={} soloSafe={}", track.active, track.hidden, track.solo, track.soloSafe);
    lines.add("    children={} clips.count={} playlists.count={}", listText(track.commonExtras->children.vector()),
              track.clips.size(), track.playlists.size());
    // Each send is shown as its key, an arrow and its bus. The arrow's UTF-8 bytes lie above 0x7F,
    // so `listElement` leaves them alone.
    lines.add("    sends={}",
              listText(mapped(track.sends, [](const auto& send) { return send.first + "→" + send.second.bus; })));
    lines.add("    hasVolumeAuto={} hasMuteAuto={} hasPanAuto={} hasSurroundPan={}", track.volume.has_value(),
              track.mute.has_value(), track.pan.has_value(), track.surroundPan.has_value());
    // A track without notes gets no entry for them, so a track adds six entries or seven.
    if (!track.commonExtras->notes.empty())
        lines.add("    notes=\"{}\"", leadingCharacters(track.commonExtras->notes, shownNoteCharacters));
}

void addPoolFile(Lines& lines, size_t index, const ZelPoolFile& file) {
    lines.add("  pool[{}] name=\"{}\" path={} channelsHint={} isVideo={}", index, file.displayName(), file.path,
              file.channelsHint ? std::to_string(*file.channelsHint) : "nil", file.isVideo());
}

}  // namespace

std::string specDump(const PTXSessionSpec& spec, std::string_view label) {
    Lines lines;
    lines.add("===== SPEC DUMP: {} =====", label);
    addSettings(lines, spec);
    lines.add("[buses] count={}", spec.buses.size());
    for (size_t i = 0; i < spec.buses.size(); ++i) addBus(lines, i, spec.buses[i]);
    lines.add("[tracks] count={}", spec.tracks.size());
    for (size_t i = 0; i < spec.tracks.size(); ++i) addTrack(lines, i, spec.tracks[i]);
    // The heading gives the limit even when there are fewer files: with 3 it says `count=3
    // (showing first 5)`, and the loop stops at 3, as `std::min` keeps it within the vector.
    lines.add("[poolFiles] count={} (showing first {})", spec.poolFiles.size(), shownPoolFiles);
    for (size_t i = 0; i < std::min(spec.poolFiles.size(), shownPoolFiles); ++i)
        addPoolFile(lines, i, spec.poolFiles[i]);
    lines.add("===== END SPEC DUMP =====");
    return lines.text();
}

}  // namespace quorvel::ptx::write
