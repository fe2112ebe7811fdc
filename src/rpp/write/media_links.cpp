#include "rpp/write/media_links.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "media/audio_info.hpp"
#include "media/probe.hpp"
#include "media/source_lookups.hpp"
#include "media/tools.hpp"
#include "media/transcode.hpp"
#include "platform/atomic_file.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::write {
namespace {

constexpr size_t maxListedFiles = 5;

struct Copy {
    std::string_view name;  ///< As the clips have it.
    std::string source;
    std::string fileName;
    bool wasWritten = false;
    std::optional<std::string> failure;
    bool isUnwritten = false;             ///< The failure was the destination's.
    bool isNoAudio = false;               ///< No audio reader reads the source, so it was not copied.
    std::optional<std::string> cutShort;  ///< What the report says of a source that ends before its samples do.
    int64_t sampleRate = 0;               ///< As its header gives it, where one was read.
};

/// Why no audio reader reads a file, if none does: neither the header reader nor ffprobe, which knows the compressed
/// formats that REAPER plays too. Without ffprobe, a compressed format is known by its extension.
std::optional<std::string> whyNoAudio(const std::string& path, std::optional<std::string>& cutShort,
                                      int64_t* sampleRate = nullptr) {
    cutShort = cutShortWarning(path);
    try {
        const PTXAudioFileInfo info = readAudioInfo(path);
        if (sampleRate) *sampleRate = info.sampleRate;
        return std::nullopt;
    } catch (const NoAudioError& error) {
        return error.errorDescription();
    } catch (const Error& error) {
        const bool isAudio =
            isFFprobeInstalled() ? probeAudioFormat(path).has_value() : AudioTranscode::hasTranscodedExtension(path);
        if (isAudio) return std::nullopt;
        return error.errorDescription();
    }
}

void warnNoAudio(const std::string& source, const std::string& why) {
    logWarning("Could not read header of '{}' — {}. Linking as-is.", lastPathComponent(source), why);
}

/// What of a file's header, read now and not kept, this look needs: a project of many files would otherwise hold the
/// headers of all of them.
struct HeaderLook {
    bool leavesNoDoubt = false;
    int64_t sampleRate = 0;
};

HeaderLook lookAtHeader(const std::string& path) {
    try {
        const WAVMerger::WAVInfo info = WAVMerger::readInfo(path);
        return {info.leavesNoDoubt(), info.sampleRate};
    } catch (const Error&) {
        return {};
    }
}

/// Pro Tools plays a file's samples at the session's rate, whatever its own; REAPER plays it at its own. Names the
/// files, with their rates, that the session plays faster or slower than they are. No rate is given for a source
/// that plays each file at its own rate.
void warnOfOtherRates(std::vector<std::pair<std::string_view, int64_t>> files, std::optional<int64_t> sessionRate) {
    if (!sessionRate) return;
    std::erase_if(files, [&](const auto& file) { return file.second <= 0 || file.second == *sessionRate; });
    if (files.empty()) return;
    std::ranges::sort(files);
    const std::span listed = std::span(files).first(std::min(files.size(), maxListedFiles));
    std::string names;
    for (const auto& [name, rate] : listed) {
        names += fmt::format("{}'{}' ({} Hz)", names.empty() ? "" : ", ", lastPathComponent(name), rate);
    }
    if (files.size() > listed.size()) names += fmt::format(", +{} more", files.size() - listed.size());
    logWarning(
        "{} not at the session's {} Hz: {}. Pro Tools plays a file at the session's rate, faster or slower and at "
        "another pitch, REAPER at its own, so its items play other audio than the session's clips",
        counted(files.size(), "file"), *sessionRate, names);
}

/// What the report says of a file linked where it lies that holds no audio or ends before its samples do.
struct LinkFault {
    size_t index = 0;  ///< Among the links, for the order of the report.
    std::optional<std::string> noAudio;
    std::optional<std::string> cutShort;
};

/// Names each file linked where it lies that holds no audio or ends before its samples do, as a copy of it would be
/// named: REAPER plays it as it is, and its clips would play silence behind a bare OK. A header that the run has read
/// already is taken as it is; the rest are read side by side. The files of `otherRates`, copies, are named at another
/// rate in the same line as these.
void checkLinks(const std::vector<const std::string*>& sources,
                std::vector<std::pair<std::string_view, int64_t>> otherRates, std::optional<int64_t> sessionRate) {
    const std::vector<std::optional<WAVMerger::WAVInfo>> read =
        sourceHeadersRead(mapped(sources, [](const std::string* source) { return *source; }));
    // Most headers were read before, and a thread is started only for each few dozen of those that were not.
    std::vector<size_t> suspect;
    std::vector<size_t> unread;
    std::vector<std::pair<std::string_view, int64_t>> rates(sources.size());
    for (size_t index = 0; index < sources.size(); ++index) {
        rates[index].first = *sources[index];
        if (!read[index]) {
            unread.push_back(index);
            continue;
        }
        rates[index].second = read[index]->sampleRate;
        if (!read[index]->leavesNoDoubt()) suspect.push_back(index);
    }
    std::mutex mutex;
    parallelFor(
        unread.size(),
        [&](size_t index) {
            const HeaderLook look = lookAtHeader(*sources[unread[index]]);
            rates[unread[index]].second = look.sampleRate;
            if (look.leavesNoDoubt) return;
            const std::lock_guard lock(mutex);
            suspect.push_back(unread[index]);
        },
        threadsForFiles(unread.size()));
    appendAll(rates, std::move(otherRates));
    warnOfOtherRates(std::move(rates), sessionRate);
    std::vector<LinkFault> faults(suspect.size());
    parallelFor(
        suspect.size(),
        [&](size_t index) {
            faults[index].index = suspect[index];
            faults[index].noAudio = whyNoAudio(*sources[suspect[index]], faults[index].cutShort);
        },
        threadsForFiles(suspect.size()));
    std::ranges::sort(faults, {}, &LinkFault::index);
    for (const LinkFault& fault : faults) {
        if (fault.cutShort) logWarning("{}", *fault.cutShort);
        if (fault.noAudio) warnNoAudio(*sources[fault.index], *fault.noAudio);
    }
}

enum class Content { audio, any };

/// A copy that an earlier run made is left as it is while it holds what its source holds now. Audio that no reader
/// reads is not copied at all.
void runCopies(std::vector<Copy>& copies, MediaFolder& folder, Content content, const FileTally& tally) {
    const std::string_view doing = content == Content::audio ? "Copying audio files" : "Copying video files";
    if (content == Content::audio) {
        parallelFor(copies.size(), [&](size_t index) {
            Copy& copy = copies[index];
            copy.failure = whyNoAudio(copy.source, copy.cutShort, &copy.sampleRate);
            copy.isNoAudio = copy.failure.has_value();
        });
    }
    if (std::ranges::any_of(copies, [](const Copy& copy) { return !copy.isNoAudio; })) createMediaFolder(folder);
    parallelFor(copies.size(), [&](size_t index) {
        Copy& copy = copies[index];
        const std::string destination = folder.diskPath(copy.fileName);
        // A source that already lies where its copy would go, such as in the session's own folder, is used there.
        if (!copy.isNoAudio && !isSameFile(destination, copy.source) && !isCopyOf(destination, copy.source)) {
            try {
                copyFileAtomically(copy.source, destination);
                copy.wasWritten = true;
            } catch (const Error& error) {
                copy.failure = error.what();
                copy.isUnwritten = dynamic_cast<const WriteError*>(&error) != nullptr;
            }
        }
        tally.made(doing);
    });
}

/// A project names each file on a line of its own, which a path that holds a line break would end in its middle.
bool canBeNamed(std::string_view path) { return isOneLine(path); }

std::string unnamedPathWarning(std::string_view name) {
    return fmt::format(
        "'{}' lies at a path that holds a line break, which a project cannot name: its items play "
        "nothing in REAPER until it is renamed, or copied with the project's media",
        name);
}

class AudioLinker {
public:
    AudioLinker(const Conversion& conversion, AudioFiles& audio)
        : composer_(conversion.composer),
          audio_(audio),
          tally_(conversion.tally),
          copiesFiles_(composer_.options.copyAllAudio && composer_.outputDir) {}

