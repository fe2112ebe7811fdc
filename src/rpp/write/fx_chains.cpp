/*
 * Writes the chains of effects of tracks and of the master, from two sources: a surround panner
 * built from a track's pan lanes, and inserts that still carry the text of a REAPER plug-in. Both
 * open the chain in the same way and then write each plug-in as a run of lines around its own
 * chunk, with parameter envelopes after it. One test, `isWritable`, decides which inserts go into
 * a chain and which are named in a warning instead, so the two must keep sharing it.
 */
#include "rpp/write/fx_chains.hpp"

#include <algorithm>
#include <cmath>

#include "model/channel_format.hpp"
#include "rpp/write/envelopes.hpp"
#include "rpp/write/panner_state.hpp"
#include "support/log.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::write {
namespace {

// Opens a chain with the lines about its window, which come ahead of its first plug-in. The caller
// adds plug-ins through the handle returned.
RPPElement beginChain(RPPElement owner, int width, int height, std::string_view chunk = "FXCHAIN") {
    const RPPElement chain = owner.addChild(chunk);
    chain.add("WNDRECT", 0, 0, width, height);
    chain.add("SHOW", 0);
    chain.add("LASTSEL", 0);
    chain.add("DOCKED", 0);
    return chain;
}

// The surround panner.

/// The ends and the centre of a parameter's range, as its envelope's opening line has them.
constexpr Verbatim mirroredRange{"1.0 0.0 0.5"};
constexpr Verbatim centeredRange{"0.0 1.0 0.5"};
constexpr Verbatim risingRange{"0.0 1.0 0.0"};

struct PannerEnvelope {
    std::string_view parameter;
    Verbatim range;
    EnvelopePoints points;
};

// Maps -100 to 0, the centre to 0.5 and 100 to 1.
EnvelopePoints positions(const Lane<SurroundPoint>& lane) {
    return envelopePoints(lane,
                          [](const SurroundPoint& point) { return static_cast<double>(point.value) / 200 + 0.5; });
}

// Maps percent to a range from 0 to 1, so 25 becomes 0.25.
EnvelopePoints shares(const Lane<SurroundPoint>& lane) {
    return envelopePoints(lane, [](const SurroundPoint& point) { return static_cast<double>(point.value) / 100; });
}

// Gives no points, and so no envelope, where the format lacks the parameter or the lane holds a
// single point at zero. A single point at another value is kept, as is a lane that moves.
EnvelopePoints sharesIfUsed(const Lane<SurroundPoint>& lane, bool formatHasThem) {
    const bool restsAtZero = onlyPoint(lane) && lane->front().value == 0;
    return formatHasThem && !restsAtZero ? shares(lane) : EnvelopePoints();
}

/// One parameter stands for divergence and size: the one that the format prefers, unless only the other moves.
EnvelopePoints spread(const Lane<SurroundPoint>& divergence, const Lane<SurroundPoint>& size, std::string_view format) {
    // If both lanes move, or neither does, the format decides: size for 7.1.2, divergence for the
    // others. If just one moves, that one is taken, so that its automation is not dropped.
    const bool usesSize = isAutomated(size) == isAutomated(divergence) ? format == "7.1.2" : isAutomated(size);
    if (usesSize) return shares(size);
    // Divergence runs the other way round from size: 100 becomes 0, 75 becomes 0.25 and 0 becomes
    // 1.
    return envelopePoints(divergence,
                          [](const SurroundPoint& point) { return (100 - static_cast<double>(point.value)) / 100; });
}

/// The parameter reaches 12 dB above unity.
double lfeLevel(const VolumePoint& point) {
    // The level is cut to tenths of a dB towards zero, so -6.27 dB counts as -6.2. Silence is
    // tested on whole tenths, and a level that is not finite also gives 0. As 12 dB is a gain of
    // about 4, the factor 0.25 puts unity at 0.25, and the minimum stops anything louder at the
    // top of the range.
    const double tenths = std::trunc(point.dB * 10);
    if (!std::isfinite(point.dB) || tenths <= silentGainTenths) return 0;
    return std::min(linearGain(tenths / 10) * 0.25, 1.0);
}

std::vector<PannerEnvelope> pannerEnvelopes(const ZelSurroundPan& panner, const PannerSetting& setting) {
    // A height part makes a format of three numbers: "7.1.2" splits into three pieces and has
    // height, "5.1" into two and has none. Sides need a known format that starts with 7 or 9.
    const std::string_view format = setting.format;
    const bool hasSides = isKnownFormat(format) && (format.starts_with('7') || format.starts_with('9'));
    const bool hasHeight = splitSkippingEmpty(format, '.').size() > 2;
    std::vector<PannerEnvelope> envelopes{
        {"7:_in_1_X", mirroredRange, positions(panner.frontPan)},
        {"8:_in_1_Y", centeredRange, positions(panner.frontRear)},
        {"11:_in_1_divergence", risingRange, spread(panner.divergenceFront, panner.size, format)},
        {"0:_center__", risingRange, shares(panner.centerPercent)},
        {"1:_side___", risingRange, sharesIfUsed(panner.sidePercent, hasSides)},
        {"9:_in_1_Z", risingRange, sharesIfUsed(panner.heightL, hasHeight)},
    };
    // The second input gets envelopes only when the panner is stereo and is also fed by more than
    // a mono signal; otherwise the right-hand lanes are left unread.
    if (panner.isStereo && !setting.monoInput) {
        appendAll(envelopes,
                  {{"16:_in_2_X", mirroredRange, positions(panner.frontPanR)},
                   {"17:_in_2_Y", centeredRange, positions(panner.frontRearR)},
                   {"20:_in_2_divergence", risingRange, spread(panner.divergenceFrontR, panner.sizeR, format)},
                   {"18:_in_2_Z", risingRange, sharesIfUsed(panner.heightR, hasHeight)}});
    }
    envelopes.push_back({"10:_in_1_LFE", centeredRange, envelopePoints(panner.lfe, lfeLevel)});
    return envelopes;
}

// Plug-ins that came from a REAPER project.

/// The line of a plug-in read from a project starts with its own tag; any other is that of a VST.
RPPElement openPluginChunk(RPPElement chain, std::string_view hostLine) {
    // The first word picks the chunk. A line that starts with "JS " opens a `JS` chunk with the
    // rest of the line as its attributes, while one whose first word is not in this list stays
    // whole behind a `VST` tag. The text is passed on verbatim, as it carries its own quoting.
    constexpr std::string_view tags[] = {"VST", "JS", "AU", "CLAP", "LV2", "DX", "VIDEO_EFFECT"};
    const size_t blank = hostLine.find(' ');
    if (blank != std::string_view::npos && isOneOf(hostLine.substr(0, blank), tags)) {
        return chain.addChild(hostLine.substr(0, blank), Verbatim{hostLine.substr(blank + 1)});
    }
    return chain.addChild("VST", Verbatim{hostLine});
}

void writeParameterEnvelope(RPPElement chain, const ZelInsertParam& parameter, const Conversion& conversion) {
    if (!parameter.lane || parameter.lane->empty()) return;
    // An index of 3 with the name "Gain" gives "3:Gain"; without a name it gives just "3".
    const std::string label = std::to_string(parameter.index) + (parameter.name.empty() ? "" : ":" + parameter.name);
    const RPPElement envelope = chain.addChild("PARMENV", label, 0, 1, 0.5);
    envelope.add("ACT", 1, -1);
    envelope.add("VIS", 1, 1, 1);
    envelope.add("ARM", 0);
    envelope.add("DEFSHAPE", 0, -1, -1);
    for (const auto& point : *parameter.lane)
        envelope.add("PT", conversion.timeAt(point.pos), point.value, point.shape);
}

// The lines about one plug-in lie beside its chunk in the chain, not inside it: BYPASS ahead, the
// others behind. Their order binds them to this plug-in, so one insert must be finished before the
// next begins.
void writePlugin(RPPElement chain, const ZelInsert& insert, const Conversion& conversion) {
    chain.add("BYPASS", insert.bypassed, insert.offline, 0);
    const RPPElement plugin = openPluginChunk(chain, insert.hostLine);
    // The body must be complete before anything more is added to `chain`, since that closes the
    // plug-in's chunk. Empty lines of the body are dropped.
    for (const std::string_view line : splitSkippingEmpty(insert.hostBody, '\n')) plugin.addRawLine(line);
    if (!insert.presetName.empty()) chain.add("PRESETNAME", insert.presetName);
    chain.add("FLOATPOS", 0, 0, 0, 0);
    if (insert.wet) chain.add("WET", *insert.wet);
    // An ID that came with the insert is kept, so that the plug-in stays the same one in the
    // project; a new one is drawn only where there is none.
    if (insert.hostFXID.empty()) {
        chain.add("FXID", NewGUID{});
    } else {
        chain.add("FXID", insert.hostFXID);
    }
    chain.add("WAK", 0, 0);
    for (const ZelInsertParam& parameter : insert.params) writeParameterEnvelope(chain, parameter, conversion);
}

}  // namespace

