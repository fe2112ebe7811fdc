/*
 * Turns the text of a project into an RPPProject in one forward pass. parseKept looks for the
 * header line, then readChunk hands plain lines to readStatement and nested chunks to readNested,
 * which chooses a parser by the chunk's name. They all draw on one LineCursor, so each has to use
 * up its own chunk before the next goes on. What follows the project's chunk is walked as well, to
 * tell whether the text was cut short. The public overloads differ only in whether tracks are read
 * ahead and whether a keeper of the text goes along.
 */
#include "rpp/read/project.hpp"

#include "rpp/read/note_keys.hpp"
#include "rpp/read/tracks_ahead.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::read {
namespace {

constexpr std::string_view byteOrderMark = "\uFEFF";

/// The master's envelopes that a session has no lane for: its volume before its effects, its pan, its width, and the
/// speed that the whole project plays at.
constexpr std::string_view masterEnvelopesUnread[] = {"MASTERVOLENV",   "MASTERPANENV",    "MASTERPANENV2",
                                                      "MASTERWIDTHENV", "MASTERWIDTHENV2", "MASTERPLAYSPEEDENV"};

std::optional<RPPMarker> parseMarker(const Statement& line) {
    // Both values go through `noted` before the check for a third value, so this happens even for
    // a line that is then dropped. A marker whose number or position does not read is still
    // returned, with 0 in its place, and only the two flags tell that from a written 0.
    const auto id = line.noted(1, line.integer(1));
    const auto position = line.noted(2, line.real(2));
    if (!line.has(3)) return std::nullopt;
    RPPMarker marker{.id = id.value_or(0),
                     .position = position.value_or(0),
                     .isRegion = (line.integer(4).value_or(0) & 1) != 0,
                     .idReads = id.has_value(),
                     .positionReads = position.has_value()};
    line.read(3, marker.name);
    line.read(5, marker.color);
    // The lane is the last word, wherever it stands. In "MARKER 3 12.5 Verse" that is the name,
    // which is no integer, so the lane stays 1.
    marker.lane = parseInteger(line.last()).value_or(marker.lane);
    return marker;
}

std::string readNotes(LineCursor& lines) {
    std::vector<std::string_view> notes;
    while (const auto line = lines.nextInChunk()) {
        if (line->starts_with('|')) notes.push_back(line->substr(1));
    }
    return joined(notes, "\n");
}

void parseExtensions(LineCursor& lines, RPPProject& project) {
    readChunk(
        lines, [](const Statement&) {},
        [&](std::string_view opening) {
            if (chunkName(opening) != "S&M_TRACKNOTES") return skipChunk(lines);
            // The notes are read before the identifier is checked, so that the chunk's lines are
            // used up even when they are not kept. A later chunk with the same identifier replaces
            // the earlier notes.
            std::string notes = readNotes(lines);
            const std::string guid = bracedIdentifier(opening);
            if (!guid.empty()) project.trackNotes[guid] = std::move(notes);
        });
}

void parseExtension(LineCursor& lines, RPPProject& project) {
    readChunk(lines, [&](const Statement& line) {
        if (line.keyword() == masterFaderKey) line.read(1, project.masterFaderName);
    });
}

void readStatement(const Statement& line, RPPProject& project) {
    const std::string_view keyword = line.keyword();
    // A rate that does not read is none, which the mapping names, with its line.
    if (keyword == "SAMPLERATE") {
        // Unlike a field that keeps its default, this one becomes 0 for "SAMPLERATE abc", so a
        // user of the project has to expect a rate of 0.
        project.sampleRate = line.noted(1, line.integer(1)).value_or(0);
        return;
    }
    if (keyword == "PANLAW") return line.read(1, project.panLaw);
    if (keyword == "PROJOFFS") return line.read(1, project.projectOffset);
    if (keyword == "MASTER_NCH") return line.read(1, project.masterChannels);
    if (keyword == "MASTER_VOLUME") {
        line.read(2, project.masterPan);
        return line.read(1, project.masterVolume);
    }
    if (keyword == "TIMELOCKMODE") return line.read(1, project.timeLockMode);
    if (keyword == "TEMPO") {
        line.read(1, project.tempo);
        line.read(2, project.timeSignature.num);
        line.read(3, project.timeSignature.denom);
    } else if (keyword == "TIMEMODE") {
        line.read(1, project.timeMode);
        line.read(2, project.frameRateCode);
        line.read(4, project.frameRateFrames);
        line.read(5, project.frameRateKind);
    } else if (keyword == "RULERLANE") {
        const auto lane = line.integer(1);
        const auto timebase = line.integer(5);
        if (lane && timebase) project.rulerLanes[*lane] = *timebase;
    } else if (keyword == "MASTERHWOUT") {
        if (const auto output = parseHardwareOutput(line)) project.masterHardwareOutputs.push_back(*output);
    } else if (keyword == "MARKER") {
        if (auto marker = parseMarker(line)) project.markers.push_back(std::move(*marker));
    }
}

/// Lines as an editor counts them: a line break at the very end begins none.
int64_t lineCount(std::string_view text) {
    int64_t count = 0;
    while (!text.empty()) {
        // Counted before its end is looked for, so a last line without a break counts too: "a\nb"
        // and "a\nb\n" both give 2, and an empty text gives 0.
        ++count;
        size_t end = 0;
        while (end < text.size() && lineBreakLength(text.substr(end)) == 0) ++end;
        text.remove_prefix(end + lineBreakLength(text.substr(end)));
    }
    return count;
}

void readNested(LineCursor& lines, std::string_view opening, RPPProject& project, TracksReadAhead* tracksAhead) {
    const std::string_view name = chunkName(opening);
    if (name == "TRACK") {
        auto track = tracksAhead ? tracksAhead->take(opening, lines) : std::nullopt;
        // A track that `take` does not supply is parsed here from the cursor. Either way it is
        // appended in file order, which matters because `RPPAuxRecv::sourceTrack` is a position in
        // that order.
        project.tracks.push_back(track ? std::move(*track) : parseTrack(lines, opening));
    } else if (name == "TEMPOENVEX") {
        project.tempoPoints = parseTempoEnvelope(lines);
    } else if (name == "MASTERVOLENV2") {
        project.masterVolumeEnvelope = parseEnvelope(lines);
    } else if (isOneOf(name, masterEnvelopesUnread)) {
        if (!parseEnvelope(lines).empty()) project.masterEnvelopesUnread.emplace_back(name);
    } else if (name == "MASTERFXLIST") {
        project.masterFX = parseFXChain(lines);
    } else if (name == "EXTENSIONS") {
        parseExtensions(lines, project);
    } else if (name == "EXT") {
        parseExtension(lines, project);
    } else {
        skipChunk(lines);
    }
}

RPPProject parseKept(std::string_view text, bool readsTracksAhead, const TextKeeper* keeper) {
    // The mark goes first, since the header test below would fail on a line that starts with it,
    // and the read-ahead, the cursor and the line counts must all work on the same view.
    if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
    std::optional<TracksReadAhead> tracksAhead;
    if (readsTracksAhead) tracksAhead.emplace(text, keeper);
    LineCursor lines(text, keeper);
    UnreadValues unread;
    lines.noteUnreadIn(unread);
    RPPProject project;
    while (const auto header = lines.next()) {
        if (!header->starts_with("<REAPER_PROJECT")) continue;
        project.version = Statement(*header).token(2);
        // What is open where the text ends counts every line behind the header, past the end of its chunk too.
        std::vector<std::string_view> open;
        lines.trackOpenChunks(open);
        readChunk(
            lines, [&](const Statement& line) { readStatement(line, project); },
            [&](std::string_view opening) {
                readNested(lines, opening, project, tracksAhead ? &*tracksAhead : nullptr);
            });
        // The project's own chunk is open where its lines end without its closing line, though none nested in it is.
        const bool closes = lines.hasClosedChunk();
        // This runs to the end of the text even once `textBehindEnd` is set, because `open` is
        // complete only when the cursor has passed every line.
        while (const auto rest = lines.next()) {
            if (!project.textBehindEnd && rest->find_first_not_of(" \t\r") != std::string_view::npos) {
                project.textBehindEnd = lineCount(text.substr(0, rest->data() - text.data())) + 1;
            }
        }
        if (!closes || !open.empty()) {
            std::vector<std::string> names{std::string(chunkName(*header))};
            names.insert(names.end(), open.begin(), open.end());
            project.cutShort = RPPCutShort{.lastLine = lineCount(text), .openChunks = std::move(names)};
        }
        break;
    }
    if (project.cutShort) project.cutShort->trackCount = std::ssize(project.tracks);
    project.unreadValues = unread.inLinesOf(text);
    return project;
}

}  // namespace

RPPProject parse(std::string_view text) { return parse(text, text.size() >= leastTextForThreads); }

RPPProject parse(std::string_view text, bool readsTracksAhead) { return parseKept(text, readsTracksAhead, nullptr); }

RPPProject parse(std::string_view text, std::shared_ptr<const void> owner) {
    // The read-ahead and the cursor are given this object's address; both are locals of parseKept,
    // so it outlives them.
    const TextKeeper keeper(std::move(owner), text);
    return parseKept(text, text.size() >= leastTextForThreads, &keeper);
}

std::optional<int64_t> nearestSample(double seconds, int64_t sampleRate) {
    // Rounding absorbs the error of a shortened decimal: 0.09999999 s at 48000 is 4799.99952,
    // which gives 4800, where cutting off the fraction would give 4799.
    return checkedRound(seconds * static_cast<double>(sampleRate));
}

}  // namespace quorvel::rpp::read