    /// `reach` is the sample of the file up to which a clip plays it, or 0 for a clip that repeats it.
    void add(std::string_view name, int64_t reach) {
        // The clips of a track mostly play one file after another; a file is looked up once for each run of its clips.
        if (!furthest_ || name != lastName_) {
            const auto [entry, isNew] = links_.paths.try_emplace(name);
            if (isNew) entry->second = pathOf(name);
            lastName_ = name;
            furthest_ = &reaches_[name];
        }
        *furthest_ = std::max(*furthest_, reach);
    }

    /// A file that a merge or an extraction made an item's file of, which plays at its rate and holds what it holds, as
    /// far as `reach`: it is checked as a file linked where it lies is, once, and not again where an item plays it as
    /// it is.
    void addMadeFrom(std::string_view name, int64_t reach) {
        const AudioFiles::Source& source = audio_.locateSourceFile(name);
        if (!source.exists) return;
        madeFrom_.try_emplace(name, &source.path());
        int64_t& furthest = reaches_[name];
        furthest = std::max(furthest, reach);
    }

    AudioLinks finish() && {
        const std::optional<int64_t> sessionRate =
            composer_.sourcePlaysFilesAtTheirRates ? std::nullopt : std::optional(composer_.bundle.sampleRate);
        std::vector<const std::string*> checked = linksInPlace_;
        for (const auto& [name, path] : onlyMadeFrom()) checked.push_back(path);
        runCopies(copies_, audio_.folder, Content::audio, tally_);
        checkLinks(
            checked,
            mapped(copies_, [](const Copy& copy) { return std::pair(std::string_view(copy.source), copy.sampleRate); }),
            sessionRate);
        for (const Copy& copy : copies_) {
            if (copy.cutShort) logWarning("{}", *copy.cutShort);
            if (copy.wasWritten) ++links_.copiedFiles;
            if (copy.failure) linkOriginal(copy);
            if (copy.isUnwritten) links_.unwritten.push_back(*copy.failure);
        }
        warnOfClipsPastTheirFiles();
        warnOfUnnamedPaths();
        return std::move(links_);
    }

private:
    /// A file whose path breaks a line, which a project cannot name, is offline there; it is named as such.
    void warnOfUnnamedPaths() {
        std::vector<std::string_view> unnamed;
        for (const auto& [name, path] : links_.paths) {
            if (!canBeNamed(path) && !isOneOf(name, links_.copyMissingSource)) unnamed.push_back(name);
        }
        std::ranges::sort(unnamed);
        for (const std::string_view name : unnamed) {
            links_.copyMissingSource.push_back(name);
            logWarning("{}", unnamedPathWarning(name));
        }
    }

