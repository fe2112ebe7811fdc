/*
 * Tells what each media file of the project holds, and reads it once. A spelling leads through
 * `bySpelling_` to an entry of `byPath_`, which is keyed by absolute path, so two spellings of one
 * file share an entry. The pointers between them hold because an `unordered_map` does not move its
 * elements when it grows. `examineAhead` fills both maps, with only the reading done in parallel.
 * Readers from `readerBeside` then answer from these maps and throw where they would have to add
 * to them.
 */
#include "rpp/map/source_files.hpp"

#include <algorithm>

#include "media/audio_info.hpp"
#include "media/probe.hpp"
#include "media/tools.hpp"
#include "model/channel_format.hpp"
#include "model/media_types.hpp"
#include "platform/files.hpp"
#include "rpp/map/mapping.hpp"
#include "rpp/map/split_mono_pairs.hpp"
#include "rpp/read/media_path.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

int64_t channelsAfterMode(int64_t channels, int64_t mode) {
    // A mode cannot add channels: one that picks two leaves a mono file at one. A mode without a
    // pick keeps them all.
    const auto pick = channelPickOfMode(mode);
    return pick ? std::min(channels, pick->count) : channels;
}

}  // namespace

SourceFiles::SourceFiles(std::optional<std::string> projectFolder, RPPPreflightReport& report)
    : projectFolder_(std::move(projectFolder)), report_(report) {}

SourceFiles SourceFiles::readerBeside(RPPPreflightReport& report) const {
    SourceFiles reader(projectFolder_, report);
    // A plain pointer, so this object must outlive the reader and stay where it is.
    reader.shared_ = this;
    return reader;
}

void SourceFiles::examineAhead(const std::vector<RPPTrack>& tracks) {
    std::vector<SourceFile*> fresh;
    const std::string* lastNoted = nullptr;  ///< Neighbouring items mostly play one file.
    const auto note = [&](const RPPTake& take) {
        if (take.file.empty() || (lastNoted && *lastNoted == take.file)) return;
        const auto entry = bySpelling_.try_emplace(take.file).first;
        lastNoted = &entry->first;
        const SourceFile*& known = entry->second;
        if (known) return;
        bool isNew = false;
        // A second spelling of a path already entered comes back with `isNew` false. So a file is
        // in `fresh` once, and no two threads examine the same entry.
        SourceFile* const file = enter(pathOf(take), isNew);
        if (isNew) fresh.push_back(file);
        known = file;
    };
    for (const RPPTrack& track : tracks) {
        for (const RPPItem& item : track.items) {
            note(item);
            std::ranges::for_each(item.takes, note);
        }
    }
    // Not `vector<bool>`, whose neighbouring elements share a byte: the threads write to them at
    // the same time.
    std::vector<char> unreadable(fresh.size());
    parallelFor(
        fresh.size(), [&](size_t index) { unreadable[index] = examine(*fresh[index]); }, machineThreads());
    // The set is filled only after the threads are done, as it cannot take inserts from several at
    // once. Nothing is reported yet; that waits until `of` is asked for such a file.
    for (size_t index = 0; index < fresh.size(); ++index) {
        if (unreadable[index]) unreadable_.insert(fresh[index]);
    }
}

const SourceFile& SourceFiles::of(const RPPTake& take) {
    if (lastAskedFor_ && lastAskedFor_->first == take.file) return *lastAskedFor_->second;
    if (shared_) {
        // `find` and not `try_emplace`: several readers may look here at once, so none may change
        // the map.
        const auto found = shared_->bySpelling_.find(take.file);
        if (found == shared_->bySpelling_.end() || !found->second) throw NeedsItsTurn();
        // The first request for an unreadable file has to set a flag in the shared object and
        // perhaps add a warning, which a reader cannot do. Once the flag is set, such files are
        // answered here like others.
        if (!shared_->hasLookedForProbe_ && shared_->unreadable_.contains(found->second)) throw NeedsItsTurn();
        lastAskedFor_ = &*found;
        return *found->second;
    }
    const auto entry = bySpelling_.try_emplace(take.file).first;
    const SourceFile*& known = entry->second;
    if (!known) {
        bool isNew = false;
        SourceFile* const file = enter(pathOf(take), isNew);
        if (isNew && examine(*file)) unreadable_.insert(file);
        known = file;
    }
    if (!hasLookedForProbe_ && unreadable_.contains(known)) reportUnreadable();
    lastAskedFor_ = &*entry;
    return *known;
}

// Goes by the name alone, so it works the same in a reader beside others and does not throw
// `NeedsItsTurn`.
SpelledKind SourceFiles::spelledKind(const RPPTake& take) {
    // The empty spelling that this starts with names neither.
    if (take.file != lastSpelled_) {
        lastSpelled_ = take.file;
        lastSpelledKind_ = {.isAudio = isAudioPath(take.file), .isVideo = isVideoPath(take.file)};
    }
    return lastSpelledKind_;
}

std::string SourceFiles::pathOf(const RPPTake& take) const { return resolveMediaPath(take.file, projectFolder_); }

std::optional<int64_t> SourceFiles::effectiveChannelCount(const RPPTake& take) {
    const auto channels = take.file.empty() ? std::nullopt : of(take).channels;
    if (!channels) return std::nullopt;
    return channelsAfterMode(*channels, take.channelMode);
}

SourceFile* SourceFiles::enter(std::string path, bool& isNew) {
    // The absolute path is only the key. The entry keeps the path as it was first resolved, and
    // that goes in last, since the lines before still read it.
    const auto [entry, inserted] = byPath_.try_emplace(absolutePath(path));
    if (inserted) {
        // What the name tells is asked of each clip that plays the file, and is told here once.
        SourceFile& file = entry->second;
        file.isVideo = isVideoPath(path);
        file.namesOneSide = namesOneSide(lastComponentIn(path));
        file.path = std::move(path);
    }
    isNew = inserted;
    return &entry->second;
}

// Touches nothing but the entry it is given, which lets `examineAhead` run it on many files at
// once. A missing file gives false, so that ffprobe is not blamed for it.
bool SourceFiles::examine(SourceFile& file) {
    if (!isRegularFile(file.path)) return false;
    if (const auto header = tryReadAudioInfo(file.path)) {
        file.headerSampleRate = header->sampleRate;
        file.channels = header->channels;
        // A header may state a rate of 0, which would divide by zero. 96000 frames at 48000 Hz are
        // 2 s.
        if (header->sampleRate > 0) {
            file.seconds = static_cast<double>(header->frameCount) / static_cast<double>(header->sampleRate);
        }
    } else if (const auto probed = probeAudioFormat(file.path)) {
        file.channels = probed->channels;
        if (probed->sampleRate > 0) file.probedSampleRate = probed->sampleRate;
        // A lossy file's duration is only an estimate, from its bit rate where it states no more.
        if (!probed->isLossy) file.seconds = probed->seconds;
    } else {
        return true;
    }
    return false;
}

void SourceFiles::reportUnreadable() {
    // Set before the look, so ffprobe is looked for once and the warning comes at most once,
    // whatever is found.
    hasLookedForProbe_ = true;
    if (isFFprobeInstalled()) return;
    report_.addWarning("Audio probe", {},
                       "ffprobe was not found, so only WAV and AIFF files tell their channel count — other "
                       "tracks take their format from the project. Install ffmpeg.");
}

}  // namespace quorvel::rpp::map
