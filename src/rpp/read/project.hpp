#pragma once

#include <memory>

#include "rpp/read/track.hpp"
#include "rpp/read/unread_values.hpp"
#include "timing/samples.hpp"

namespace quorvel::rpp::read {

/// A MARKER line. A region is two of them with one `id`, the second without a name.
struct RPPMarker {
    int64_t id = 0;
    double position = 0;
    std::string name;
    int64_t color = 0;
    bool isRegion = false;
    int64_t lane = 1;
    /// Whether its number and its position read; the line of one that does not is named, and the marker left out.
    bool idReads = true;
    bool positionReads = true;
    bool operator==(const RPPMarker&) const = default;
};

/// Where the text of a project ends while chunks are still open, as when a save or a copy was cut off.
struct RPPCutShort {
    int64_t lastLine = 0;                 ///< The number of the text's last line, counting from 1.
    std::vector<std::string> openChunks;  ///< Outermost first, the project's own chunk included.
    int64_t trackCount = 0;               ///< The tracks that were begun, the last of which may be incomplete.

    bool operator==(const RPPCutShort&) const = default;
};

/// What a conversion needs of a .rpp file. Numbers are as written, so any of them may be absurd or not finite.
struct RPPProject {
    struct TimeSignature {
        int64_t num = 4;
        int64_t denom = 4;

        bool operator==(const TimeSignature&) const = default;
    };

    int64_t sampleRate = defaultSampleRate;
    double tempo = 120;
    TimeSignature timeSignature;
    double panLaw = 1;
    double projectOffset = 0;                ///< The time at which the project starts, in seconds.
    int64_t frameRateCode = 5;               ///< One of `timeModeRates`, which the two below tell apart.
    std::optional<int64_t> frameRateFrames;  ///< The nominal frames per second of the TIMEMODE line.
    std::optional<int64_t> frameRateKind;    ///< A `TimecodeRateKind`.
    std::optional<int64_t> timeMode;
    std::optional<int64_t> timeLockMode;
    std::map<int64_t, int64_t> rulerLanes;  ///< The timebase of each marker lane.
    std::string version;                    ///< With its quotes.
    std::vector<RPPMarker> markers;
    std::vector<RPPTempoPoint> tempoPoints;
    std::vector<RPPTrack> tracks;
    std::map<std::string, std::string> trackNotes;  ///< By `RPPTrack::guid`.
    std::vector<RPPHWOut> masterHardwareOutputs;
    std::vector<RPPPlugin> masterFX;
    int64_t masterChannels = 2;
    double masterVolume = 1;
    double masterPan = 0;  ///< From the left at -1 to the right at 1.
    std::vector<RPPEnvPoint> masterVolumeEnvelope;
    /// The chunks of the master's other envelopes that hold points and are switched on, such as "MASTERPANENV2".
    std::vector<std::string> masterEnvelopesUnread;
    std::string masterFaderName;          ///< Of the Pro Tools master fader that the master stands for; empty for none.
    std::optional<RPPCutShort> cutShort;  ///< Set when the text ends before its chunks close.
    std::optional<int64_t> textBehindEnd;      ///< The first line behind the project's end that holds more than spaces.
    std::vector<RPPUnreadValue> unreadValues;  ///< The values of its lines that do not read as numbers.

    bool operator==(const RPPProject&) const = default;
};

/// Reads the text of a project. It never fails: what the text does not give keeps its default.
RPPProject parse(std::string_view text);

/// The same, reading the tracks on threads of their own or not whatever the size of the text; both read alike.
RPPProject parse(std::string_view text, bool readsTracksAhead);

/// The same for a text that `owner` keeps alive: a name that is most of the text is kept in it rather than copied.
RPPProject parse(std::string_view text, std::shared_ptr<const void> owner);

/// The sample nearest to a time of the project, or empty when that is no 64-bit number. Every time of a project
/// becomes samples through this, so that a time written from a sample, with the digits that a project holds, comes
/// back to that sample.
std::optional<int64_t> nearestSample(double seconds, int64_t sampleRate);

}  // namespace quorvel::rpp::read
