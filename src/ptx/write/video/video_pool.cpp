/*
 * Puts the video files and their regions into the image and reports which region each clip plays.
 * VideoRegions numbers the regions in one run, the whole files in its constructor and the clips as
 * they are added. Since the files come first, a file's index is also the number of its whole-file
 * region, and buildFileListBlock must write the records in that same order. The returned map is
 * keyed by addresses within the spec, so the spec must stay in place while the map is used.
 */
#include "ptx/write/video/video_pool.hpp"

#include "media/folder_names.hpp"
#include "media/video_length.hpp"
#include "platform/files.hpp"
#include "platform/random.hpp"
#include "ptx/write/clips/placement.hpp"
#include "ptx/write/image/list_members.hpp"
#include "ptx/write/pool/file_entry.hpp"
#include "ptx/write/pool/path_list.hpp"
#include "ptx/write/pool/pool_files.hpp"
#include "ptx/write/pool/region_entry.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr std::string_view movieTypeCode = "VooM";
constexpr size_t leastLengthWidth = 2;

/// One hour at 24 frames a second, whatever the session's rate.
const SizedValue regionTimeStamp{86400};

// Borrows the file from the pool. The frame count is above 0, as measureFiles keeps no others.
struct VideoFile {
    const ZelPoolFile* file;
    int64_t frameCount;
};

std::vector<VideoFile> measureFiles(const PoolFiles& files, const std::string& frameRate) {
    std::vector<VideoFile> measured;
    for (const ZelPoolFile* file : files) {
        // A stated length of 0 counts as not stated, and the file itself is then measured.
        const int64_t stated = file->durationFrames.value_or(0);
        const int64_t frameCount = stated != 0 ? stated : videoFrameCount(file->path, frameRate);
        if (frameCount > 0) {
            measured.push_back({file, frameCount});
        } else {
            logWarning("'{}' is left out of the pool: its length cannot be read", file->path);
        }
    }
    return measured;
}

/// A file that is known by its name alone is expected in the session's own folder.
std::string videoFolder(const ZelPoolFile& file, const std::string& sessionDirectory) {
    // A bare name that exists as it stands is a real file too, so its own folder is used.
    if (!parentPath(file.path).empty() || fileExists(file.path)) return standardizedParentFolder(file.path);
    return absolutePath(joinPath(sessionDirectory, proToolsVideoFolderName));
}

Bytes buildFileListBlock(const std::vector<VideoFile>& files, double framesPerSecond,
                         const std::string& sessionDirectory) {
    const auto listed = mapped(files, [&](const VideoFile& video) {
        return ListedFile{videoFolder(*video.file, sessionDirectory), lastPathComponent(video.file->path)};
    });
    const PoolPaths paths = listPoolPaths(listed, movieTypeCode);
    Bytes records;
    for (size_t index = 0; index < files.size(); ++index) {
        // The file numbers run parallel to the files that were listed, so both are read at the
        // same index.
        append(records, buildVideoFileRecord(files[index].frameCount, framesPerSecond, paths.fileNumbers[index]));
    }
    return block(ContentType::videoPool, 2, u32(std::ssize(files)),
                 block(ContentType::pathList, 1, paths.payload, zeros(7)), records);
}

/// Makes the regions: first those of the whole files, then one for each clip.
class VideoRegions {
public:
    VideoRegions(const PTXSessionSpec& spec, const PoolFiles& allFiles, const std::vector<VideoFile>& files)
        : names_(allFiles), framesPerSecond_(videoFramesPerSecond(spec.frameRate)), sampleRate_(spec.sampleRate) {
        for (const VideoFile& video : files) {
            // The count is read before add raises it, so the first file gets 0.
            const int64_t fileIndex = fileIndexes_[video.file] = regions_.count;
            const std::string name = withoutExtension(video.file->displayName());
            add({.name = name, .isWholeFile = true, .length = {video.frameCount}}, fileIndex);
        }
    }

