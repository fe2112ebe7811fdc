#include "rpp/read/tracks_ahead.hpp"

#include <thread>

#include "support/parallel.hpp"

namespace quorvel::rpp {
namespace {

constexpr std::string_view closingLine = ">";

/// A line that opens or closes a chunk, with where the text goes on behind it.
struct ChunkLine {
    std::string_view line;
    const char* behind = nullptr;
};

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

/// The lines of a text that open or close a chunk, read on several threads.
std::vector<ChunkLine> chunkLinesOf(std::string_view text) {
    const std::vector<std::string_view> pieces = piecesOf(text, std::max(1U, std::thread::hardware_concurrency()));
    std::vector<std::vector<ChunkLine>> found(pieces.size());
    parallelFor(pieces.size(), [&](size_t index) {
        LineCursor lines(pieces[index]);
        while (const auto line = lines.next()) {
            if (line->starts_with('<') || *line == closingLine) found[index].push_back({*line, lines.position()});
        }
    });
    std::vector<ChunkLine> all;
    for (const std::vector<ChunkLine>& each : found) all.insert(all.end(), each.begin(), each.end());
    return all;
}

/// A TRACK chunk: its opening line, and the text behind it through its closing line.
struct TrackChunk {
    std::string_view opening;
    std::string_view body;
};

/// The chunks that open with a TRACK line one level inside the outermost, nesting as `skipChunk` counts.
std::vector<TrackChunk> trackChunksOf(std::string_view text) {
    std::vector<TrackChunk> chunks;
    size_t depth = 0;
    std::optional<ChunkLine> opening;
    for (const ChunkLine& each : chunkLinesOf(text)) {
        if (each.line != closingLine) {
            if (depth == 1 && chunkName(each.line) == "TRACK") opening = each;
            ++depth;
            continue;
        }
        if (depth > 0) --depth;
        if (depth == 1 && opening) {
            chunks.push_back({opening->line, std::string_view(opening->behind, each.behind)});
            opening.reset();
        }
    }
    return chunks;
}

}  // namespace

TracksReadAhead::TracksReadAhead(std::string_view text) {
    const std::vector<TrackChunk> chunks = trackChunksOf(text);
    std::vector<std::optional<Read>> reads(chunks.size());
    parallelFor(chunks.size(), [&](size_t index) {
        const TrackChunk& chunk = chunks[index];
        LineCursor lines(chunk.body);
        RPPTrack track = parseTrack(lines, chunk.opening);
        // A reader that took the chunk's closing line for one of its own would, in the whole text, read on behind it.
        const char* const end = chunk.body.data() + chunk.body.size();
        if (lines.hasClosedChunk() && lines.position() == end)
            reads[index] = Read{std::move(track), chunk.body.data(), end};
    });
    tracks_.reserve(chunks.size());
    for (size_t index = 0; index < chunks.size(); ++index) {
        if (reads[index]) tracks_.emplace(chunks[index].opening.data(), std::move(*reads[index]));
    }
}

std::optional<RPPTrack> TracksReadAhead::take(std::string_view openingLine, LineCursor& lines) {
    const auto found = tracks_.find(openingLine.data());
    if (found == tracks_.end() || found->second.begin != lines.position()) return std::nullopt;
    lines.skipChunkTo(found->second.end);
    RPPTrack track = std::move(found->second.track);
    tracks_.erase(found);
    return track;
}

}  // namespace quorvel::rpp
