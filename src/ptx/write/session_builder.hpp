#pragma once

#include "model/session_spec.hpp"
#include "support/bytes.hpp"

namespace quorvel::ptx::write {

/// A session before it is scrambled.
struct BuiltSession {
    Bytes image;
    uint8_t seed = 0;  ///< The one in the image's header; never 0.
};

/// The bytes of the .ptx file for a plain image. Applied again, it gives the image back.
Bytes xorScramble(Bytes image, uint8_t seed);

/// The session that every build starts from.
BuiltSession embeddedEmptySession();

/// The same without the control room's sub-paths.
BuiltSession cleanEmptySession();

namespace PTXSessionBuilder {

/// Builds a session, logging its phases as it goes; throws an `Error` for a value that the format cannot hold. Move
/// the spec in when it is no longer needed.
///
/// `sessionDirectory` is the folder of the session, by default the parent of the current one. `outputPath` is where
/// the caller will write the file; the session records it.
BuiltSession build(PTXSessionSpec spec, const std::optional<std::string>& sessionDirectory = {},
                   const std::optional<std::string>& outputPath = {});

}  // namespace PTXSessionBuilder
}  // namespace quorvel::ptx::write
