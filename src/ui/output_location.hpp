#pragma once

#include <optional>
#include <string>

#include "preflight/preflight.hpp"
#include "ui/window_settings.hpp"

// Where a conversion writes, and the texts that preview it. All of it is computed afresh from the input file and the
// stored settings; nothing is cached.

namespace quorvel::ui {

/// What the output depends on.
struct OutputContext {
    const WindowSettings& settings;
    const std::optional<std::string>& inputPath;
    const std::optional<PTXPreflightResult>& preflight;
    /// What the loaded file plays, once it is known: a bundle holds a folder only for media that it has.
    std::optional<int64_t> audioFileCount = std::nullopt;
    std::optional<int64_t> videoFileCount = std::nullopt;

    bool isRPPInput() const;
    bool isPTXInput() const;
    bool isStandalone() const { return settings.integer("outputMode") == 1; }

    /// "rpp" for a Pro Tools input (or none), "ptx" for a REAPER one.
    std::string outputExtension() const;
    /// The stored setting of the input's direction.
    std::string directional(std::string_view stem) const;
    /// The media folder names of the output's direction.
    std::string audioFolderName() const;
    std::string videoFolderName() const;

    /// The input's name without its extension and without one trailing "_timeline".
    std::string defaultBaseName() const;
    std::string defaultSessionFileName() const;
    std::string effectiveSessionName() const;
    std::string effectiveBundleName() const;
    std::optional<std::string> linkCustomDirectory() const;
    std::optional<std::string> standaloneParentDirectory() const;

    /// Why the name of the bundle folder, or of the session file in link mode, is not one name inside its folder
    /// (`nameProblem`); nothing when it is.
    std::optional<std::string> outputNameProblem() const;

    /// Empty while there is no place to write to, or while its name is not one name inside its folder.
    std::optional<std::string> outputPath() const;

    /// Whether the converter will make files of its own beside a linked project.
    bool needsDerivativeFiles() const;
    /// "merged split-mono, resampled": the kinds of those files, in the preflight's order.
    std::string derivativeKinds() const;
    std::string outputModeExplanation() const;
    /// Whether a bundle will hold copies of audio files: there is an audio file that was found.
    bool copiesAudio() const;
    /// Whether a bundle will hold copies of video files: it is asked for, and there is a video file to copy.
    bool copiesVideo() const;
    /// "Will create Reel1/ containing Reel1.rpp and Media/.": what a bundle will hold, and no folder that stays empty.
    std::string bundleContentsText() const;
    /// What a bundle's copies of the files that were found take, at least; nothing without a preflight.
    std::optional<int64_t> bundleBytes() const;
    /// That the bundle will not fit in the free space of the disk that it goes to, and by how much; nothing while it
    /// fits or either is not known.
    std::optional<std::string> bundleSpaceProblem() const;
};

}  // namespace quorvel::ui
