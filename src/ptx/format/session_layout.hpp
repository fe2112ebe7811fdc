#pragma once

#include "support/bytes.hpp"

// Where the facts of a session as a whole lie. Offsets count from a block's payload unless a comment says otherwise.

namespace quorvel::ptx::format {

/// `ContentType::sessionFormat`.
namespace sessionFormat {
constexpr Field<uint8_t> bitDepth{1};  ///< 24 for floating point too.
constexpr Field<uint32_t> sampleRate{2};
constexpr Field<uint32_t> textCount{12};  ///< That many texts follow; the fields below count from behind them.
constexpr Field<uint8_t> panDepth{6};
constexpr Field<uint8_t> isFloat{7};
constexpr Field<uint8_t> interleaved{8};
constexpr Field<uint8_t> trueBitDepth{9};
}  // namespace sessionFormat

/// `ContentType::bounceSettings`: the format of a bounce, which is the session's own.
namespace bounceFormat {
constexpr Field<uint16_t> bitDepth{4};  ///< 32 for floating point.
constexpr Field<uint32_t> sampleRate{6};
}  // namespace bounceFormat

/// `ContentType::timecodeSettings`. The frame rate, the start and the length stand twice.
namespace timecodeSettings {
constexpr Field<uint8_t> frameRate{0};
constexpr Field<uint32_t> startFrames{9};
constexpr size_t lengthText = 29;  ///< "HH:MM:SS:FF"
constexpr size_t lengthTextSize = 11;
constexpr Field<uint8_t> frameSeparator{8};  ///< In a length text: ';' at a drop-frame rate.
constexpr Field<uint8_t> frameRateCopy{40};
constexpr Field<uint32_t> startFramesCopy{44};
constexpr size_t lengthTextCopy = 56;
}  // namespace timecodeSettings

/// `ContentType::frameRateRational`: the picture size of video and its frame rate as a fraction, which stands twice.
namespace frameRateRational {
constexpr Field<uint32_t> width{33};
constexpr Field<uint32_t> height{37};
constexpr size_t rate = 41;  ///< A u32 numerator, then a u32 denominator.
constexpr size_t rateCopy = 51;
}  // namespace frameRateRational

/// `ContentType::mainTimeScale`: 0 bars and beats, 1 minutes and seconds, 2 timecode, 3 feet and frames, 4 samples.
constexpr Field<uint8_t> mainTimeScaleCode{1};

/// `ContentType::editTools`: a count that a session raises when it gets its first fades, up to 3. It is the u32 behind
/// the u32 4 at offset 9; the sessions that Pro Tools saved hold 1 to 4 there.
constexpr Field<uint32_t> fadeCounter{13};

/// `ContentType::editTools`: the scale of the counters, a code of `mainTimeScaleCode`.
constexpr Field<uint8_t> counterScale{21};

/// `ContentType::timeValues`: the scale in which the pre- and post-roll are shown, a code of `mainTimeScaleCode`.
constexpr Field<uint8_t> rollScale{6};

/// `ContentType::rulerView`: whether the rulers of bars and beats, minutes and seconds, and timecode are shown, a byte
/// each.
constexpr size_t timeRulersShown = 4;

/// `ContentType::trackRow`: the row of a track in the Edit window.
namespace trackRow {
constexpr Field<uint16_t> number{0};
constexpr Field<uint8_t> isShown{2};
}  // namespace trackRow

/// `ContentType::trackRows`: behind the rows and their count, the table closes with this many bytes.
constexpr size_t trackRowsClosingLength = 8;

/// What `ContentType::tempoMap` and `ContentType::meterMap` share. The entries follow the count.
constexpr Field<uint32_t> mapEntryCount{11};

/// One entry of a tempo map.
namespace tempoEntry {
constexpr Field<int64_t> sample{26};  ///< That of the first entry is where tick 0 lies.
constexpr Field<int64_t> tick{34};    ///< Stored with `tickOrigin`.
constexpr Field<double> bpm{44};
constexpr size_t length = 61;
}  // namespace tempoEntry

/// Behind the entries of a tempo map: the sample rate at which their sample positions count, the session's.
constexpr size_t tempoMapRateFromEnd = 8;

/// One entry of a meter map.
namespace meterEntry {
constexpr Field<int64_t> tick{0};  ///< Stored with `tickOrigin`.
constexpr Field<int32_t> bar{8};
constexpr Field<uint32_t> numerator{12};
constexpr Field<uint32_t> denominator{16};
constexpr size_t length = 36;
}  // namespace meterEntry

/// `ContentType::marker`.
namespace markerEntry {
constexpr Field<uint16_t> number{0};
constexpr size_t name = 6;  ///< What follows counts from behind the name.
constexpr size_t start = 0;
constexpr size_t end = 8;
}  // namespace markerEntry

/// `ContentType::markerColor`.
namespace markerColor {
constexpr Field<uint8_t> isSet{0};
constexpr Field<uint8_t> red{2};
constexpr Field<uint8_t> green{4};
constexpr Field<uint8_t> blue{6};
}  // namespace markerColor

enum class PathRecordKind : uint8_t { volume = 0, folder = 1, file = 2 };

/// One record of a `ContentType::pathList`.
namespace pathRecord {
constexpr Field<uint8_t> kind{0};
constexpr Field<int32_t> parent{1};  ///< The index of another record; -1 for a volume.
constexpr size_t name = 5;
constexpr size_t trailerLength = 4;  ///< Behind the name: a file's type or a volume's identifier.
}  // namespace pathRecord

/// `ContentType::audioFileIdentity`.
namespace poolFileEntry {
constexpr Field<uint32_t> number{0};  ///< The index of the file's record in the path list.
constexpr Field<uint32_t> sampleRate{13};
constexpr Field<uint8_t> channels{17};
constexpr Field<uint8_t> bitDepth{18};
constexpr Field<Uint40> frames{19};
constexpr Field<uint8_t> identityMark{35};
constexpr size_t identity = 36;
}  // namespace poolFileEntry

}  // namespace quorvel::ptx::format
