/*
 * Reads an ITEM chunk into an item and its takes. Lines that belong to the item are stored at
 * once, and the rest go to a take under construction, which is closed by the next TAKE line or by
 * the end of the chunk. Nested chunks supply that take's source, envelopes and effects. A nest of
 * sources is flattened into one file, offset and section, and the item's volume is carried from
 * take to take.
 */
#include "rpp/read/item.hpp"

#include <algorithm>
#include <cmath>

#include "rpp/read/media_path.hpp"
#include "rpp/read/note_keys.hpp"
#include "rpp/read/source_kinds.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"

namespace quorvel::rpp::read {
namespace {

/// REAPER wraps a source in a section and little else; anything deeper is skipped to keep the stack small.
constexpr int maxSourceDepth = 64;
constexpr int64_t reversedModeFlag = 2;

// What a whole nest of sources comes down to, as each level merges the results of those inside it.
struct Source {
    std::string file;
    double start = 0;
    bool reversed = false;
    bool holdsAudio = false;  ///< Whether a source inside it is audio.
    std::optional<RPPSection> section;
};

/// Whether a source of this opening line is one that REAPER reads as audio.
bool isAudioSource(std::string_view opening) {
    constexpr std::string_view tag = "<SOURCE ";
    return opening.starts_with(tag) && isAudioSourceKind(opening.substr(tag.size()));
}

// Start positions add up through the levels: a section with STARTPOS 2 around a source with
// STARTPOS 3 gives 5. Reversal at one level marks the whole result as reversed.
Source parseSource(LineCursor& lines, std::string_view opening, int depth = 1) {
    Source source;
    const bool isSection = opening == "<SOURCE SECTION";
    double sectionLength = 0;
    double sectionOverlap = 0;
    readChunk(
        lines,
        [&](const Statement& line) {
            const std::string_view keyword = line.keyword();
            if (keyword == "FILE" && line.has(1)) {
                source.file = withFoldersParted(unquote(line.token(1)));
            }
            if (keyword == "STARTPOS") line.read(1, source.start);
            // The mode is tested as a bit, so both 2 and 3 mean reversed, and 1 does not.
            if (keyword == "MODE" && (line.integer(1).value_or(0) & reversedModeFlag)) source.reversed = true;
            if (keyword == "LENGTH" && isSection) line.read(1, sectionLength);
            if (keyword == "OVERLAP" && isSection) line.read(1, sectionOverlap);
        },
        [&](std::string_view nested) {
            // At the depth limit the nested source is skipped rather than entered, which bounds
            // the recursion and still consumes its lines.
            if (!nested.starts_with("<SOURCE") || depth == maxSourceDepth) return skipChunk(lines);
            Source inner = parseSource(lines, nested, depth + 1);
            source.holdsAudio |= isAudioSource(nested) || inner.holdsAudio;
            // An inner file counts only while this level has none, so among several inner sources
            // the first with a file supplies it.
            if (source.file.empty()) source.file = std::move(inner.file);
            source.start += inner.start;
            source.reversed |= inner.reversed;
            if (!source.section) source.section = inner.section;
        });
    // This waits for the end of the chunk because nested sources still add to the start. A length
    // that is zero, negative or not finite makes no section here, and one taken from an inner
    // source then stays.
    if (isSection && std::isfinite(sectionLength) && sectionLength > 0 && std::isfinite(source.start)) {
        source.section = RPPSection{source.start, sectionLength, std::isfinite(sectionOverlap) ? sectionOverlap : 0};
    }
    return source;
}

void readFade(const Statement& line, RPPFade& fade) {
    line.read(1, fade.shape);
    // A length that is no finite number would be no fade, without a word.
    const auto finite = [&](size_t index) {
        auto length = line.real(index);
        // Emptied here, an infinite or NaN length is treated below like a missing one.
        if (length && !std::isfinite(*length)) length.reset();
        return line.noted(index, length);
    };
    if (const auto manualLength = finite(2)) {
        const double automaticLength = finite(3).value_or(0);
        // A nonzero automatic length wins over the manual one: 0.01 and 0.5 give 0.5, while 0.01
        // and 0 give 0.01. Without a usable manual length the fade keeps the length it had.
        fade.length = automaticLength != 0 ? automaticLength : *manualLength;
    }
    line.read(6, fade.curve);
}

/// An "R" behind the number says that red is its lowest byte.
void readColor(const Statement& line, int64_t& color) {
    const auto value = line.integer(1);
    if (!value) return;
    // Swaps the lowest byte with bits 16 to 23 and keeps all other bits: 0x10000FF becomes
    // 0x1FF0000.
    const int64_t swapped = (*value & ~int64_t{0xFF00FF}) | (*value & 0xFF) << 16 | (*value >> 16 & 0xFF);
    color = line.token(2) == "R" ? swapped : *value;
}

void readLane(const Statement& line, RPPItem& item) {
    constexpr double leastHeight = 0.0001;
    line.read(1, item.lanePosition);
    const auto top = line.real(1);
    const auto height = line.real(2);
    // The lane is the number of item heights above the item: top 0.5 and height 0.25 give lane 2.
    // A missing height fails the comparison, as a tiny or zero one does, so the division is never
    // reached with it. If rounding fails, the lane stays as it was.
    if (top && height > leastHeight) item.lane = checkedRound(*top / *height).value_or(item.lane);
}

/// Whether a TAKE line marks its take as the chosen one, with a "SEL" among its words.
bool isSelected(const Statement& take) {
    bool selected = false;
    take.forEachFrom(1, [&](std::string_view word) { selected = selected || word == "SEL"; });
    return selected;
}

/// The lines of the first take stand among the item's own; a TAKE line starts each further one.
class ItemReader {
public:
    explicit ItemReader(LineCursor& lines) : lines_(lines) {}

