/*
 * Reads envelope chunks into points. A shared parser turns PT lines into points for both plain
 * envelopes and the tempo map, and the plain reader also follows the ACT switch.
 */
#include "rpp/read/envelope.hpp"

namespace quorvel::rpp::read {
namespace {

std::optional<RPPEnvPoint> parsePoint(const Statement& line) {
    if (line.keyword() != "PT") return std::nullopt;
    const auto time = line.real(1);
    const auto value = line.real(2);
    // Time and value are both required, while a missing shape counts as 0.
    if (!time || !value) return std::nullopt;
    return RPPEnvPoint{*time, *value, line.integer(3).value_or(0)};
}

}  // namespace

RPPEnvelope parseEnvelopeWithState(LineCursor& lines) {
    RPPEnvelope envelope;
    readChunk(lines, [&](const Statement& line) {
        if (line.keyword() == "ACT" && line.token(1) == "0") envelope.active = false;
        if (const auto point = parsePoint(line)) envelope.points.push_back(*point);
    });
    return envelope;
}

std::vector<RPPEnvPoint> parseEnvelope(LineCursor& lines) {
    RPPEnvelope envelope = parseEnvelopeWithState(lines);
    // The check comes after the read, so the cursor has passed the chunk either way.
    if (!envelope.active) return {};
    return std::move(envelope.points);
}

std::vector<RPPTempoPoint> parseTempoEnvelope(LineCursor& lines) {
    std::vector<RPPTempoPoint> points;
    readChunk(lines, [&](const Statement& line) {
        const auto point = parsePoint(line);
        if (!point) return;
        // Both numbers share one integer: 262147 is 4 * 65536 + 3, which gives numerator 3 and
        // denominator 4.
        const int64_t signature = line.integer(4).value_or(0);
        points.push_back({.time = point->time,
                          .bpm = point->value,
                          .numerator = signature & 0xFFFF,
                          .denominator = signature >> 16,
                          .linear = point->shape == 1,
                          .gradual = line.integer(3) == 0});
    });
    return points;
}

}  // namespace quorvel::rpp::read
