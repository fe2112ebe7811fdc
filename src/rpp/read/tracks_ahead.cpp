#include "rpp/read/tracks_ahead.hpp"

#include <memory>

#include "support/parallel.hpp"

namespace quorvel::rpp::read {
namespace {

/// The text in about `count` pieces of whole lines. A line feed always ends a line, so each piece starts a line.
std::vector<std::string_view> piecesOf(std::string_view text, size_t count) {
    std::vector<std::string_view> pieces;
    const size_t least = text.size() / count + 1;
    while (!text.empty()) {
        const size_t feed = least < text.size() ? text.find('\n', least) : std::string_view::npos;
        const size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        pieces.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return pieces;
}

/// Whether only blanks and tabs stand between `at` and the start of the text or a line break in front of it: whether
/// a line that `LineCursor` hands out starts there. It says no to some lines that do, which are then not read ahead.
bool beginsLine(std::string_view text, size_t at) {
    while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\t')) --at;
    const std::string_view before = text.substr(0, at);
    if (before.empty()) return true;
    switch (before.back()) {
        case '\n':
        case '\r':
        case '\v':
        case '\f': return true;
        case '\x85': return before.ends_with("\u0085");
        case '\xA8':
        case '\xA9': return before.ends_with("\u2028") || before.ends_with("\u2029");
        default: return false;
    }
}

/// A line "<TRACK ...", wherever it stands: a chunk that may be a track of the project.
struct TrackOpening {
    std::string_view line;
    const char* behind = nullptr;  ///< Where the text goes on behind the line.
};

/// The lines of a piece of text, which starts a line, that open a TRACK chunk. Only the text "<TRACK" is looked for,
/// so that the other lines are read but once, by the readers of the tracks and of the project.
void findTrackOpenings(std::string_view piece, std::vector<TrackOpening>& found) {
    constexpr std::string_view mark = "<TRACK";
    for (size_t at = piece.find(mark); at != std::string_view::npos; at = piece.find(mark, at + 1)) {
        if (!beginsLine(piece, at)) continue;
        LineCursor lines(piece.substr(at));
        const auto line = lines.next();
        if (line && chunkName(*line) == "TRACK") found.push_back({*line, lines.position()});
    }
}

/// The TRACK chunks of a text, in order, found on several threads.
std::vector<TrackOpening> trackOpeningsOf(std::string_view text) {
    const std::vector<std::string_view> pieces = piecesOf(text, machineThreads());
    std::vector<std::vector<TrackOpening>> found(pieces.size());
    parallelFor(pieces.size(), [&](size_t index) { findTrackOpenings(pieces[index], found[index]); });
    size_t count = 0;
    for (const std::vector<TrackOpening>& each : found) count += each.size();
    std::vector<TrackOpening> all;
    all.reserve(count);
    for (const std::vector<TrackOpening>& each : found) all.insert(all.end(), each.begin(), each.end());
    return all;
}

}  // namespace

TracksReadAhead::TracksReadAhead(std::string_view text, const TextKeeper* keeper) {
    const std::vector<TrackOpening> openings = trackOpeningsOf(text);
    const char* const textEnd = text.data() + text.size();
    // A text of nested openings has many that are read in line, and those take no room for a track here. The tracks
    // are read on as many threads as the machine has, as they are mapped.
    std::vector<std::unique_ptr<Read>> reads(openings.size());
    parallelFor(
        openings.size(),
        [&](size_t index) {
            // A track closes before the next one opens; one that does not holds the next or is cut short, and is read
            // in line. So no line is read twice, however the chunks nest.
            const char* const begin = openings[index].behind;
            const char* const end = index + 1 < openings.size() ? openings[index + 1].line.data() : textEnd;
            LineCursor lines(std::string_view(begin, end), keeper);
            UnreadValues unread;
            lines.noteUnreadIn(unread);
            RPPTrack track = parseTrack(lines, openings[index].line);
            if (lines.hasClosedChunk())
                reads[index] =
                    std::make_unique<Read>(Read{std::move(track), std::move(unread), begin, lines.position()});
        },
        machineThreads());
    tracks_.reserve(openings.size());
    for (size_t index = 0; index < openings.size(); ++index) {
        if (reads[index]) tracks_.emplace(openings[index].line.data(), std::move(*reads[index]));
    }
}

std::optional<RPPTrack> TracksReadAhead::take(std::string_view openingLine, LineCursor& lines) {
    const auto found = tracks_.find(openingLine.data());
    if (found == tracks_.end() || found->second.begin != lines.position()) return std::nullopt;
    lines.skipChunkTo(found->second.end);
    if (lines.unread()) lines.unread()->add(found->second.unread);
    RPPTrack track = std::move(found->second.track);
    tracks_.erase(found);
    return track;
}

}  // namespace quorvel::rpp::read
