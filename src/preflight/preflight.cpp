/*
 * Looks on disk for the audio and video that a Pro Tools session or a REAPER project names, and
 * files each under an index as found or missing. Both searches hand `locate` a wanted file and its
 * places in order of preference, and it fills the shared result. For Pro Tools the audio goes
 * first, since the recorded and played paths that it gathers feed the later check for files
 * outside the session and the reading of what was found. The rest works on a finished result: it
 * counts files, narrows them to what clips play, or words lines for a report.
 */
#include "preflight/preflight.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <unordered_set>

#include "media/audio_info.hpp"
#include "media/probe.hpp"
#include "media/source_lookups.hpp"
#include "model/media_types.hpp"
#include "platform/files.hpp"
#include "ptx/read/pool.hpp"
#include "ptx/read/source_search.hpp"
#include "rpp/read/media_path.hpp"
#include "rpp/read/project.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

using ptx::read::PTXParser;
using ptx::read::PTXPoolFile;

/// Keeps the indexes of a session's video files apart from those of its audio files.
constexpr int64_t videoIndexBase = 1'000'000;

// An absent folder gives an absent place, which `locate` skips, so that callers can list optional
// places without testing them first.
std::optional<std::string> inFolder(const std::optional<std::string>& folder, const std::string& name) {
    if (!folder) return std::nullopt;
    return joinPath(*folder, safeFileName(name));
}

/// Takes the first of the places where something exists, else lists the file as missing.
void locate(PTXMissingFile file, std::initializer_list<std::optional<std::string>> places, PTXPreflightResult& result) {
    // Entered before the search, so that a missing video is in the set as well. `fileCount` tells
    // the kind of a found file by this set alone.
    if (file.kind == PTXMissingFileKind::video) result.videoIndexes.insert(file.index);
    for (const auto& place : places) {
        if (!place || !fileExists(*place)) continue;
        result.resolved[file.index] = *place;
        return;
    }
    // Filled in for missing files alone; the relinker compares it with the extension of its
    // candidates.
    file.fileExtension = dottedExtension(file.name);
    result.missing.push_back(std::move(file));
}

/// Whether two files hold other content, as far as their sizes and their first and last blocks tell: enough to tell a
/// different take from a copy, without reading either whole.
bool looksDifferent(const std::string& a, const std::string& b) {
    if (isSameFile(a, b)) return false;
    constexpr size_t block = 1 << 16;
    try {
        const InputFile first(a);
        const InputFile second(b);
        if (first.size() != second.size()) return true;
        // The sizes are equal here, so one offset serves both files. With 100000 bytes the last
        // block starts at 34464 and overlaps the first; with 10 bytes it starts at 0. Files of up
        // to 131072 bytes are thus compared whole.
        const uint64_t end = first.size() - std::min<uint64_t>(first.size(), block);
        return first.read(0, block) != second.read(0, block) || first.read(end, block) != second.read(end, block);
    } catch (const FileError&) {
        // A file that cannot be read counts as different, so that a report mentions it rather than
        // passing over it.
        return true;
    }
}

bool liesBelow(const std::string& path, const std::string& folder) {
    // The added slash keeps a sibling out: '/a/Song 2/x.wav' starts with '/a/Song' but not with
    // '/a/Song/'.
    return absolutePath(path).starts_with(absolutePath(folder) + "/");
}

/// Also gives the recorded path of each file by name, and by index those where a file lies, which a conversion plays.
void locateAudio(const PTXParser& parser, const std::string& folder, PTXPreflightResult& result,
                 std::vector<RecordedPath>& recordedPaths, std::map<int64_t, std::string>& playedPaths) {
    std::vector<PTXPoolFile> files = ptx::read::readAudioFiles(parser);
    std::map<int64_t, std::string> identities;
    std::map<int64_t, std::string> matches;
    if (files.empty()) {
        // The order of scanned names means nothing, so no identity can be tied to them.
        files = mapped(ptx::read::listReferencedFileNames(parser),
                       [](const std::string& name) { return PTXPoolFile{name}; });
    } else {
        identities = ptx::read::readAudioFileIDs(parser);
        matches = ptx::read::matchAudioFiles(parser, folder);
    }

    int64_t index = 0;
    for (const PTXPoolFile& file : files) {
        // Indexes count from 1 in the order of the list, and `identities` and `matches` are looked
        // up by the same number. Skipping a file without counting it would tie the later ones to
        // the wrong identity.
        PTXMissingFile wanted{.index = ++index, .name = file.name};
        if (const std::string* identity = findValue(identities, index)) wanted.fileID = *identity;
        // The match may bear another name than the session uses: if 'Kick.wav' is matched to
        // 'Kick_01.wav', the latter is looked for and also entered in `foundElsewhere`. Without a
        // match the session's own name stands.
        const std::string match = valueOr(matches, index, file.name);
        if (match != file.name) result.foundElsewhere[file.name] = *inFolder(folder, match);
        if (file.path) recordedPaths.emplace_back(file.name, *file.path);
        // Kept apart from `resolved`, because the search below prefers the audio folder while a
        // conversion prefers the recorded path. Where both hold a file, the two maps name
        // different ones.
        if (file.path && isSourceFile(*file.path)) playedPaths.emplace(index, *file.path);
        locate(std::move(wanted), {inFolder(folder, match), file.path}, result);
    }
}

