#pragma once

#include <gmock/gmock.h>

#include "model/flat_session.hpp"
#include "rpp/write/composer.hpp"
#include "support/collections.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::write {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

inline ZelTrack makeTrack(std::string name, const char* type = ptTrackType::audio, const char* format = "mono") {
    ZelTrack track{.fromOrderedTracks = true, .typeRaw = type, .formatRaw = format};
    track.name = std::move(name);
    return track;
}

/// A clip of one second, which starts at a whole second.
inline ZelNestedClip makeClip(std::string file, int64_t second = 0, std::optional<int64_t> lane = {},
                              std::optional<int64_t> channel = {}) {
    return {.name = file,
            .sourceFile = file,
            .start = second * 48000,
            .end = (second + 1) * 48000,
            .chanTargetLane = lane,
            .chanSourceStart = channel};
}

/// A project and the log of its making.
struct Written {
    explicit Written(const RppComposer& composer) {
        const LogCapture capture;
        RppComposer::Written written = composer.compose();
        const std::string& raw = written.text;
        copyFailures = std::move(written.copyFailures);
        log = capture.text();
        for (const std::string_view line : splitSkippingEmpty(raw, '\n')) {
            const size_t guid = line.find('{');
            text.append(trimmed(line.substr(0, guid))).append("\n");
        }
    }
    explicit Written(const ZelFlatSession& session, const ConversionOptions& options = {})
        : Written(RppComposer(session, options)) {}
    /// A session made here, whose tracks are in the flat form as `makeTrack` makes them.
    explicit Written(const ZelSession& session, const ConversionOptions& options = {})
        : Written(ZelFlatSession{session}, options) {}

    /// The lines with one of these keys.
    std::vector<std::string> lines(std::initializer_list<std::string_view> keys) const {
        std::vector<std::string> found;
        for (const std::string_view line : split(text, '\n')) {
            if (isOneOf(line.substr(0, line.find(' ')), keys)) found.emplace_back(line);
        }
        return found;
    }

    std::string text;  ///< Without indentation, and with each line cut at a GUID.
    std::string log;
    std::vector<std::string> copyFailures;
};

}  // namespace quorvel::rpp::write
