/*
 * Overwrites the session-wide settings in an image that already has the blocks for them. Each
 * helper looks its blocks up in the image, and a value that is stored in several places is written
 * to each of them, so that they agree. `patchSessionFormat` has to run before
 * `patchSessionSettings`: a default session length is not written again and relies on the
 * separator that the frame rate has put into the length texts. An unsupported sample rate or frame
 * rate is logged and leaves its fields as they were.
 */
#include "ptx/write/session/settings.hpp"

#include <algorithm>

#include "model/value_ranges.hpp"
#include "ptx/format/codes.hpp"
#include "ptx/format/mixer_layout.hpp"
#include "ptx/format/session_layout.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/templates/window_fields.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"
#include "timing/samples.hpp"
#include "timing/timecode.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr int64_t floatBitDepth = 32;

constexpr Field<uint8_t> frameRateFields[] = {timecodeSettings::frameRate, timecodeSettings::frameRateCopy};
constexpr Field<uint32_t> startFields[] = {timecodeSettings::startFrames, timecodeSettings::startFramesCopy};
constexpr size_t lengthTexts[] = {timecodeSettings::lengthText, timecodeSettings::lengthTextCopy};
constexpr size_t videoRates[] = {frameRateRational::rate, frameRateRational::rateCopy};
constexpr double highestVideoRate = 60;

/// Patches one of the fields behind the texts of the session format, of which a written session has none.
void patchFormatTail(Bytes& image, Field<uint8_t> field, uint8_t value) {
    // If there were texts, these fields would lie further back, and the same offset would hit the
    // texts instead.
    patch(image, requireBlock(image, ContentType::sessionFormat), field.from(sessionFormat::textCount.end()), value);
}

void patchSampleRate(Bytes& image, int64_t rate) {
    if (!valueRanges::sampleRate.holds(static_cast<double>(rate))) {
        return logWarning("sample rate {} is not supported — the session is written at {} Hz", rate, defaultSampleRate);
    }
    const auto stored = static_cast<uint32_t>(rate);
    patch(image, requireBlock(image, ContentType::sessionFormat), sessionFormat::sampleRate, stored);
    patch(image, requireBlock(image, ContentType::bounceSettings), bounceFormat::sampleRate, stored);
}

void patchBitDepth(Bytes& image, int64_t depth) {
    // The cast keeps only eight bits, so the depth has to be one that `isSessionBitDepth` accepts.
    const auto bits = static_cast<uint8_t>(depth);
    // This field holds at most 24, and the fields behind the texts tell float apart: a depth of 32
    // is stored as 24, flag 1 and true depth 32, a depth of 16 as 16, 0 and 16.
    patch(image, requireBlock(image, ContentType::sessionFormat), sessionFormat::bitDepth, std::min<uint8_t>(bits, 24));
    patchFormatTail(image, sessionFormat::isFloat, depth == floatBitDepth);
    patchFormatTail(image, sessionFormat::trueBitDepth, bits);
    patch(image, requireBlock(image, ContentType::bounceSettings), bounceFormat::bitDepth, uint16_t{bits});
}

void patchVideoRate(Bytes& image, const ZelFrameRate& rate) {
    // Above 60 fps only the timecode fields carry the rate, and the rational stays as it was.
    if (rate.framesPerSecond() > highestVideoRate) return;
    const Block block = requireChild(requireBlock(image, ContentType::videoSettings), {ContentType::frameRateRational});
    // The expected picture size confirms the layout before anything in the block is overwritten.
    if (block.read(frameRateRational::width) != 1920 || block.read(frameRateRational::height) != 1080) {
        return logWarning("0x270a rational guard mismatch — frame-rate rational not patched");
    }
    // Whole rates are stored in thousandths: 25/1 becomes 25000/1000, while 30000/1001 stays as it
    // is.
    const int64_t scale = rate.den == 1 ? 1000 : 1;
    const Bytes fraction = concat(u32(rate.num * scale), u32(rate.den * scale));
    for (const size_t at : videoRates) patch(image, block, at, fraction);
}