/// Reads the files that a conversion plays: at the recorded path where one lies there.
void findUnreadableAudio(PTXPreflightResult& result, const std::map<int64_t, std::string>& playedPaths) {
    // `path` is a copy, so putting the played path in its place below leaves `resolved` as it was.
    for (auto [index, path] : result.resolved) {
        if (result.videoIndexes.contains(index)) continue;
        if (const std::string* played = findValue(playedPaths, index)) path = *played;
        // `locate` takes whatever exists under the name, which may be a folder.
        if (!isRegularFile(path)) continue;
        if (findCutShort(path)) result.cutShort.push_back(lastPathComponent(path));
        // The probe comes last, and runs only if the file's audio info did not read and its header
        // does not already settle that it holds no audio. A file can be listed both here and as
        // cut short.
        if (!tryReadAudioInfo(path) && (holdsNoAudioByItsHeader(path) || !probeAudioFormat(path))) {
            result.unreadable.push_back(lastPathComponent(path));
        }
    }
}

}  // namespace

std::string dottedExtension(std::string_view name) {
    const std::string extension = lowercaseExtension(name);
    // 'Take.WAV' gives '.wav'; a name without an extension gives an empty text, not a lone dot.
    return extension.empty() ? "" : "." + extension;
}

std::vector<std::string> PTXPreflightResult::resolvedPaths() const {
    return mapped(resolved, [](const auto& entry) { return entry.second; });
}

size_t PTXPreflightResult::fileCount(PTXMissingFileKind kind) const {
    size_t count = missingCount(kind);
    for (const auto& [index, path] : resolved) {
        // Counts an index in the set when videos are asked for, and one outside it when audio is.
        // Missing files are not in `resolved`, so adding them above counts no file twice.
        if (videoIndexes.contains(index) == (kind == PTXMissingFileKind::video)) ++count;
    }
    return count;
}

size_t PTXPreflightResult::missingCount(PTXMissingFileKind kind) const {
    return std::ranges::count(missing, kind, &PTXMissingFile::kind);
}

std::vector<PTXOutsideFile> filesTakenFromOutside(const std::vector<RecordedPath>& recordedPaths,
                                                  const std::string& audioFolder, const std::string& sessionFolder) {
    std::vector<PTXOutsideFile> files;
    std::set<std::string> seen;
    for (const auto& [name, recorded] : recordedPaths) {
        if (!isSourceFile(recorded) || liesBelow(recorded, sessionFolder)) continue;
        PTXOutsideFile file{.name = name, .path = absolutePath(recorded)};
        // Two entries that recorded one path give one file, under the name of the first.
        if (!seen.insert(file.path).second) continue;
        // A session names two files of one name apart, and each is compared with the file of its own name.
        const std::string beside = joinPath(audioFolder, safeFileName(lastPathComponent(recorded)));
        if (isRegularFile(beside) && looksDifferent(beside, recorded)) file.differingBeside = absolutePath(beside);
        files.push_back(std::move(file));
    }
    return files;
}

std::map<std::string, size_t> outsideFolders(const std::vector<PTXOutsideFile>& files) {
    std::map<std::string, size_t> folders;
    // A folder's count starts at 0 when it is first met: '/a/x.wav', '/a/y.wav' and '/b/z.wav'
    // give 2 for '/a' and 1 for '/b'. The map also puts the folders in order for the report.
    for (const PTXOutsideFile& file : files) ++folders[parentPath(file.path)];
    return folders;
}