    /// Names each file that holds all its header claims and fewer samples than a clip plays of it: past its end the
    /// item plays silence. A file cut short is named as such already.
    void warnOfClipsPastTheirFiles() const {
        std::vector<std::pair<std::string_view, const std::string*>> files(sources_.begin(), sources_.end());
        appendAll(files, onlyMadeFrom());
        std::vector<std::optional<std::string>> warnings(files.size());
        parallelFor(
            files.size(),
            [&](size_t index) {
                const auto& [name, path] = files[index];
                const int64_t reach = valueOr(reaches_, name, 0);
                const auto info = reach > 0 ? tryReadAudioInfo(*path) : std::nullopt;
                if (!info || info->claimedFrameCount || reach <= info->frameCount) return;
                warnings[index] = fmt::format(
                    "'{}' holds {} samples, and a clip plays it to sample {}: past its end the item plays silence",
                    lastPathComponent(*path), info->frameCount, reach);
            },
            threadsForFiles(files.size()));
        std::vector<std::string> told;
        for (auto& warning : warnings) {
            if (warning) told.push_back(std::move(*warning));
        }
        std::ranges::sort(told);
        for (const std::string& warning : told) logWarning("{}", warning);
    }

    /// The files that made files are made of and that no item plays as it is, in the order of their names.
    std::vector<std::pair<std::string_view, const std::string*>> onlyMadeFrom() const {
        std::vector<std::pair<std::string_view, const std::string*>> files;
        for (const auto& file : madeFrom_) {
            if (!sources_.contains(file.first)) files.push_back(file);
        }
        std::ranges::sort(files);
        return files;
    }

