/*
 * Works out where a conversion writes, which media it copies, and the sentences that tell the user
 * so. The input's extension sets the direction, and the direction picks the settings, the media
 * folder names and the output's extension. Names and folders that the user has set come first,
 * with defaults taken from the input path behind them; outputPath joins them once
 * outputNameProblem has nothing to say. The preflight result, where there is one, decides what is
 * copied or derived and how many bytes it takes. The context holds references, so the settings,
 * path and preflight must outlive it.
 */
#include "ui/output_location.hpp"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "media/folder_names.hpp"
#include "platform/files.hpp"
#include "support/paths.hpp"
#include "ui/preflight_texts.hpp"

namespace quorvel::ui {
namespace {

// Turns an empty stored text into "not set", so that callers can fall back to a default with
// value_or.
std::optional<std::string> setOrNone(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

std::string orPlaceholder(const std::string& text, std::string_view placeholder) {
    return text.empty() ? std::string(placeholder) : text;
}

}  // namespace

// False without an input, so everything that branches on it treats "no input yet" like the Pro
// Tools to Reaper direction.
bool OutputContext::isRPPInput() const { return inputPath && lowercaseExtension(*inputPath) == "rpp"; }

bool OutputContext::isPTXInput() const { return inputPath && lowercaseExtension(*inputPath) == "ptx"; }

std::string OutputContext::outputExtension() const { return isRPPInput() ? "ptx" : "rpp"; }

std::string OutputContext::directional(std::string_view stem) const {
    return settings.text(WindowSettings::perDirection(stem, isRPPInput()));
}

// The names follow what is written, not what is read: an .rpp input becomes a .ptx, so it takes
// the Pro Tools names.
std::string OutputContext::audioFolderName() const {
    return settings.text(isRPPInput() ? ptAudioFolderSetting.key : reaperAudioFolderSetting.key);
}

std::string OutputContext::videoFolderName() const {
    return settings.text(isRPPInput() ? ptVideoFolderSetting.key : reaperVideoFolderSetting.key);
}

std::string OutputContext::defaultBaseName() const {
    if (!inputPath) return "";
    std::string name = fileStem(*inputPath);
    constexpr std::string_view suffix = "_timeline";
    // Cut once only: "Reel1_timeline" gives "Reel1", and "A_timeline_timeline" gives "A_timeline".
    // A stem that is just "_timeline" leaves an empty name, and outputPath then gives nothing
    // unless a name is set.
    if (name.ends_with(suffix)) name.resize(name.size() - suffix.size());
    return name;
}

std::string OutputContext::defaultSessionFileName() const {
    const std::string base = defaultBaseName();
    // Without a base name there is no default at all, rather than a bare ".rpp".
    return base.empty() ? "" : base + "." + outputExtension();
}

std::string OutputContext::effectiveSessionName() const {
    return setOrNone(directional("linkSessionName")).value_or(defaultSessionFileName());
}

std::string OutputContext::effectiveBundleName() const {
    return setOrNone(directional("bundleNameOverride")).value_or(defaultBaseName());
}

std::optional<std::string> OutputContext::linkCustomDirectory() const {
    return setOrNone(directional("linkCustomDir"));
}

// A chosen folder counts even before there is an input; otherwise the bundle goes beside the input
// file.
std::optional<std::string> OutputContext::standaloneParentDirectory() const {
    if (auto chosen = setOrNone(directional("standaloneParentDir"))) return chosen;
    if (!inputPath) return std::nullopt;
    return parentPath(*inputPath);
}

// Checks only the name that the current mode uses, so a bad name left in the other mode does not
// block the output.
std::optional<std::string> OutputContext::outputNameProblem() const {
    if (isStandalone()) return nameProblem(effectiveBundleName(), "folder");
    return nameProblem(effectiveSessionName(), "file");
}

std::optional<std::string> OutputContext::outputPath() const {
    if (!inputPath || outputNameProblem()) return std::nullopt;
    if (isStandalone()) {
        const std::string bundle = effectiveBundleName();
        const auto parent = standaloneParentDirectory();
        if (bundle.empty() || !parent) return std::nullopt;
        // The bundle's name serves twice, for the folder and for the session in it: /in/Reel1.ptx
        // with nothing overridden gives /in/Reel1/Reel1.rpp.
        return joinPath(joinPath(*parent, bundle), bundle + "." + outputExtension());
    }
    const std::string name = effectiveSessionName();
    if (name.empty()) return std::nullopt;
    // A typed name with an extension of its own is used as typed.
    const std::string fileName = pathExtension(name).empty() ? name + "." + outputExtension() : name;
    // The source folder wins over a custom one. With neither, there is no path until the user
    // picks a folder.
    if (settings.flag("linkSaveInSourceFolder")) return joinPath(parentPath(*inputPath), fileName);
    if (const auto folder = linkCustomDirectory()) return joinPath(*folder, fileName);
    return std::nullopt;
}

std::string OutputContext::derivativeKinds() const {
    if (!preflight) return "";
    std::vector<std::string> kinds;
    for (const PreflightFileCategoryID id : preflight->fileReport.categories()) {
        switch (id) {
            // This category adds no kind, and needsDerivativeFiles passes over it too. The two
            // must agree, or the explanation would announce derivative files with empty brackets.
            case PreflightFileCategoryID::noChannelMask: break;
            case PreflightFileCategoryID::mergeSplitMono: kinds.emplace_back("merged split-mono"); break;
            case PreflightFileCategoryID::polyExtract: kinds.emplace_back("extracted stereo"); break;
            case PreflightFileCategoryID::srResample: kinds.emplace_back("resampled"); break;
            case PreflightFileCategoryID::formatTranscode: kinds.emplace_back("transcoded to WAV"); break;
        }
    }
    std::string list;
    for (size_t i = 0; i < kinds.size(); ++i) list += (i == 0 ? "" : ", ") + kinds[i];
    return list;
}

bool OutputContext::needsDerivativeFiles() const {
    if (!preflight) return false;
    const auto categories = preflight->fileReport.categories();
    return std::ranges::any_of(categories,
                               [](PreflightFileCategoryID id) { return id != PreflightFileCategoryID::noChannelMask; });
}

std::string OutputContext::outputModeExplanation() const {
    const std::string audio = audioFolderName();
    if (isStandalone()) {
        const auto parent = standaloneParentDirectory();
        return "Will create a self-contained bundle — all audio (and optionally video) will be copied. Files will be "
               "created in:\n" +
               (parent ? *parent : "<output folder>") + "/" + orPlaceholder(effectiveBundleName(), "<bundle>") + "/" +
               audio + "/";
    }
    if (!needsDerivativeFiles()) return "Project will link source files by absolute path — nothing will be copied.";
    std::string text =
        "Project will link source files by absolute path; only the files it cannot play as they are "
        "will be written. Derivative files (" +
        derivativeKinds() + ") will be created in:\n";
    // The same order of choice as in outputPath; change both together, or the preview names a
    // folder other than the one written to.
    if (settings.flag("linkSaveInSourceFolder") && inputPath) {
        text += parentPath(*inputPath) + "/";
    } else if (const auto folder = linkCustomDirectory()) {
        text += *folder + "/";
    } else {
        text += "<output folder>/";
    }
    return text + audio + "/";
}

// Of 3 audio files, 2 missing still means a copy (3 > 2), while 3 missing means none (3 > 3
// fails). A preflight that lists no audio leaves the answer to the file count.
bool OutputContext::copiesAudio() const {
    // Where every audio file is missing, nothing is copied and no audio folder is made.
    if (preflight && preflight->fileCount(PTXMissingFileKind::audio) > 0)
        return preflight->fileCount(PTXMissingFileKind::audio) > preflight->missingCount(PTXMissingFileKind::audio);
    // An unknown count is taken as 1: until the file's contents are known, the preview assumes
    // that there is audio.
    return audioFileCount.value_or(1) > 0;
}

bool OutputContext::copiesVideo() const {
    if (!settings.flag("copyVideoStandalone")) return false;
    // A video that was not found is not copied, and its folder is not made.
    if (preflight && preflight->fileCount(PTXMissingFileKind::video) > 0)
        return preflight->fileCount(PTXMissingFileKind::video) > preflight->missingCount(PTXMissingFileKind::video);
    return videoFileCount.value_or(1) > 0;
}

std::string OutputContext::bundleContentsText() const {
    const std::string bundle = orPlaceholder(effectiveBundleName(), "<bundle>");
    std::vector<std::string> items{bundle + "." + outputExtension()};
    const std::string audio = audioFolderName() + "/";
    const std::string video = videoFolderName() + "/";
    if (copiesAudio()) items.push_back(audio);
    // Audio and video may share one folder name, and the folder is then listed once. The search
    // looks at the list and not at the audio name, so the folder still appears when only video is
    // copied.
    if (copiesVideo() && std::ranges::find(items, video) == items.end()) items.push_back(video);
    std::string list = items.front();
    // The last item is joined with "and": three items read "Reel1.rpp, Media/ and Video Files/".
    for (size_t i = 1; i < items.size(); ++i) list += (i + 1 == items.size() ? " and " : ", ") + items[i];
    return "Will create " + bundle + "/ containing " + list + ".";
}

std::optional<int64_t> OutputContext::bundleBytes() const {
    if (!preflight) return std::nullopt;
    const bool video = copiesVideo();
    int64_t total = 0;
    for (const auto& [index, path] : preflight->resolved) {
        // Videos count only when they will be copied, which keeps the total in step with
        // bundleContentsText.
        if (preflight->videoIndexes.contains(index) && !video) continue;
        // A file whose size cannot be read adds 0, so the total can come out too low but the check
        // still runs.
        total += static_cast<int64_t>(fileSize(path).value_or(0));
    }
    return total;
}

std::optional<std::string> OutputContext::bundleSpaceProblem() const {
    const auto parent = standaloneParentDirectory();
    const auto needed = bundleBytes();
    if (!isStandalone() || !parent || !needed) return std::nullopt;
    // The bundle's folder may not be there yet: the disk is the one of the nearest folder that is.
    std::string folder = absolutePath(*parent);
    // Climbs to the nearest existing folder: for /mnt/new/out with only /mnt there, it stops at
    // /mnt. The other two tests end the loop at the root, where the parent is the path itself or
    // empty.
    while (!isDirectory(folder) && parentPath(folder) != folder && !parentPath(folder).empty())
        folder = parentPath(folder);
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    // The error must be tested first: on failure the library sets available to the largest
    // unsigned value, which would turn into -1 here and look like a full disk. An exact fit is
    // enough.
    if (error || static_cast<int64_t>(space.available) >= *needed) return std::nullopt;
    return "The bundle's copies need " + formatByteCount(*needed) + ", but only " +
           formatByteCount(static_cast<int64_t>(space.available)) + " are free on the disk of " + folder + ".";
}

}  // namespace quorvel::ui
