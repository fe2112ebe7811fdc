#include "ptx/read/import.hpp"

#include <exception>
#include <system_error>
#include <unordered_set>

#include "media/source_lookups.hpp"
#include "model/track_builder.hpp"
#include "model/value_ranges.hpp"
#include "platform/files.hpp"
#include "ptx/format/container.hpp"
#include "ptx/format/registry.hpp"
#include "ptx/read/faders.hpp"
#include "ptx/read/midi.hpp"
#include "ptx/read/routing.hpp"
#include "ptx/read/sources.hpp"
#include "ptx/read/track_state.hpp"
#include "support/collections.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

/// Where the media of a session are looked for when they are not at their recorded paths.
struct MediaFolders {
    std::optional<std::string> audio;
    std::optional<std::string> video;
};

/// What the session says of itself. A sample rate that no session holds is damage, refused as the reader refuses any.
PTXSessionInfo readSoundSessionInfo(const PTXParser& parser) {
    PTXSessionInfo info = readSessionInfo(parser);
    try {
        refuseRateNoSessionHolds(info.sampleRate);
    } catch (const Error& refusal) {
        throw PTXImportError(refusal.what());
    }
    return info;
}

ZelSession sessionWithSettings(const PTXSessionInfo& info, PTXHeaderInfo header) {
    ZelSession session;
    session.sampleRate = info.sampleRate;
    session.bitDepth = info.bitDepth;
    session.frameRate = info.frameRate;
    session.panDepthDB = info.panDepthDB;
    session.interleaved = info.interleaved;
    session.lengthSeconds = info.lengthSeconds;
    session.mainTimeScale = info.mainTimeScale;
    if (info.startFrames) {
        session.startTcSeconds = secondsOfFrames(static_cast<double>(*info.startFrames),
                                                 info.frameRate.value_or(ZelFrameRate{}).nominalFramesPerSecond());
    }
    session.ptProduct = std::move(header.ptProduct);
    session.ptVersion = std::move(header.ptVersion);
    session.ptPlatform = std::move(header.ptPlatform);
    return session;
}

/// What the reading stages found, before the tracks are built from it.
struct ReadSession {
    ZelSession session;
    PTTrackRecords records;
    std::vector<std::string> leftBehind;
    std::vector<std::string> unreadBlocks;
};

std::string blockName(ContentType type, size_t offset) {
    return fmt::format("block 0x{:04X} at byte {}", static_cast<uint16_t>(type), offset);
}

/// What opens a placement list or a region.
std::string_view openingName(ContentType kind) {
    return kind == ContentType::clipPlacement ? "clip placement" : "region entry";
}

/// The line for a block whose size runs past its parent.
std::string describeOverrun(const BlockOverrun& overrun) {
    const std::string where =
        overrun.parent ? "inside " + blockName(*overrun.parent, overrun.parentOffset) : "at the top level";
    return fmt::format(
        "The session is damaged: {} ({}) states {} bytes where {} are left, so what it holds was not "
        "read; the clips, files or tracks in it are missing.",
        blockName(overrun.type, overrun.offset), where, overrun.claimedSize, overrun.room);
}

/// The line for a registry that disagrees with the blocks, which the readers do without.
std::string describeRegistryFault(const StructureFault& fault) {
    const std::string registry = "its registry (" + blockName(ContentType::registry, fault.offset) + ")";
    std::string what;
    switch (fault.kind) {
        case StructureFaultKind::registryCount:
            what = fmt::format("{} counts {} entries and holds {}", registry, fault.stated, fault.held);
            break;
        case StructureFaultKind::registryBroken:
            what = fmt::format("the entries of {} do not read whole from byte {} on", registry, fault.at);
            break;
        case StructureFaultKind::registryStray:
            what = fmt::format("{} records block 0x{:04X} at byte {}, where no such block starts", registry,
                               static_cast<uint16_t>(fault.type), fault.at);
            break;
        case StructureFaultKind::registryMember:
            what =
                fault.type == ContentType::trackList
                    ? fmt::format("{} numbers its entry for track {} as track {}", registry, fault.held, fault.stated)
                    : fmt::format("{} records byte {} for strip {}, which lies outside it", registry, fault.at,
                                  fault.stated);
            break;
        default:
            what = fault.type == ContentType::registry
                       ? fmt::format("its header points at byte {}, where no whole registry block starts", fault.at)
                       : fmt::format("{} has no entry for {}", registry, blockName(fault.type, fault.at));
    }
    return "The session is damaged: " + what +
           ". What its other blocks hold was read without it, but Pro Tools may not open the file.";
}