    const std::string* relinkedPath(std::string_view name) const { return composer_.relinkedPath(std::string(name)); }

    /// A path that no other record holds, kept with the links.
    std::string_view made(std::string path) { return links_.madePaths.emplace_back(std::move(path)); }

    std::string_view pathOf(std::string_view name) {
        MediaFolder& folder = audio_.folder;
        if (folder.holdsByName(name)) return name;
        if (const std::string* relinked = relinkedPath(name); relinked && !isRegularFile(*relinked)) {
            links_.copyMissingSource.push_back(name);
            logLine("Relink: override URL not on disk — '{}' (file will appear offline)", *relinked);
            return *relinked;
        }
        const AudioFiles::Source& source = audio_.locateSourceFile(name);
        if (!source.exists) return pathOfMissing(name, source.path());
        sources_.emplace(name, &source.path());
        if (!copiesFiles_) {
            linksInPlace_.push_back(&source.path());
            return source.path();
        }
        copies_.push_back({name, source.path(), folder.claimForCopy(name, source.path())});
        return made(audio_.linkPath(copies_.back().fileName));
    }

    std::string_view pathOfMissing(std::string_view name, const std::string& expectedPath) {
        // Without a folder to look in, the file is linked in the project's media folder, and plays only if it is there.
        if (!composer_.audioDir) {
            if (!isRegularFile(audio_.folder.diskPath(name))) links_.copyMissingSource.push_back(name);
            return made(audio_.linkPath(name));
        }
        if (!copiesFiles_) {
            links_.copyMissingSource.push_back(name);
            return made(audio_.linkPath(name));
        }
        if (isRegularFile(audio_.folder.diskPath(name))) return made(audio_.linkPath(name));
        links_.copyMissingSource.push_back(name);
        logLine("Copy: SOURCE MISSING — '{}' (file will appear offline in Reaper)", expectedPath);
        return expectedPath;
    }

    void linkOriginal(const Copy& copy) {
        links_.paths[copy.name] = made(copy.source);
        links_.copyFailures.emplace_back(copy.name, *copy.failure);
        if (copy.isNoAudio) {
            warnNoAudio(copy.source, *copy.failure);
        } else if (relinkedPath(copy.name)) {
            logLine("Relink copy: FAILED '{}' ← '{}' — {} (linking original)", copy.name, copy.source, *copy.failure);
        } else {
            logLine("Copy: FAILED '{}' — {} (linking original)", copy.name, *copy.failure);
        }
    }

