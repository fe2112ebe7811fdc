#pragma once

#include <unordered_map>

#include "rpp/read/track.hpp"

namespace quorvel::rpp::read {

/// Below this size a project is read on one thread: starting more costs more than they save.
constexpr size_t leastTextForThreads = size_t{1} << 20;

/// The tracks of a project, read side by side before the rest of it. Most of a large project is its tracks, and each
/// TRACK chunk reads alike wherever it stands, so they are found first and read on as many threads as there are cores.
class TracksReadAhead {
public:
    /// Reads each chunk that a line "<TRACK ..." of `text` opens and that closes before the next such line.
    explicit TracksReadAhead(std::string_view text, const TextKeeper* keeper = nullptr);

    /// The track that `openingLine` opens, where it was read ahead and its reading ended with the chunk's closing
    /// line; `lines`, which has just handed out that line, then goes on behind the chunk. Otherwise nothing, and
    /// `lines` is as it was.
    std::optional<RPPTrack> take(std::string_view openingLine, LineCursor& lines);

private:
    struct Read {
        RPPTrack track;
        UnreadValues unread;
        const char* begin = nullptr;  ///< Behind its opening line.
        const char* end = nullptr;    ///< Behind the closing line of its chunk.
    };

    std::unordered_map<const char*, Read> tracks_;  ///< By where their opening line starts.
};

}  // namespace quorvel::rpp::read