/// The line for a part of the session that the readers pass over though no block in it runs past its parent.
std::string describeStructureFault(const StructureFault& fault) {
    switch (fault.kind) {
        case StructureFaultKind::countDisagrees:
            return fmt::format(
                "The session is damaged: the list {} counts {} entries and holds {}, so not all of it "
                "was read; clips, fades, files or tracks may be missing or take the wrong entry.",
                blockName(fault.type, fault.offset), fault.stated, fault.held);
        case StructureFaultKind::entryMissing:
            return fmt::format(
                "The session is damaged: the channel playlist {} counts {} entries, and entry {} at byte "
                "{} is not one, so a clip or fade of that channel may be missing.",
                blockName(fault.type, fault.offset), fault.stated, fault.held + 1, fault.at);
        case StructureFaultKind::noRegion:
        case StructureFaultKind::noFade:
        case StructureFaultKind::noGroup: {
            const std::string_view what = fault.kind == StructureFaultKind::noFade    ? "fade"
                                          : fault.kind == StructureFaultKind::noGroup ? "clip group"
                                                                                      : "region";
            return fmt::format(
                "The session is damaged: the placement {} names {} {}, and the session holds {}, so that {} was not "
                "read.",
                blockName(fault.type, fault.offset), what, fault.stated, fault.held,
                fault.kind == StructureFaultKind::noRegion ? "clip" : what);
        }
        case StructureFaultKind::entryDamaged:
            return fmt::format(
                "The session is damaged: the entry at byte {} of the channel playlist {} states version {}; it was "
                "read by its place, as the entry that stands there.",
                fault.at, blockName(fault.type, fault.offset), fault.stated);
        case StructureFaultKind::channelCutShort:
            return fmt::format(
                "The session is damaged: the channel playlist {} is cut short before its name and the count of its "
                "entries, so the clips and fades of that channel were not read.",
                blockName(fault.type, fault.offset));
        case StructureFaultKind::openingDamaged:
            return fmt::format(
                "The session is damaged: the header of the {} at byte {}, which opens {}, states version {} and "
                "content type 0x{:04X}; it was read by its place, as the {} that stands there.",
                openingName(fault.opening), fault.offset, blockName(fault.type, fault.at), fault.stated, fault.held,
                openingName(fault.opening));
        case StructureFaultKind::openingMissing:
            return fmt::format(
                "The session is damaged: {} does not open with a whole {}, so {} was not read.",
                blockName(fault.type, fault.offset), openingName(fault.opening),
                fault.opening == ContentType::clipPlacement ? "the clip or fade in it" : "the region that it holds");
        case StructureFaultKind::registryCount:
        case StructureFaultKind::registryBroken:
        case StructureFaultKind::registryStray:
        case StructureFaultKind::registryMember:
        case StructureFaultKind::registryMissing: return describeRegistryFault(fault);
        case StructureFaultKind::buriedBlock:
            return fmt::format(
                "The session is damaged: {}, which its registry records {}, lies inside {}, whose size runs over it, "
                "so what it holds was not read; the clips, files or tracks in it are missing or on another track.",
                blockName(fault.type, fault.offset),
                fault.stated == registryTopLevel ? "at the top level" : "in " + blockName(fault.opening, fault.stated),
                blockName(ContentType{static_cast<uint16_t>(fault.held)}, fault.at));
        case StructureFaultKind::noBlock: break;
    }
    return fmt::format(
        "The session is damaged: no whole block starts at byte {}, where {} ends, so the blocks "
        "from there on were not read as they stand; tracks, clips, automation or files in them may "
        "be missing.",
        fault.offset, blockName(fault.type, fault.at));
}

