/*
 * Turns the session's blocks of fade settings into one FadeSettingsEntry for each, kept in their
 * order. The offset and length in a block vary in width, so readEntry first works out where they
 * end. It reads the kind of fade from there and hands the same position to readCurve, which fills
 * in the curve and the shape.
 */
#include "ptx/read/fade_settings.hpp"

#include "ptx/read/values.hpp"
#include "support/collections.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

/// How a short S-curve crossfade can be spelled at `fadeEntry::outForm`.
constexpr uint8_t shortSCurveCrossfade[] = {0x00, 0x01, 0xFE, 0xFF};

std::optional<PTXFadeType> fadeType(FadeKindCode code) {
    switch (code) {
        case FadeKindCode::in: return PTXFadeType::in;
        case FadeKindCode::out: return PTXFadeType::out;
        case FadeKindCode::crossfade: return PTXFadeType::crossfade;
    }
    return std::nullopt;
}

PTXFadeCurve fadeCurve(FadeSlopeCode code) {
    switch (code) {
        case FadeSlopeCode::equalPower: return PTXFadeCurve::equalPower;
        case FadeSlopeCode::equalGain: return PTXFadeCurve::equalGain;
        default: return PTXFadeCurve::standard;
    }
}

/// `at` lies behind the entry's offset and length.
void readCurve(const Block& block, size_t at, FadeSettingsEntry& entry) {
    // Every field read here moves with the widths of the offset and length, so each is rebased on
    // `at`.
    const auto field = [&](auto which) { return readOrZero(block, which.from(at)); };
    const bool isIn = entry.type == PTXFadeType::in;
    const bool isOut = entry.type == PTXFadeType::out;
    const FadeFormCode form{field(isIn ? fadeEntry::inForm : fadeEntry::outForm)};
    const int64_t value = field(isIn ? fadeEntry::inValue : isOut ? fadeEntry::outValue : fadeEntry::crossValue);

    // This spelling is told by its bytes, not by the form field, and counts only for a crossfade
    // whose value is 1.
    const bool isShortSCurve = entry.type == PTXFadeType::crossfade && value == 1 &&
                               matchesAt(block.payload, fadeEntry::outForm.from(at).offset, shortSCurveCrossfade);
    if (form == FadeFormCode::sCurve || isShortSCurve) {
        entry.curve = PTXFadeCurve::sCurve;
        // Only a fade-out stores its depth shifted by a bias, which is added back here.
        entry.shape = static_cast<double>(isOut ? value + fadeEntry::outSCurveBias : value);
        return;
    }
    entry.curve = fadeCurve(FadeSlopeCode{field(fadeEntry::slope)});
    // A fade-out holds its bend with the sign turned, so a preset with value -3 gives the shape 3.
    // Any form but a preset holds the bend scaled up; the cast comes before the division, so the
    // fraction is kept.
    entry.shape =
        static_cast<double>(isOut ? -value : value) / (form == FadeFormCode::preset ? 1 : fadeEntry::bendScale);
}

FadeSettingsEntry readEntry(const Block& block) {
    // One byte holds both widths: 0x21 means 1 byte of offset and 2 of length, so the length
    // starts 1 byte after `values` and the kind and curve fields are counted from 3 bytes after
    // it.
    const uint8_t widths = readOrZero(block, fadeEntry::widths);
    const size_t lengthAt = fadeEntry::values + lowNibble(widths);
    const size_t rest = lengthAt + highNibble(widths);
    const auto type = fadeType(FadeKindCode{readOrZero(block, fadeEntry::kind.from(rest))});
    // An entry of unknown kind still takes its place in the list, with only its position set; its
    // length of 0 marks it.
    if (!type) return {.at = block.offset};

    FadeSettingsEntry entry{.type = *type,
                            .offset = readUInt(block, fadeEntry::values, lowNibble(widths)),
                            .length = readUInt(block, lengthAt, highNibble(widths)),
                            .at = block.offset};
    readCurve(block, rest, entry);
    return entry;
}

}  // namespace

std::vector<FadeSettingsEntry> readFadeSettings(const PTXParser& parser) {
    return mapped(parser.items(ContentType::fades, ContentType::fadeSettingsEntry), readEntry);
}

}  // namespace quorvel::ptx::read