void writeSurroundPanner(RPPElement track, const ZelSurroundPan& panner, const PannerSetting& setting,
                         const Conversion& conversion) {
    const RPPElement chain = beginChain(track, 992, 626);
    chain.add("BYPASS", 0, 0, 0);
    const RPPElement plugin = chain.addChild("VST", "VST: ReaSurroundPan (Cockos)", "reasurround2.vst.dylib", 0, "",
                                             "1920168498<56535472737232726561737572726F75>", "");
    // The state depends on the same format and input as the envelopes below, so both have to be
    // given the same setting.
    for (const std::string& line : surroundPannerState(setting.format, setting.monoInput)) plugin.add(line);
    chain.add("FLOATPOS", 0, 0, 0, 0);
    chain.add("FXID", NewGUID{});
    chain.add("WAK", 0, 0);
    // The list is a temporary that lives as long as the loop, and it is bound by reference so that
    // the points can be moved out of it.
    for (auto& [parameter, range, points] : pannerEnvelopes(panner, setting)) {
        // Tested before the chunk is opened, so that a lane without points leaves no empty
        // envelope behind.
        if (points.empty()) continue;
        writeEnvelope(chain.addChild("PARMENV", parameter, range),
                      pointsWithinRanges(std::move(points), rangesOf(setting.range)), PointStyle::linearInFull,
                      conversion);
    }
}

