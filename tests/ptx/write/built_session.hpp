#pragma once

#include <gmock/gmock.h>

#include "ptx/read/import.hpp"
#include "ptx/write/session_builder.hpp"
#include "ptx/write/structure_check.hpp"
#include "support/log.hpp"

namespace quorvel::test {

inline PTXTrackSpec trackSpec(std::string name, ZelTrackKind kind = ZelTrackKind::audio, std::string format = "mono") {
    PTXTrackSpec track;
    track.name = std::move(name);
    track.type = std::move(kind);
    track.format = std::move(format);
    return track;
}

inline PTXSessionSpec sessionOf(std::vector<PTXTrackSpec> tracks) {
    PTXSessionSpec spec;
    spec.tracks = std::move(tracks);
    return spec;
}

/// A plain image, and what the builder logged while it made it.
struct Built {
    Bytes image;
    std::string log;

    /// What our own reader makes of the image.
    ZelSession readBack() const { return ptx::read::importPTXSession(ptx::read::PTXParser(image)); }
};

/// Builds a session quietly; the test fails when its structure is not sound.
inline Built buildChecked(PTXSessionSpec spec, const std::optional<std::string>& outputPath = {}) {
    const LogCapture log;
    Built built{ptx::write::PTXSessionBuilder::build(std::move(spec), {}, outputPath).image, log.text()};
    EXPECT_THAT(ownCheckerFaults(built.image), ::testing::IsEmpty());
    return built;
}

}  // namespace quorvel::test
