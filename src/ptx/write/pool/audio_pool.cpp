#include "ptx/write/pool/audio_pool.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <exception>
#include <numeric>

#include "media/audio_info.hpp"
#include "media/stamping.hpp"
#include "model/channel_format.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "ptx/write/pool/audio_regions.hpp"
#include "ptx/write/pool/file_entry.hpp"
#include "ptx/write/pool/path_list.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr std::string_view knownExtensions[] = {"wav",  "wave", "bwf", "w64",  "rf64", "aif",  "aiff",
                                                "aifc", "caf",  "mp3", "flac", "ogg",  "opus", "m4a",
                                                "wv",   "mov",  "mp4", "avi",  "mkv",  "m4v",  "mxf"};
constexpr std::string_view waveTypeCode = "EVAW";

/// The length that the log gives a file's entry, which is that of its size field.
constexpr int64_t fileEntrySize = 324;

struct PoolEntry {
    const ZelPoolFile* file;
    PTXAudioFileInfo info;
};

/// How far into each file its clips reach.
using SourceExtents = std::unordered_map<const ZelPoolFile*, int64_t>;

SourceExtents sourceExtents(const PTXSessionSpec& spec, const PoolNames& names) {
    SourceExtents extents;
    const auto recordSourceExtents = [&](const std::vector<PTXClipSpec>& clips) {
        for (const PTXClipSpec& clip : clips) {
            int64_t& extent = extents[findSource(names, clip.sourceFile)];
            extent = std::max(extent, saturatingAdd(clip.sourceIn, saturatingSubtract(clip.end, clip.start)));
        }
    };
    for (const PTXTrackSpec& track : spec.tracks) {
        recordSourceExtents(track.clips);
        for (const PTXPlaylistSpec& playlist : track.playlists) recordSourceExtents(playlist.clips);
    }
    return extents;
}

/// An absent file is entered under its whole name, extension included, which is the name Pro Tools looks for.
PTXAudioFileInfo missingFileInfo(const ZelPoolFile& file, int64_t frameCount, const PTXSessionSpec& spec) {
    return {.name = lastPathComponent(file.path),
            .frameCount = frameCount,
            .sampleRate = spec.sampleRate,
            .channels = file.channelsHint.value_or(1),
            .bitDepth = spec.bitDepth};
}

PTXAudioFileInfo presentFileInfo(const ZelPoolFile& file) {
    if (file.isOurOwnFile) {
        stampPoolFile(file);
        return readAudioInfo(file.path);
    }
    const bool isKnown = file.audioInfo && file.audioInfo->name == lastPathComponent(file.path);
    PTXAudioFileInfo info = isKnown ? *file.audioInfo : readAudioInfo(file.path);
    info.materialID1 = info.materialID2 = std::nullopt;
    return info;
}

/// What a file on disk gave, or how reading it failed.
struct ReadFile {
    bool isPresent = false;
    PTXAudioFileInfo info;
    std::exception_ptr failure;
};

/// Stamping rewrites each of our own files and waits for it to reach the disk, so the files are read side by side.
/// Each failure is kept with its file, to be met in the order of the files as if they had been read in turn.
std::vector<ReadFile> readPresentFiles(const PoolFiles& files) {
    std::vector<ReadFile> read(files.size());
    parallelFor(files.size(), [&](size_t index) {
        try {
            read[index].isPresent = fileExists(files[index]->path);
            if (read[index].isPresent) read[index].info = presentFileInfo(*files[index]);
        } catch (const PTXPoolError&) {
            // A file that holds no audio that is read here, such as a text under an audio name, is entered as an
            // absent one is, so that its clips stay in the session, offline under its name.
            if (files[index]->isOurOwnFile) read[index].failure = std::current_exception();
            read[index].isPresent = false;
        } catch (...) {
            read[index].failure = std::current_exception();
        }
    });
    return read;
}

std::vector<PoolEntry> poolEntries(const PoolFiles& files, const PTXSessionSpec& spec, const PoolNames& names) {
    const SourceExtents extents = sourceExtents(spec, names);
    const bool logsLinks = environmentVariable("QUORVEL_DEBUG_LINK") == "1";
    std::vector<ReadFile> read = readPresentFiles(files);
    std::vector<PoolEntry> entries;
    for (size_t index = 0; index < files.size(); ++index) {
        const ZelPoolFile* file = files[index];
        if (logsLinks && read[index].isPresent) {
            logLine("[DBG-LINK] {}: path={} mayModify={}", file->displayName(), file->path, file->isOurOwnFile);
        }
        try {
            if (read[index].failure) std::rethrow_exception(read[index].failure);
            entries.push_back({file, read[index].isPresent ? std::move(read[index].info)
                                                           : missingFileInfo(*file, valueOr(extents, file), spec)});
            PTXAudioFileInfo& info = entries.back().info;
            // A file wider than an entry is entered as an absent one is, so that its clips stay in the session,
            // offline under its name, on the channels that an entry holds.
            if (info.channels > mostEntryChannels) {
                logWarning(
                    "'{}' has {} channels, more than the {} that a session can enter of one file: it is "
                    "entered offline under its name, and its clips stay in the session",
                    lastPathComponent(file->path), info.channels, mostEntryChannels);
                info = missingFileInfo(*file, valueOr(extents, file), spec);
            }
            info.channels = std::clamp<int64_t>(info.channels, 1, mostEntryChannels);
        } catch (const Error& error) {
            logWarning("'{}' is left out of the pool: {}", file->path, error.what());
        }
    }
    return entries;
}