    RPPItem read() && {
        readChunk(
            lines_, [&](const Statement& line) { readStatement(line); },
            [&](std::string_view opening) { readNested(opening); });
        // No TAKE line follows the last take, so it is closed here. This also gives an item
        // without any TAKE line its one take.
        finishTake();
        return std::move(item_);
    }

private:
    void readStatement(const Statement& line) {
        const std::string_view keyword = line.keyword();
        if (keyword == "POSITION") return line.read(1, item_.position);
        if (keyword == "LENGTH") return line.read(1, item_.length);
        if (keyword == "BEAT") return line.read(1, item_.beat);
        if (keyword == "LOOP") return line.read(1, item_.loop);
        if (keyword == "ALLTAKES") return line.read(1, item_.playsAllTakes);
        if (keyword == "MUTE") return line.read(1, item_.muted);
        if (keyword == "COLOR") return readColor(line, item_.color);
        if (keyword == "COMP") return line.read(2, item_.activeTakeIndex);
        if (keyword == "FADEIN") return readFade(line, item_.fadeIn);
        if (keyword == "FADEOUT") return readFade(line, item_.fadeOut);
        if (keyword == "YPOS") return readLane(line, item_);
        if (keyword == "TAKE") return startTake(isSelected(line));
        // Whatever is not an item keyword is offered to the take being built, so a new item
        // keyword has to be handled above this call.
        readTakeStatement(line);
    }

    void readTakeStatement(const Statement& line) {
        const std::string_view keyword = line.keyword();
        if (keyword == "NAME") {
            line.read(1, take_.name);
        } else if (keyword == "SOFFS") {
            // This sets the offset, while a SOURCE chunk adds to it. SOFFS must therefore come
            // first: 1.5 here and a source start of 2 give 3.5.
            line.read(1, take_.startOffset);
            line.read(2, take_.startOffset2);
        } else if (keyword == "CHANMODE") {
            line.read(1, take_.channelMode);
        } else if (keyword == "PLAYRATE") {
            line.read(1, take_.playRate);
            line.read(2, take_.preservePitch);
            line.read(3, take_.pitch);
        } else if (keyword == "SM") {
            take_.hasStretchMarkers = true;
        } else if (keyword == "VOLPAN") {
            if (const auto factor = line.real(1)) {
                // The item's factor is kept as a magnitude for later takes, so its sign affects
                // this take alone. With factors 0.5 and 0.8 this take gets volume 0.4, and 0.5 is
                // carried on.
                itemVolume_ = std::abs(*factor);
                setVolume(*factor * line.real(3).value_or(1));
            }
            line.read(2, take_.pan);
        } else if (keyword == "TAKEVOLPAN") {
            // The fields are in another order than in VOLPAN: pan comes first and the factor
            // second.
            if (const auto factor = line.real(2)) setVolume(*factor * itemVolume_);
            line.read(1, take_.pan);
        }
    }