void patchFrameRate(Bytes& image, const std::string& name) {
    const auto code = frameRateCode(name);
    if (!code) return logWarning("frame rate '{}' is not supported — the session is written at 24 fps", name);
    // Each code that `frameRateCode` gives needs a rate here, since `value()` throws without one.
    const ZelFrameRate rate = frameRateFromCode(*code).value();
    const Block timecode = requireBlock(image, ContentType::timecodeSettings);
    for (const auto field : frameRateFields) patch(image, timecode, field, *code);
    for (const size_t at : lengthTexts)
        patch(image, timecode, timecodeSettings::frameSeparator.from(at), rate.drop ? ';' : ':');
    patchVideoRate(image, rate);
}

void patchStartAndLength(Bytes& image, const PTXSessionSpec& spec) {
    const Block timecode = requireBlock(image, ContentType::timecodeSettings);
    // A negative start is written as 0.
    const auto start = narrow<uint32_t>(std::max<int64_t>(spec.sessionStart, 0), "session start");
    for (const auto field : startFields) patch(image, timecode, field, start);

    // The default length is there already, with the separator of the frame rate.
    if (spec.sessionLength == sessionLengthTimecode({})) return;
    std::string length = spec.sessionLength;
    // The text has to fill its field exactly: a longer one is cut, and a shorter one gets zeros at
    // its end.
    length.resize(timecodeSettings::lengthTextSize, '0');
    for (const size_t at : lengthTexts) patch(image, timecode, at, asBytes(length));
}

void patchCommentDisplay(Bytes& image, const PTXSessionSpec& spec) {
    const Block editWindow = requireBlock(image, ContentType::editWindow);
    const EditWindowFields fields = editWindowFields();
    // The flags are only set here and not cleared, so without comments to show the image keeps
    // what it has.
    if (spec.showComments) {
        patch(image, editWindow, fields.commentsView, 1);
        patch(image, requireBlock(image, ContentType::windowLayout), windowLayoutFields().layoutCommentsView, 1);
    }
    // One track with a note is enough, even where `showComments` is off.
    if (std::ranges::any_of(spec.tracks,
                            [](const PTXTrackSpec& track) { return !track.commonExtras->notes.empty(); })) {
        patch(image, editWindow, fields.layoutCommentsView, 1);
    }
}

/// The track list has the flag as well, in front of a bit depth of 24 and eight zeros.
void setInterleaved(Bytes& image) {
    patchFormatTail(image, sessionFormat::interleaved, 1);
    const Block list = requireBlock(image, ContentType::trackList);
    // The format fields end where the 0x2716 child starts, so their place is found by counting
    // back from it.
    const size_t formatAt = list.startOf(requireChild(list, {ContentType{0x2716}})) - trackListFormat::length;
    // The flag in the session format is set by now, so a mismatch leaves out only the one in the
    // track list.
    if (!matchesAt(list.payload, trackListFormat::bitDepth.from(formatAt).offset, concat(u16(24), zeros(8)))) {
        return logWarning("0x2519 interleave-flag guard mismatch — flag not set");
    }
    patch(image, list, trackListFormat::interleaved.from(formatAt), 1);
}

}  // namespace

bool isSessionBitDepth(int64_t depth) {
    constexpr int64_t bitDepths[] = {16, 24, floatBitDepth};
    return isOneOf(depth, bitDepths);
}

void patchSessionFormat(Bytes& image, const PTXSessionSpec& spec) {
    patchSampleRate(image, spec.sampleRate);
    patchBitDepth(image, spec.bitDepth);
    patchFrameRate(image, spec.frameRate);
}

void patchSessionSettings(Bytes& image, const PTXSessionSpec& spec) {
    patchFormatTail(image, sessionFormat::panDepth, panDepthCode(spec.panDepth));
    patchStartAndLength(image, spec);
    patchCommentDisplay(image, spec);
    if (spec.interleaved) setInterleaved(image);
}

}  // namespace quorvel::ptx::write
