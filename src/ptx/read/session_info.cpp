/*
 * Reads the settings of a session and the details of the program that saved it. Each settings
 * block is optional: where one is missing, its fields keep the defaults of `PTXSessionInfo`. Both
 * the format block and the header contain texts of varying length, so the fields behind them are
 * reached by stepping over each text in turn.
 */
#include "ptx/read/session_info.hpp"

#include "ptx/format/codes.hpp"
#include "ptx/format/session_layout.hpp"
#include "ptx/read/values.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"
#include "timing/timecode.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

constexpr int64_t lastTimeScale = 4;

/// The offset behind the texts of the format block.
std::optional<size_t> skipFormatTexts(const Block& format) {
    // One unreadable text hides where the next begins, so the whole tail is given up, and
    // `readFormat` keeps just the rate and depth from the front.
    size_t at = sessionFormat::textCount.end();
    for (uint32_t left = readOrZero(format, sessionFormat::textCount); left > 0; --left) {
        const auto text = format.text(at);
        if (!text) return std::nullopt;
        at = text->end;
    }
    return at;
}

void readFormat(const Block& format, PTXSessionInfo& info) {
    // 0 stands for both a stored zero and an unreadable field, and neither replaces the default.
    if (const auto rate = readOrZero(format, sessionFormat::sampleRate)) info.sampleRate = rate;
    if (const auto bits = readOrZero(format, sessionFormat::bitDepth)) info.bitDepth = bits;

    const auto tail = skipFormatTexts(format);
    if (!tail) return;
    // Has to come after the stored bit depth, which it overrides for float sessions.
    if (format.read(sessionFormat::isFloat.from(*tail)) == 1) info.bitDepth = 32;
    info.panDepthDB = panDepthFromCode(readOrZero(format, sessionFormat::panDepth.from(*tail)));
    info.interleaved = format.read(sessionFormat::interleaved.from(*tail)) == 1;
}

void readTimecodeSettings(const Block& settings, PTXSessionInfo& info) {
    info.frameRate = frameRateFromCode(readOrZero(settings, timecodeSettings::frameRate));
    info.startFrames = settings.read(timecodeSettings::startFrames);
    info.lengthSeconds = sessionLengthSeconds(
        asText(clampedSlice(settings.payload, timecodeSettings::lengthText, timecodeSettings::lengthTextSize)));
}

}  // namespace

PTXSessionInfo readSessionInfo(const PTXParser& parser) {
    PTXSessionInfo info;
    if (const auto format = parser.find(ContentType::sessionFormat)) readFormat(*format, info);
    if (const auto settings = parser.find(ContentType::timecodeSettings)) readTimecodeSettings(*settings, info);
    if (const auto scale = parser.find(ContentType::mainTimeScale)) {
        // An empty optional compares less than any number, so an unreadable code passes the test
        // and leaves the field empty. Codes above 4 are ignored.
        const auto code = scale->read(mainTimeScaleCode);
        if (code <= lastTimeScale) info.mainTimeScale = code;
    }
    return info;
}

PTXHeaderInfo readHeaderInfo(const PTXParser& parser) {
    PTXHeaderInfo info;
    const auto header = parser.find(ContentType::sessionHeader);
    if (!header) return info;

    size_t at = 0;
    const auto nextText = [&](size_t bytesBefore) -> std::optional<std::string> {
        const auto name = readName(*header, at + bytesBefore);
        // A failed read moves to the end of the payload, so that later texts are not read from a
        // wrong place.
        at = name ? name->end : header->payload.size();
        return name ? std::optional(name->text) : std::nullopt;
    };
    info.ptProduct = nextText(1);
    // The two numbers are only stepped over; the version reported is the text behind them. If they
    // cannot be read, just the product is returned.
    const auto versionNumbers = readNumbers<uint32_t, uint32_t>(*header, at);
    if (!versionNumbers) return info;
    at = versionNumbers->end;
    info.ptVersion = nextText(0);
    // The result is dropped, but the call is needed to move `at` to the next text.
    nextText(1);  // "Release"
    nextText(1);  // The kind of file.
    info.ptPlatform = nextText(2);
    return info;
}

}  // namespace quorvel::ptx::read
