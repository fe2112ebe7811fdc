#pragma once

#include <cstdint>

#include "model/zel_session.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

/// The program's own interchange file: one hub session as JSON.
namespace quorvel::ZelSerialization {

/// The version that a written file states; a file that states another is refused.
constexpr int64_t formatVersion = 1;

/// A file that is not a hub session of the version that this program reads.
class ZelError : public Error {
public:
    using Error::Error;
};

/// What a .zel file holds.
struct Document {
    ZelSession session;  ///< In the form in which it was written, flat or pooled; `isInFlatForm` tells which.
    std::optional<std::string> audioDir;
};

/// The most tracks that a reading is to keep, and the tracks that the file holds beyond them, which were read and let
/// go; when there are any, none is kept.
struct TrackLimit {
    size_t most = SIZE_MAX;
    size_t beyond = 0;
};

/// The text of a file, for a session of either form. Throws `ZelError` for a number that is not finite, unless it is a
/// gain.
std::string encode(const ZelSession& session, const std::optional<std::string>& audioDir = {});

/// Throws `JsonError`, or `ZelError` for a wrong envelope, a missing session or a known key whose value has another
/// type than it needs, naming the key and its path. Unknown keys are passed over; a number out of its member's range
/// is clamped, and a point that is too short is skipped.
Document decode(std::string_view text);

/// The same for a file's text given in pieces, which is never held whole, and with a limit on the tracks it keeps.
/// `releaseFreedMemory`, where given, is called as a list that the reading holds leaves a large block behind, to give
/// the block's pages back to the system.
Document decode(const JsonPieces& pieces, TrackLimit* limit = nullptr, void (*releaseFreedMemory)() = nullptr);

}  // namespace quorvel::ZelSerialization