/// A line for each place where the session's readers pass over what it holds: a block whose size runs past its
/// parent, a list whose count disagrees with its entries, a channel playlist whose entries break off, top-level
/// blocks that do not follow one another. Of many, the first few and their number.
std::vector<std::string> describeDamage(const PTXParser& parser) {
    constexpr size_t mostLines = 10;
    const std::vector<BlockOverrun> overruns = parser.overruns();
    const std::vector<StructureFault> faults = parser.structureFaults();
    std::vector<std::pair<size_t, std::string>> found;
    found.reserve(overruns.size() + faults.size());
    for (const BlockOverrun& overrun : overruns) found.emplace_back(overrun.offset, describeOverrun(overrun));
    for (const StructureFault& fault : faults) found.emplace_back(fault.offset, describeStructureFault(fault));
    std::ranges::stable_sort(found, {}, &std::pair<size_t, std::string>::first);
    std::vector<std::string> lines;
    for (auto& [offset, line] : std::span(found).first(std::min(found.size(), mostLines))) {
        lines.push_back(std::move(line));
    }
    if (found.size() > mostLines) {
        lines.push_back(fmt::format("The session is damaged in {} more places, where its blocks do not read whole.",
                                    found.size() - mostLines));
    }
    return lines;
}

/// One run of the reading stages.
class Import {
public:
    Import(const PTXParser& parser, MediaFolders folders, const ProgressCallback& progress)
        : parser_(parser),
          folders_(std::move(folders)),
          progress_(progress),
          info_(readSoundSessionInfo(parser)),
          clock_(parser, info_),
          allowance_(parser),
          session_(sessionWithSettings(info_, readHeaderInfo(parser))) {}

    Import(const Import&) = delete;
    Import& operator=(const Import&) = delete;

    /// The look-up of where the files lie reads what this holds, and a thread that reads headers ahead may hold it
    /// too, so it is waited for here.
    ~Import() {
        if (audioPaths_.valid()) audioPaths_.wait();
    }

    ReadSession run() && {
        report("Finding tracks...");
        lookUpSources();
        tracks_ = readTracks(parser_);
        findRegions();
        findPlaylists();
        readLaterStagesAhead();
        findClips();
        findAutomation();
        findRulers();
        findRouting();
        findVideo();
        report("Building session...");
        return {std::move(session_), std::move(records_), std::move(leftBehind_), std::move(damage_)};
    }

private:
    void report(const std::string& text) const {
        if (progress_) progress_(text);
    }

    ClipContext clipContext() { return {parser_, clock_, owners_, allowance_}; }

    void addToPool(const PTXPoolFile& file, const std::optional<std::string>& folder) {
        if (file.name.empty()) return;
        session_.poolFiles.push_back({locatePoolFile(file, folder), file.name, file.frames, file.channels});
    }

    void lookUpSources() {
        // Where each file lies is a question to the disk for each, which no stage before the pool is built asks,
        // so it is looked up beside them, from before the tracks are read. The files stay as they are until then. A
        // session whose files cannot be read fails as it would with them read after its tracks and regions.
        try {
            audioFiles_ = resolveAudioFiles(parser_, folders_.audio);
            audioPaths_ = startBeside([this] {
                              return mapped(audioFiles_, [&](const PTXPoolFile& file) {
                                  return file.name.empty() ? std::string() : locatePoolFile(file, folders_.audio);
                              });
                          }).share();
        } catch (...) {
            unresolved_ = std::current_exception();
        }
    }

    void findRegions() {
        report("Finding regions...");
        regions_ = readRegions(parser_, ContentType::audioRegions, ContentType::audioRegion);
        report(fmt::format("Resolving source files ({} regions)...", regions_.size()));
        if (unresolved_) std::rethrow_exception(unresolved_);
        resolvePolyChannels(regions_, audioFiles_, folders_.audio);
    }

    /// The headers of the files that clips play are read for the writer that follows, beside the stages after the
    /// clips; those of the files that no clip plays are not asked for. Where the files lie may still be being looked
    /// up: the first thread that reads them waits for it, not this one, and a failure is met again where the pool is
    /// built.
    void readPlayedHeadersAhead() {
        std::unordered_set<std::string_view> played;
        for (const PTTrackClips& track : records_.builtClips) {
            for (const ZelNestedClip& clip : track.clips) {
                if (clip.sourceFile) played.insert(*clip.sourceFile);
            }
        }
        std::vector<size_t> playedFiles;
        for (size_t i = 0; i < audioFiles_.size(); ++i) {
            if (played.contains(audioFiles_[i].name)) playedFiles.push_back(i);
        }
        if (playedFiles.empty() || !audioPaths_.valid()) return;
        readSourceHeadersAhead([found = audioPaths_, playedFiles = std::move(playedFiles)] {
            const std::vector<std::string>& paths = found.get();
            return mapped(playedFiles, [&](size_t i) { return paths[i]; });
        });
    }