    const RppComposer& composer_;
    AudioFiles& audio_;
    const FileTally& tally_;
    bool copiesFiles_;
    std::vector<Copy> copies_;
    std::vector<const std::string*> linksInPlace_;  ///< The source paths of the files linked where they lie.
    std::unordered_map<std::string_view, const std::string*> madeFrom_;  ///< What made files are made of, by name.
    std::unordered_map<std::string_view, const std::string*> sources_;   ///< The source of each file found, by name.
    std::unordered_map<std::string_view, int64_t> reaches_;              ///< How far into each file its clips play.
    std::string_view lastName_;                                          ///< The file of the clip added last,
    int64_t* furthest_ = nullptr;                                        ///< and how far into it its clips play.
    AudioLinks links_;
};

std::optional<std::string> locateVideoFile(const ZelVideoClip& clip, const RppComposer& composer) {
    const std::string* recorded = clip.absolutePath ? &*clip.absolutePath : nullptr;
    for (const std::string* path : {composer.relinkedPath(clip.sourceFile), recorded}) {
        if (path && isSourceFile(*path)) return absolutePath(*path);
    }
    if (!composer.audioDir) return std::nullopt;
    return joinPath(joinPath(parentPath(absolutePath(*composer.audioDir)), "Video Files"), clip.sourceFile);
}

/// Copies each file once and repoints the items whose copy is there. Adds to `links` why copies could not be written,
/// and how many were.
void copyVideoFiles(const std::vector<VideoItem*>& items, MediaFolder& folder, VideoLinks& links,
                    const FileTally& tally) {
    for (const VideoItem* item : items) folder.names.protect(item->filePath);
    std::vector<Copy> copies;
    std::unordered_map<std::string, size_t> copyIndexes;
    for (VideoItem* item : items) {
        const std::string& name = item->clip->sourceFile;
        if (!isRegularFile(item->filePath)) {
            if (isRegularFile(folder.diskPath(name))) item->filePath = folder.relativePath(name);
        } else if (copyIndexes.emplace(item->filePath, copies.size()).second) {
            copies.push_back({name, item->filePath, folder.claimForCopy(name, item->filePath)});
        }
    }
    runCopies(copies, folder, Content::any, tally);
    for (const Copy& copy : copies) {
        if (copy.failure) logWarning("Video '{}' was not copied: {} (linking original)", copy.name, *copy.failure);
        if (copy.isUnwritten) links.unwritten.push_back(*copy.failure);
        if (copy.wasWritten) ++links.copiedFiles;
    }
    for (VideoItem* item : items) {
        const size_t* index = findValue(copyIndexes, item->filePath);
        if (index && !copies[*index].failure) item->filePath = folder.relativePath(copies[*index].fileName);
    }
}

}  // namespace

AudioLinks linkAudioFiles(const Conversion& conversion, const TrackLayout& layout, AudioFiles& audio) {
    if (!conversion.toggles.clipsAndMedia) return {};
    AudioLinker linker(conversion, audio);
    std::unordered_set<const std::string*> made;
    std::unordered_set<std::string_view> madeFrom;
    // How far into its file a clip plays, or 0 for one that repeats it.
    const auto reachOf = [](const FadedClip& clip) {
        return clip.clip->loop ? 0 : saturatingAdd(clip.sourceIn, saturatingSubtract(clip.end, clip.start));
    };
    for (const PlacedTrack& placed : layout.tracks) {
        for (const ClipGroup& item : placed.entry->items()) {
            if (item.source == ClipGroup::Source::own) {
                linker.add(item.first().file(), reachOf(item.first()));
                continue;
            }
            if (item.filePath) made.insert(item.filePath);
            for (const FadedClip* clip : item.members) {
                madeFrom.insert(clip->file());
                linker.addMadeFrom(clip->file(), reachOf(*clip));
            }
        }
    }
    AudioLinks links = std::move(linker).finish();
    links.madeFiles = made.size();
    links.filesMadeFrom =
        std::ranges::count_if(madeFrom, [&](std::string_view file) { return !links.paths.contains(file); });
    return links;
}

void nameFilesGone(AudioLinks& links) {
    std::vector<std::string_view> gone;
    for (const auto& [name, path] : links.paths) {
        if (isAbsolutePath(path) && !isRegularFile(std::string(path)) && !isOneOf(name, links.copyMissingSource)) {
            gone.push_back(name);
        }
    }
    std::ranges::sort(gone);
    for (const std::string_view name : gone) {
        logWarning(
            "'{}' went from the disk while the run worked: its items play nothing in REAPER until it is put "
            "back",
            name);
    }
    appendAll(links.copyMissingSource, std::move(gone));
}

