/*
 * Turns a REAPER plug-in chain into session inserts, leaving out the surround panner. The master's
 * inserts are the common base: a track's start out the same and then gain wet level and parameter
 * automation, looked up in the chain through each insert's slot.
 */
#include "rpp/map/inserts.hpp"

#include "rpp/map/automation.hpp"
#include "support/base64.hpp"
#include "support/collections.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

// Takes the first space-separated token that contains a brace or angle bracket, whole, and gives
// an empty string if there is none.
std::string pluginIdentifierToken(std::string_view header) {
    for (const std::string_view token : splitSkippingEmpty(header, ' ')) {
        if (token.find_first_of("{<") != std::string_view::npos) return std::string(token);
    }
    return {};
}

ZelInsert makeInsert(const RPPPlugin& plugin, int64_t slot) {
    ZelInsert insert{.slot = slot,
                     .name = plugin.name,
                     .identifier = pluginIdentifierToken(plugin.header),
                     .bypassed = plugin.bypassed,
                     .hostLine = plugin.header,
                     .hostBody = plugin.state,
                     .hostFXID = plugin.fxID,
                     .presetName = plugin.presetName,
                     .offline = plugin.offline};
    // Splits at the first colon: "VST: Gain: Wide" gives format "VST" and name "Gain: Wide".
    // Without a colon the name stays whole and the format unset.
    if (const size_t colon = plugin.name.find(':'); colon != std::string::npos) {
        insert.format = plugin.name.substr(0, colon);
        insert.name = trimmedSpaces(std::string_view(plugin.name).substr(colon + 1));
    }
    // The first block is REAPER's own header; the plug-in's data follow it.
    if (auto blocks = decodeStateBlocks(plugin.state); blocks.size() >= 2) insert.state = std::move(blocks[1]);
    return insert;
}

}  // namespace

std::vector<Bytes> decodeStateBlocks(std::string_view state) {
    std::string text(state);
    std::erase_if(text, [](char c) { return isSpace(c); });
    std::vector<Bytes> blocks;
    for (std::string_view rest = text; !rest.empty();) {
        // A block runs through its last '=', so "QUI=QkM=" splits into "QUI=" and "QkM=". Without
        // padding the rest is one block. Each block has at least one character, so the loop ends.
        const std::string_view block = rest.substr(0, rest.find_first_not_of('=', rest.find('=')));
        if (auto bytes = decodeBase64(block)) blocks.push_back(std::move(*bytes));
        rest.remove_prefix(block.size());
    }
    return blocks;
}

bool isSurroundPanner(const RPPPlugin& plugin) { return contains(asciiLowercased(plugin.name), "reasurround"); }

std::vector<ZelInsert> masterInserts(const std::vector<RPPPlugin>& chain) {
    std::vector<ZelInsert> inserts;
    for (int64_t slot = 0; slot < std::ssize(chain); ++slot) {
        // Slots count skipped panners too: with a panner second of three plug-ins, the inserts get
        // slots 0 and 2.
        if (!isSurroundPanner(chain[slot])) inserts.push_back(makeInsert(chain[slot], slot));
    }
    return inserts;
}

std::vector<ZelInsert> trackInserts(const std::vector<RPPPlugin>& chain, const TimeBase& time) {
    std::vector<ZelInsert> inserts = masterInserts(chain);
    for (ZelInsert& insert : inserts) {
        // Works because a slot is a place in the chain, not in the list of inserts.
        const RPPPlugin& plugin = chain[insert.slot];
        if (plugin.wetLevel && std::isfinite(*plugin.wetLevel)) insert.wet = plugin.wetLevel;
        for (const auto& [index, envelope] : plugin.parameterEnvelopes) {
            insert.params.push_back({.index = index,
                                     .id = std::to_string(index),
                                     .name = valueOr(plugin.parameterNames, index),
                                     .lane = parameterPoints(envelope, time)});
        }
    }
    return inserts;
}

}  // namespace quorvel::rpp::map