    void addAudioToPool() {
        std::vector<std::string> paths = audioPaths_.get();
        session_.poolFiles.reserve(session_.poolFiles.size() + audioFiles_.size());
        for (size_t i = 0; i < audioFiles_.size(); ++i) {
            const PTXPoolFile& file = audioFiles_[i];
            if (!file.name.empty()) {
                session_.poolFiles.push_back({std::move(paths[i]), file.name, file.frames, file.channels});
            }
            if (file.path) session_.audioAbsPaths[file.name] = *file.path;
        }
    }

    void findPlaylists() {
        report("Finding playlists...");
        owners_ = readPlaylists(parser_, tracks_, regions_);
        report("Detecting channel formats...");
        for (size_t i = 0; i < tracks_.size(); ++i) {
            PTXTrack& track = tracks_[i];
            const auto& playlists = owners_[i].playlists;
            track.format = detectChannelFormat(owners_[i]);
            records_.tracks.push_back(
                {track.name, {kindText(track.kind), track.format, readTrackState(track).isTickBased}});
            if (playlists.size() > 1) {
                records_.playlistGroups[track.name] = mapped(playlists, [](const auto& each) { return each.name; });
            }
        }
    }

    void findClips() {
        report("Finding clips...");
        AudioClips audio = readAudioClips(clipContext(), regions_, audioFiles_);
        records_.builtClips = std::move(audio.tracks);
        appendAll(leftBehind_, std::move(audio.emptyGroups));
        damage_ = std::move(audio.damage);
        if (audio.unheldGains) leftBehind_.push_back(std::move(*audio.unheldGains));
        report("Finding MIDI clips...");
        MIDIClips midi = readMIDIClips(clipContext());
        appendAll(records_.clips, std::move(midi.clips));
        if (midi.damage) damage_.push_back(std::move(*midi.damage));
        readPlayedHeadersAhead();
    }

    /// The stages after the clips, in their order.
    enum LaterStage : size_t { automationStage, rulersStage, routingStage };

    /// What the stages after the clips read: they ask for the image, the tracks and the clock only.
    struct LaterStages {
        PTAutomation automation;
        std::vector<ZelMarker> markers;
        std::vector<ZelTempoPoint> tempoMap;
        std::vector<ZelMeterPoint> meterMap;
        int64_t tickOriginSample = 0;
        PTXRoutingData routing;
        size_t routingSpent = 0;  ///< Of an allowance of its own, to be taken from the session's in its turn.
        size_t stagesRead = 0;    ///< Before the one that failed, if one did.
        std::exception_ptr failure;
    };

    static PTAutomation readAutomation(const std::vector<PTXTrack>& tracks, const SessionClock& clock) {
        PTAutomation automation;
        for (const PTXTrack& track : tracks) {
            FaderLanes lanes = readTrackLanes(track, clock);
            automation.volume[track.name] = mapped(lanes.volume, [](const VolumePoint& point) {
                return PTAutomationPoint{point.pos, rawGainTenths(point.dB), point.dB};
            });
            automation.mute[track.name] = std::move(lanes.mute);
            automation.pan[track.name] = std::move(lanes.pan);
            automation.panR[track.name] = std::move(lanes.panR);
        }
        return automation;
    }

    /// The automation, the rulers and the routing are read beside the clips, in their order, and taken in their
    /// turn, each failing where it would have. The routing spends an allowance of its own, which the session's is
    /// charged with when the routing is taken: it fails as it would have with one allowance for both.
    void readLaterStagesAhead() {
        try {
            laterStages_ = startBeside([this] { return readLaterStages(); });
        } catch (const std::system_error&) {
            // Without a thread to spare, they are read in their turn.
        }
    }