    void addClips(std::string_view owner, const std::vector<PTXClipSpec>& clips) {
        for (const PTXClipSpec& clip : clips) addClip(owner, clip);
    }

    /// Plans the growth of the empty list.
    void addTo(ImageEdits& edits, ByteView image) const {
        appendMembers(edits, requireBlock(image, ContentType::videoRegions), regions_);
    }

    VideoClips clips() && { return std::move(clips_); }

private:
    void addClip(std::string_view owner, const PTXClipSpec& clip) {
        const std::string baseName = withoutExtension(clip.sourceFile);
        const ZelPoolFile* file = names_.find(clip.sourceFile);
        // The name without its extension is tried only if the full name finds nothing. The names
        // cover the files that could not be measured as well: a clip of such a file finds it, has
        // no index for it and ends in the warning, instead of taking another file of the same base
        // name.
        const int64_t* fileIndex = findValue(fileIndexes_, file ? file : names_.find(baseName));
        if (!fileIndex) {
            logWarning("clip '{}' not found in pool", baseName);
            return;
        }
        const ClipExtent extent = clipExtent(clip, owner);
        // The number counts the clips added so far from all files, not those of this file: after a
        // clip "intro-01", the first one from "scene.mov" becomes "scene-02".
        const std::string name = clip.name.value_or(fmt::format("{}-{:02}", baseName, clips_.size() + 1));
        // This must come before add, while the count is still the index of the region about to be
        // made. The start belongs to the placement; the region holds only the offset into the file
        // and the length.
        clips_[&clip] = {regions_.count, inFrames(extent.start), clip.color};
        add({.name = name, .offset = {inFrames(extent.sourceIn)}, .length = {inFrames(extent.length)}}, *fileIndex);
    }

    // Sets what whole files and clips have in common, then closes the region with the index of the
    // file it plays.
    void add(RegionEntry entry, int64_t fileIndex) {
        entry.unit = RegionUnit::frames;
        entry.length = {entry.length.value(), leastLengthWidth};
        entry.timeStamp = regionTimeStamp;
        entry.identifier = makeUUID();
        Bytes opening;
        appendRegionEntry(opening, entry);
        regions_.add(block(ContentType::videoRegion, 1, opening, u32(fileIndex), u8(0)));
    }

    // Rounds to the nearest frame: at 48000 samples and 25 frames a second, 47000 samples are
    // 24.48 frames and become 24.
    int64_t inFrames(int64_t samples) const {
        return saturatingRound(
            framesOfSamples(static_cast<double>(samples), static_cast<double>(sampleRate_), framesPerSecond_));
    }

    PoolNames names_;
    double framesPerSecond_;
    int64_t sampleRate_;
    std::unordered_map<const ZelPoolFile*, int64_t> fileIndexes_;
    Members regions_;
    VideoClips clips_;
};

}  // namespace

VideoClips writeVideoPool(Bytes& image, const PTXSessionSpec& spec, const std::string& sessionDirectory) {
    const PoolFiles allFiles = videoPoolFiles(spec);
    // Grouping settles the order of the files and with it their indexes, so the regions and the
    // file list below must both use this vector.
    const auto files = measureFiles(groupedByFolder(allFiles), spec.frameRate);
    VideoRegions regions(spec, allFiles, files);
    for (const PTXTrackSpec& track : spec.tracks) {
        if (track.type != ZelTrackKind::video) continue;
        regions.addClips(track.name, track.clips);
        for (const PTXPlaylistSpec& playlist : track.playlists) regions.addClips(playlist.name, playlist.clips);
    }
    // The return waits until the clips have been gone through, so that each clip without a file is
    // still warned about.
    if (files.empty()) return {};

    ImageEdits edits;
    edits.replace(requireBlock(image, ContentType::videoPool),
                  buildFileListBlock(files, videoFramesPerSecond(spec.frameRate), sessionDirectory));
    regions.addTo(edits, image);
    edits.applyTo(image);
    // Moves the map out, so regions must not be used after this.
    return std::move(regions).clips();
}

}  // namespace quorvel::ptx::write
