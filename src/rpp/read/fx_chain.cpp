/*
 * Builds the list of plug-ins in an FX chain from a mix of plain lines and nested chunks. BYPASS
 * flags wait in a pending entry until a plug-in chunk claims them; later lines and parameter
 * envelopes then go to the last plug-in of the chain. The result therefore depends on reading the
 * lines in file order.
 */
#include "rpp/read/fx_chain.hpp"

#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::read {
namespace {

constexpr std::string_view pluginChunkNames[] = {"VST", "JS", "DX", "AU", "CLAP"};

/// 3 for "PARMENV 3:Gain"; negative when there is no index.
int64_t leadingIndex(const Statement& opening) {
    // An empty token gives no pieces, so the check must come before front().
    const auto pieces = splitSkippingEmpty(opening.token(1), ':');
    return pieces.empty() ? -1 : parseInteger(pieces.front()).value_or(-1);
}

std::optional<std::string_view> parameterName(const Statement& opening) {
    const std::string_view last = opening.last();
    // With a field 5 present, a last field that is quoted or holds a slash is taken as the name.
    // Otherwise the name is what follows the first colon, so "3:Gain" gives "Gain" and a bare "3"
    // gives none.
    if (opening.has(5) && (last.starts_with('"') || contains(last, "/"))) return unquote(last);
    const std::string_view key = opening.token(1);
    if (!contains(key, ":")) return std::nullopt;
    return key.substr(key.find(':') + 1);
}

/// A BYPASS line stands before its plug-in; everything else about one follows it.
class FXChainReader {
public:
    explicit FXChainReader(LineCursor& lines) : lines_(lines) {}

    std::vector<RPPPlugin> read() && {
        readChunk(
            lines_, [&](const Statement& line) { readStatement(line); },
            [&](std::string_view opening) { readNested(opening); });
        return std::move(chain_);
    }

private:
    void readStatement(const Statement& line) {
        const std::string_view keyword = line.keyword();
        if (keyword == "BYPASS") {
            next_.bypassed = line.integer(1).value_or(0) != 0;
            next_.offline = line.integer(2).value_or(0) != 0;
        }
        // Before the first plug-in there is no back() to write to, so such lines are passed over.
        if (chain_.empty() || !line.has(1)) return;
        RPPPlugin& plugin = chain_.back();
        if (keyword == "FXID") plugin.fxID = line.token(1);
        if (keyword == "WET" && line.real(1)) plugin.wetLevel = line.real(1);
        if (keyword == "PRESETNAME") line.read(1, plugin.presetName);
    }

    void readNested(std::string_view opening) {
        const std::string_view name = chunkName(opening);
        if (isOneOf(name, pluginChunkNames)) return readPlugin(opening.substr(1));
        if (name == "PARMENV") return readParameter(Statement(opening));
        // A nested chunk of no interest must still be consumed, or its lines would be taken for
        // the chain's own.
        skipChunk(lines_);
    }

    void readPlugin(std::string_view header) {
        // The exchange hands over the pending flags and clears them, so a bypassed plug-in does
        // not pass its state on to the next one.
        RPPPlugin& plugin = chain_.emplace_back(std::exchange(next_, {}));
        plugin.name = "<unknown>";
        Statement(header).read(1, plugin.name);
        plugin.header = header;
        plugin.state = readChunkText(lines_);
    }

    void readParameter(const Statement& opening) {
        // The body is read before the index is checked, which keeps the cursor in step even when
        // the envelope is then dropped.
        RPPEnvelope envelope = parseEnvelopeWithState(lines_);
        const int64_t index = leadingIndex(opening);
        if (index < 0 || chain_.empty()) return;
        // An envelope that is switched off leaves its parameter where the plug-in's state has it, as an earlier one
        // of the same parameter would not.
        if (!envelope.active) {
            chain_.back().parameterEnvelopes.erase(index);
            return;
        }
        // A later active envelope of the same index replaces the points of an earlier one.
        chain_.back().parameterEnvelopes[index] = std::move(envelope.points);
        if (const auto name = parameterName(opening)) chain_.back().parameterNames[index] = *name;
    }

    LineCursor& lines_;
    std::vector<RPPPlugin> chain_;
    RPPPlugin next_;
};

}  // namespace

std::vector<RPPPlugin> parseFXChain(LineCursor& lines) { return FXChainReader(lines).read(); }

}  // namespace quorvel::rpp::read