std::vector<std::string> describeFilesTakenFromOutside(const std::vector<PTXOutsideFile>& files) {
    // No files give no lines at all, not a line that counts 0.
    if (files.empty()) return {};
    std::vector<std::string> where;
    for (const auto& [folder, count] : outsideFolders(files)) where.push_back(fmt::format("'{}' ({})", folder, count));
    std::vector<std::string> lines{fmt::format(
        "{} audio {} taken from the {} that the session recorded, outside its folder: {}", files.size(),
        files.size() == 1 ? "file is" : "files are", files.size() == 1 ? "path" : "paths", joined(where, ", "))};
    for (const PTXOutsideFile& file : files) {
        if (!file.differingBeside) continue;
        lines.push_back(
            fmt::format("'{}' plays from '{}'; the file of that name beside the session, '{}', differs "
                        "from it and does not play",
                        lastPathComponent(file.path), file.path, *file.differingBeside));
    }
    return lines;
}

PTXPreflightResult runPTXPreflight(const PTXParser& parser, const std::string& audioFolder,
                                   const std::optional<std::string>& videoFolder,
                                   const std::optional<std::string>& sessionFolder) {
    PTXPreflightResult result;
    std::vector<RecordedPath> recordedPaths;
    std::map<int64_t, std::string> playedPaths;
    locateAudio(parser, audioFolder, result, recordedPaths, playedPaths);
    // Without a session folder, the parent of the audio folder stands in: '/S/Audio Files' gives
    // '/S'. The path is made absolute first, since a bare relative name shows no parent.
    result.takenFromOutside = filesTakenFromOutside(recordedPaths, audioFolder,
                                                    sessionFolder.value_or(parentPath(absolutePath(audioFolder))));
    // The first video gets 1000001, clear of the audio files, which count from 1 in the same maps.
    int64_t index = videoIndexBase;
    for (const PTXPoolFile& file : ptx::read::readVideoFiles(parser)) {
        locate({.index = ++index, .name = file.name, .kind = PTXMissingFileKind::video},
               {file.path, inFolder(videoFolder, file.name)}, result);
    }
    findUnreadableAudio(result, playedPaths);
    return result;
}

std::vector<std::string> pathsThatClipsPlay(const PTXPreflightResult& result, const ZelFlatSession& session) {
    std::set<std::string> names;
    for (const ZelTrack& track : session.tracks) {
        for (const ZelNestedClip& clip : track.clips) {
            // A MIDI clip plays notes, so its source file does not count as played audio.
            if (clip.sourceFile && !clip.extras->midiNotes) names.insert(*clip.sourceFile);
        }
    }
    std::set<std::string> paths;
    for (const ZelPoolFile& file : session.poolFiles) {
        if (names.contains(file.displayName())) paths.insert(file.path);
    }
    std::vector<std::string> played = result.resolvedPaths();
    std::erase_if(played, [&](const std::string& path) {
        // A file is kept on either ground: its path is that of a pool file that a clip names, or
        // its own name is one that a clip names. The second catches a file found elsewhere than
        // the pool says.
        return !paths.contains(path) && !names.contains(lastPathComponent(path));
    });
    return played;
}

PTXPreflightResult runRPPPreflight(const rpp::read::RPPProject& project, const std::string& projectFolder) {
    PTXPreflightResult result;
    std::unordered_set<std::string> seen;
    for (const auto& track : project.tracks) {
        for (const auto& item : track.items) {
            // A take that does not play has its file too, which its playlist plays.
            for (const rpp::read::RPPTake& take : item.takes) {
                const std::string name = lastPathComponent(take.file);
                // The media test comes before the insertion, so other names take up no index. A
                // name met again is skipped, which leaves the path and length of its first take in
                // force.
                if (!(isAudioPath(name) || isVideoPath(name)) || !seen.insert(name).second) continue;

                // The set has just grown by this name, so its size counts 1, 2, 3 without gaps.
                PTXMissingFile wanted{.index = std::ssize(seen), .name = name};
                if (isVideoPath(name)) wanted.kind = PTXMissingFileKind::video;
                if (item.length > 0) wanted.durationSamples = rpp::read::nearestSample(item.length, project.sampleRate);
                const std::string stated = rpp::read::resolveMediaPath(take.file, projectFolder);
                locate(wanted, {stated, inFolder(projectFolder, name)}, result);
                // For a missing file the fallback is the stated path itself, so the two are equal
                // and nothing is entered.
                if (const std::string path = valueOr(result.resolved, wanted.index, stated); path != stated)
                    result.foundElsewhere[name] = path;
            }
        }
    }
    return result;
}

}  // namespace quorvel