    LaterStages readLaterStages() const {
        LaterStages later;
        Allowance own(parser_);
        try {
            later.automation = readAutomation(tracks_, clock_);
            ++later.stagesRead;
            later.markers = readMarkers(parser_, clock_);
            later.tempoMap = readTempoMap(parser_);
            later.meterMap = readMeterMap(parser_);
            later.tickOriginSample = sampleOfTickZero(parser_);
            ++later.stagesRead;
            later.routing = parseRouting(parser_, tracks_, clock_, own);
            ++later.stagesRead;
        } catch (...) {
            later.failure = std::current_exception();
        }
        later.routingSpent = own.spent();
        return later;
    }

    LaterStages& laterStages() {
        if (!laterStagesRead_) laterStagesRead_ = laterStages_.valid() ? laterStages_.get() : readLaterStages();
        return *laterStagesRead_;
    }

    /// Rethrows the failure of the later stage `stage`, once the ones before it are taken.
    void requireLaterStage(LaterStage stage) {
        if (laterStages().stagesRead == stage && laterStages().failure) std::rethrow_exception(laterStages().failure);
    }

    void findAutomation() {
        report("Finding automation...");
        requireLaterStage(automationStage);
        records_.automation = std::move(laterStages().automation);
    }

    void findRulers() {
        report("Finding markers...");
        requireLaterStage(rulersStage);
        LaterStages& later = laterStages();
        session_.markers = std::move(later.markers);
        session_.tempoMap = std::move(later.tempoMap);
        session_.meterMap = std::move(later.meterMap);
        session_.tickOriginSample = later.tickOriginSample;
        session_.tempo = session_.tempoMap.empty() ? defaultBPM : session_.tempoMap.front().bpm;
    }

    void findRouting() {
        report("Finding routing...");
        LaterStages& later = laterStages();
        allowance_.spend(later.routingSpent);
        requireLaterStage(routingStage);
        PTXRoutingData& routing = later.routing;
        session_.buses = std::move(routing.buses);
        session_.hardwarePaths = std::move(routing.hardwarePaths);
        session_.hasRoutingData = true;
        records_.routing = std::move(routing.tracks);
    }

    void findVideo() {
        addAudioToPool();
        report("Finding video...");
        const auto files = readVideoFiles(parser_);
        for (const PTXPoolFile& file : files) addToPool(file, folders_.video);
        VideoClips video = readVideoClips(clipContext(), files);
        session_.videoClips = std::move(video.clips);
        if (video.damage) damage_.push_back(std::move(*video.damage));
    }

    const PTXParser& parser_;
    MediaFolders folders_;
    const ProgressCallback& progress_;
    PTXSessionInfo info_;
    SessionClock clock_;
    Allowance allowance_;

    std::vector<PTXTrack> tracks_;
    std::vector<PTXRegion> regions_;
    std::vector<PTXPoolFile> audioFiles_;
    std::vector<TrackPlaylists> owners_;
    PTTrackRecords records_;
    ZelSession session_;
    std::vector<std::string> leftBehind_;
    std::vector<std::string> damage_;  ///< What the readers find damaged as they read.
    std::exception_ptr unresolved_;    ///< Why the session's files could not be read.
    std::optional<LaterStages> laterStagesRead_;
    // Last, so that they are waited for before what they read is freed.
    Beside<LaterStages> laterStages_;
    std::shared_future<std::vector<std::string>> audioPaths_;
};

ReadSession readSession(const PTXParser& parser, MediaFolders folders, const ProgressCallback& progress) {
    requireWholeSession(parser);
    // The walk for damaged blocks visits every block of the image and the reading stages never ask for what it
    // finds, so it runs beside them; the image stays as it is while both read it.
    Beside<std::vector<std::string>> unread = startBeside([&parser] { return describeDamage(parser); });
    ReadSession read = Import(parser, std::move(folders), progress).run();
    std::vector<std::string> found = std::move(read.unreadBlocks);
    read.unreadBlocks = unread.get();
    appendAll(read.unreadBlocks, std::move(found));
    return read;
}