namespace {

/// Whether the insert came with the REAPER chunk that it is written back as.
bool isWritable(const ZelInsert& insert) { return !insert.hostLine.empty() && !insert.hostBody.empty(); }

void writeChain(RPPElement owner, std::string_view chunk, const std::vector<ZelInsert>& inserts,
                const Conversion& conversion) {
    // Pointers into `inserts` are sorted in place of the inserts, which stay in the order in which
    // the caller has them.
    std::vector<const ZelInsert*> usable;
    for (const ZelInsert& insert : inserts) {
        if (isWritable(insert)) usable.push_back(&insert);
    }
    // Leaving here, before the chain is opened, keeps an owner without usable inserts from getting
    // an empty chain.
    if (usable.empty()) return;
    // The sort is stable, so inserts that share a slot keep the order of the list.
    std::ranges::stable_sort(usable, {}, &ZelInsert::slot);

    const RPPElement chain = beginChain(owner, 0, 0, chunk);
    for (const ZelInsert* insert : usable) writePlugin(chain, *insert, conversion);
}

}  // namespace

void writePluginChain(RPPElement track, const std::vector<ZelInsert>& inserts, const Conversion& conversion) {
    writeChain(track, "FXCHAIN", inserts, conversion);
}

void writeMasterPluginChain(RPPElement project, const std::vector<ZelInsert>& inserts, const Conversion& conversion) {
    writeChain(project, "MASTERFXLIST", inserts, conversion);
}

std::optional<std::string> pluginsLeftBehindText(std::string_view owner, const std::vector<ZelInsert>& inserts) {
    // Takes exactly the inserts that `writeChain` passes over, in the order of the list and not by
    // slot.
    std::vector<std::string> names;
    for (const ZelInsert& insert : inserts) {
        if (!isWritable(insert)) names.push_back(insert.name);
    }
    if (names.empty()) return std::nullopt;
    return fmt::format("{}: {} not carried — REAPER cannot load those of a Pro Tools session: {}", owner,
                       counted(names.size(), "plug-in"), joined(names, ", "));
}

void warnOfPluginsLeftBehind(std::string_view owner, const std::vector<ZelInsert>& inserts) {
    if (const auto text = pluginsLeftBehindText(owner, inserts)) logWarning("{}", *text);
}

std::optional<std::string> silentInstrumentText(const ZelTrack& track) {
    // One insert that can be written back is enough for there to be no warning, whatever kind of
    // plug-in it is.
    if (std::ranges::any_of(track.extras->inserts, isWritable)) return std::nullopt;
    return fmt::format(
        "'{}': instrument track without a plug-in that REAPER can load — its MIDI and its mix are kept, but it plays "
        "nothing until an instrument is inserted",
        track.name);
}

}  // namespace quorvel::rpp::write