Bytes audioPoolBlock(const std::vector<PoolEntry>& entries, const PoolPaths& paths) {
    Bytes fileEntries;
    for (size_t index = 0; index < entries.size(); ++index) {
        const PTXAudioFileInfo& info = entries[index].info;
        try {
            append(fileEntries, makeFileEntry(info, paths.fileNumbers[index]));
        } catch (const Error& error) {
            // Such as a header that gives a length that an entry cannot hold.
            throw Error(fmt::format("'{}' cannot be entered in the session: {}", info.name, error.what()));
        }
    }
    return block(ContentType::audioPool, 3, u32(std::ssize(entries)), block(ContentType::pathList, 1, paths.payload),
                 fileEntries, u32(0), block(ContentType::pathList, 1, u32(0)));
}

/// Adds the region of each channel of a file, in the order of their names.
PooledAudio addWholeFileRegions(AudioRegions& regions, const PoolEntry& entry, int64_t fileIndex) {
    const auto suffixes = splitMonoSuffixes(entry.info.channels);
    std::vector<int64_t> channels(suffixes.size());
    std::iota(channels.begin(), channels.end(), 0);
    std::ranges::sort(channels, {}, [&](int64_t channel) { return suffixes[channel]; });

    PooledAudio pooled{fileIndex, entry.info.frameCount, std::vector<int64_t>(channels.size())};
    for (const int64_t channel : channels) {
        const std::string name = entry.file->displayName() + suffixes[channel];
        pooled.wholeFileRegions[channel] = regions.addWholeFile(name, entry.info.frameCount, {fileIndex, channel});
    }
    return pooled;
}

void logAddedFiles(size_t count) {
    logLine("  Adding {} files to pool...", count);
    logText("    Pool: empty pool, using embedded init for first file...");
    logText("    Pool: first file added via embedded init");
    if (count > 1) {
        logText("Pool: getting template...");
        logLine("Pool: template = {} bytes", fileEntrySize);
        logLine("    Pool: generated {} blocks", count - 1);
        logText("    Pool: batchBuild1004...");
        logLine("Pool: added {} clip wrappers to", count - 1);
    }
    logText("  Pool done");
}

}  // namespace

const ZelPoolFile* findSource(const PoolNames& names, const std::string& sourceFile) {
    const ZelPoolFile* file = names.find(sourceFile);
    return file ? file : names.displayedAs(withoutMediaExtension(sourceFile));
}

const PooledAudio* AudioPool::find(const std::string& sourceFile) const {
    return findValue(files, findSource(names, sourceFile));
}

std::string withoutMediaExtension(const std::string& sourceFile) {
    return isOneOf(lowercaseExtension(sourceFile), knownExtensions) ? withoutExtension(sourceFile) : sourceFile;
}

AudioPool writeAudioPool(Bytes& image, const PTXSessionSpec& spec) {
    const PoolFiles files = audioPoolFiles(spec);
    const bool isLinked = std::ranges::none_of(files, &ZelPoolFile::isOurOwnFile);
    AudioPool pool{.names = PoolNames(files)};
    const auto entries = poolEntries(isLinked ? groupedByFolder(files) : files, spec, pool.names);
    if (entries.empty()) return pool;

    const auto listed = mapped(entries, [](const PoolEntry& entry) {
        return ListedFile{standardizedParentFolder(entry.file->path), entry.info.name};
    });
    const PoolPaths paths = listPoolPaths(listed, waveTypeCode);
    ImageEdits edits;
    edits.replace(requireBlock(image, ContentType::volumeList), volumeListBlock(listed));
    edits.replace(requireBlock(image, ContentType::audioPool), audioPoolBlock(entries, paths));
    AudioRegions regions(image);
    for (const PoolEntry& entry : entries) {
        pool.files[entry.file] = addWholeFileRegions(regions, entry, &entry - entries.data());
    }
    std::move(regions).addTo(edits);
    edits.applyTo(image);

    logAddedFiles(entries.size());
    if (isLinked) logLine("  Link mode: repointing audio pool → {}", counted(paths.folderCount, "folder"));
    const auto expanded = std::ranges::count_if(entries, [](const PoolEntry& each) { return each.info.channels > 1; });
    if (expanded > 0) logLine("  Expanding {} multichannel files...", expanded);
    return pool;
}

}  // namespace quorvel::ptx::write