void logAudioSummary(const AudioLinks& links) {
    const std::span missing(links.copyMissingSource);
    const std::span failures(links.copyFailures);
    if (links.copiedFiles + missing.size() + failures.size() == 0) return;
    // Files that are made from others are counted apart, so that the two counts add up to the files that clips play.
    const std::string made = links.madeFiles == 0
                                 ? ""
                                 : fmt::format(" as they are; the other {} are merged or extracted into {}",
                                               links.filesMadeFrom, counted(links.madeFiles, "file"));
    logLine("Audio: copied {}, missing {}, copy-failed {} (of the {} files that clips play{})", links.copiedFiles,
            missing.size(), failures.size(), links.paths.size(), made);
    for (const auto& name : missing.first(std::min(missing.size(), maxListedFiles))) logLine("  missing: {}", name);
    if (missing.size() > maxListedFiles) logLine("  ... +{} more missing files", missing.size() - maxListedFiles);
    for (const auto& [name, reason] : failures.first(std::min(failures.size(), maxListedFiles))) {
        logLine("  failed: {} — {}", name, reason);
    }
    if (failures.size() > maxListedFiles) logLine("  ... +{} more failed files", failures.size() - maxListedFiles);
}

void logVideoSummary(const std::vector<std::string>& missing, size_t playedCount) {
    if (missing.empty()) return;
    logLine("Video: missing {} (of the {} files that video clips play)", missing.size(), playedCount);
    const std::span listed(missing);
    for (const auto& name : listed.first(std::min(listed.size(), maxListedFiles))) logLine("  missing: {}", name);
    if (missing.size() > maxListedFiles) logLine("  ... +{} more missing files", missing.size() - maxListedFiles);
}

VideoItemsByTrack linkVideoFiles(const Conversion& conversion, const TrackLayout& layout, VideoLinks& links) {
    std::vector<std::string>& missing = links.missing;
    const RppComposer& composer = conversion.composer;
    VideoItemsByTrack itemsByTrack;
    std::unordered_map<std::string_view, const ZelTrack*> videoTracks;
    for (const PlacedTrack& placed : layout.tracks) {
        const ZelTrack& track = *placed.entry->track;
        if (!hasType(track, ptTrackType::video)) continue;
        itemsByTrack[track.name];
        videoTracks.emplace(track.name, &track);
    }
    for (const ZelVideoClip& clip : conversion.session.videoClips) {
        auto* items = findValue(itemsByTrack, clip.trackName);
        if (!items) continue;
        const ZelTrack& track = *videoTracks.at(clip.trackName);
        if (!dropsOtherPlaylists(track, conversion.toggles) || isOnPlayedPlaylist(track, clip.playlistName)) {
            items->push_back({&clip});
        }
    }

    MediaFolder folder(composer.outputDir.value_or("."), composer.options.videoFolderName);
    std::vector<VideoItem*> located;
    for (auto& [track, items] : itemsByTrack) {
        for (VideoItem& item : items) {
            const std::string& name = item.clip->sourceFile;
            const auto source = locateVideoFile(*item.clip, composer);
            item.filePath = source.value_or(composer.outputDir ? folder.diskPath(name) : folder.relativePath(name));
            if (source) located.push_back(&item);
            const bool isFound = isSourceFile(item.filePath) || isRegularFile(folder.diskPath(name));
            if (!isFound && std::ranges::find(missing, name) == missing.end()) missing.push_back(name);
        }
    }
    std::ranges::sort(missing);
    // Names are handed out in session order.
    std::ranges::sort(located, {}, &VideoItem::clip);
    if (composer.options.copyVideo && composer.outputDir) copyVideoFiles(located, folder, links, conversion.tally);
    for (const auto& [track, items] : itemsByTrack) {
        for (const VideoItem& item : items) {
            const std::string& name = item.clip->sourceFile;
            if (canBeNamed(item.filePath) || isOneOf(std::string_view(name), missing)) continue;
            missing.push_back(name);
            logWarning("{}", unnamedPathWarning(name));
        }
    }
    std::ranges::sort(missing);
    return itemsByTrack;
}

}  // namespace quorvel::rpp::write