/// A line for the fades that lie at the edge of no clip of their channel, which no clip takes, as a damaged position
/// leaves them; of many, the first few.
std::optional<std::string> describeFadesLeftOut(const std::vector<int64_t>& starts, const ZelSession& session) {
    constexpr size_t mostNamed = 5;
    std::vector<bool> taken(starts.size());
    for (const ZelTrack& track : session.tracks) {
        for (const ZelNestedClip& clip : track.clips) {
            for (const ZelFade& fade : clip.fades) {
                if (const auto index = fade.sourceIndex; index >= 0 && std::cmp_less(index, taken.size())) {
                    taken[static_cast<size_t>(index)] = true;
                }
            }
        }
    }
    std::vector<std::string> named;
    size_t left = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        if (taken[i] || ++left > mostNamed) continue;
        named.push_back(
            fmt::format("{:.3f} s", static_cast<double>(starts[i]) / static_cast<double>(session.sampleRate)));
    }
    if (left == 0) return std::nullopt;
    const std::string more = left > mostNamed ? fmt::format(" and {} more", left - mostNamed) : "";
    return fmt::format("The session is damaged: {} {} at the edge of no clip of {} channel, and {} left out: at {}{}.",
                       counted(left, "fade"), left == 1 ? "lies" : "lie", left == 1 ? "its" : "their", isOrAre(left),
                       joined(named, ", "), more);
}

ImportedSession built(ReadSession read) {
    const std::vector<int64_t> fadeStarts =
        mapped(numberedFades(read.records), [](const PTFade* fade) { return fade->start; });
    read.session.tracks = buildZelTracks(std::move(read.records));
    if (auto line = describeFadesLeftOut(fadeStarts, read.session)) read.unreadBlocks.push_back(std::move(*line));
    // What a damaged session holds beyond what any session can, such as a clip gain of a million dB, is brought in;
    // what has no value to be brought to, such as a meter of 70,000 beats to the bar, is damage the session is refused
    // for.
    try {
        appendAll(read.leftBehind, bringIntoRange(read.session));
    } catch (const Error& refusal) {
        throw PTXImportError(refusal.what());
    }
    read.leftBehind.insert(read.leftBehind.begin(), read.unreadBlocks.begin(), read.unreadBlocks.end());
    return {{std::move(read.session)}, std::move(read.leftBehind), std::move(read.unreadBlocks)};
}

}  // namespace

void requireWholeSession(const PTXParser& parser) {
    if (!hasSessionSignature(parser.data())) throw PTXImportError("The file is not a Pro Tools session.");
    if (parser.isComplete() && parser.find(ContentType::sessionFormat) && parser.find(ContentType::trackList)) return;
    // An older format scrambles and lays out its blocks otherwise, so none of it reads as a session here.
    if (!hasPTXScrambling(parser.data())) {
        throw PTXImportError(
            "The file is a session of an older Pro Tools format (.ptf or .pts), which is not read; open it in Pro "
            "Tools and save it as a .ptx session.");
    }
    throw PTXImportError("The Pro Tools session is cut short or damaged.");
}

ImportedSession importPTXSessionTelling(const std::string& path, const std::optional<std::string>& audioFolder,
                                        const ProgressCallback& progress) {
    if (progress) progress("Loading PTX file...");
    const std::string folder = parentPath(absolutePath(path));
    // The file and what was read from it are freed before the tracks are built, which take as much memory again.
    ReadSession read =
        readSession(PTXParser::open(path),
                    {audioFolder.value_or(joinPath(folder, "Audio Files")), joinPath(folder, "Video Files")}, progress);
    return built(std::move(read));
}

ZelFlatSession importPTXSession(const std::string& path, const std::optional<std::string>& audioFolder,
                                const ProgressCallback& progress) {
    return importPTXSessionTelling(path, audioFolder, progress).session;
}

ImportedSession importPTXSessionTelling(const PTXParser& parser, const std::optional<std::string>& audioFolder,
                                        const ProgressCallback& progress) {
    return built(readSession(parser, {audioFolder}, progress));
}

ZelFlatSession importPTXSession(const PTXParser& parser, const std::optional<std::string>& audioFolder,
                                const ProgressCallback& progress) {
    return importPTXSessionTelling(parser, audioFolder, progress).session;
}

PTXParser openWholeSession(const std::string& path) {
    PTXParser parser = PTXParser::open(path);
    requireWholeSession(parser);
    return parser;
}

}  // namespace quorvel::ptx::read