    void readNested(std::string_view opening) {
        const std::string_view name = chunkName(opening);
        if (opening == "<SOURCE MIDI" || opening == "<SOURCE MIDIPOOL") {
            take_.isMIDI = true;
            take_.midi = parseMIDISource(lines_);
        } else if (name == "SOURCE") {
            Source source = parseSource(lines_, opening);
            take_.hasAudioSource = isAudioSource(opening) || source.holdsAudio;
            take_.file = std::move(source.file);
            take_.startOffset += source.start;
            take_.reversed |= source.reversed;
            take_.section = source.section;
        } else if (name == "EXT") {
            readExtension();
        } else if (name == "VOLENV") {
            // VOLENV also ends in "ENV", so it must be tested before the general case below, which
            // keeps no points.
            take_.takeVolumeEnvelope = parseEnvelope(lines_);
        } else if (name.ends_with("ENV")) {
            const size_t pointCount = parseEnvelope(lines_).size();
            // A switched-off envelope comes back empty and so is not listed.
            if (pointCount > 0) take_.otherEnvelopes.push_back({std::string(name), pointCount});
        } else if (name == "TAKEFX" || name == "ITEMFX") {
            take_.hasTakeFX = true;
            take_.takeFX = parseFXChain(lines_);
        } else {
            skipChunk(lines_);
        }
    }

    void readExtension() {
        readChunk(
            lines_,
            [&](const Statement& line) {
                if (line.keyword() != crossfadeCutKey) return;
                if (const auto seconds = line.real(1)) item_.crossfadeCut = *seconds;
            },
            [&](std::string_view) { skipChunk(lines_); });
    }

    /// A negative factor inverts the polarity.
    void setVolume(double factor) {
        take_.volume = std::abs(factor);
        // Within a take the flag is only ever set, so a later positive factor does not clear it.
        take_.polarityInverted |= factor < 0;
    }

    void startTake(bool selected) {
        finishTake();
        take_ = {};
        // A further take starts at the item's volume, which stands unless a volume line of its own
        // replaces it.
        take_.volume = itemVolume_;
        takeIsActive_ = selected;
        // Once the previous take is stored, the count of takes is the index that this one will
        // get. Before finishTake() it would be one too low.
        if (selected) item_.activeTakeIndex = std::ssize(item_.takes);
    }

    /// Only the take that plays is kept twice, among the takes and as the item's own; the others move.
    void finishTake() {
        // The cast moves just the common take fields; the effects and MIDI data of a take that
        // does not play are dropped.
        if (!takeIsActive_) return item_.takes.push_back(std::move(static_cast<RPPTake&>(take_)));
        // The copy has to precede the move below, which empties take_. The assignment there
        // replaces the inherited take fields and leaves the item's own, such as its position,
        // alone.
        item_.takes.push_back(take_);
        static_cast<RPPActiveTake&>(item_) = std::move(take_);
    }

    LineCursor& lines_;
    RPPItem item_;
    RPPActiveTake take_;
    // The first take has no TAKE line to select it, so it counts as active from the start. A later
    // selected take overwrites its details in the item.
    bool takeIsActive_ = true;
    double itemVolume_ = 1;
};

}  // namespace

RPPItem parseItem(LineCursor& lines) { return ItemReader(lines).read(); }

}  // namespace quorvel::rpp::read
