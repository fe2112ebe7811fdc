#pragma once

#include <string>

#include "model/session_spec.hpp"
#include "support/error.hpp"

// The builders of the test sessions. Each returns a whole spec; those given the output path find their media beside
// it. None prints, except where a recording is missing, and only the mock-structure builders can fail.

namespace quorvel::devtools {

// Sessions, control rooms and routing.
PTXSessionSpec makeEmptySettingsFixture();
PTXSessionSpec makeOneTrackFixture(std::string name, std::string format);
PTXSessionSpec makeFormatsAudioFixture();
PTXSessionSpec makeOneBusFixture();
PTXSessionSpec makeEmptyControlRoomFixture(std::string format);
/// A control room of `format` with all of that format's standard sub-paths.
PTXSessionSpec makeControlRoomSubPathsFixture(std::string format);
PTXSessionSpec makeEmptyCR712ThreeTracksFixture();
PTXSessionSpec makeMapperMixedCR712Fixture();
PTXSessionSpec makeSingleTrackToCRWithSubPathFixture();
PTXSessionSpec makeEmptyCR712Bus712Fixture();
PTXSessionSpec makeCR712TrackTypesFixture();
PTXSessionSpec makeCR712BusFolderFixture();
PTXSessionSpec makeStageASubPathOnlyFixture();
PTXSessionSpec makeStageASubPathCR71Fixture();
PTXSessionSpec makeStageBTrackNoOutputFixture();
PTXSessionSpec makeStageCTrackToSubPathFixture();
PTXSessionSpec makeStageCFolderToSubPathFixture();
PTXSessionSpec makeStageCAudioToSubPathFixture();
PTXSessionSpec makeOptionBMinimalFixture();
PTXSessionSpec makeOptionBWithChildrenFixture();
PTXSessionSpec makeOptionBTwoFoldersFixture();
PTXSessionSpec makeMasterBusStageAFixture();
PTXSessionSpec makeMasterBusStageBFixture();
/// The session of `base` with a 7.1.2 folder appended and these children given to "MASTER".
PTXSessionSpec addMaster712Folder(PTXSessionSpec (*base)(), const std::vector<SharedText>& masterChildren);
PTXSessionSpec makeTwoWideAudioFixture();
PTXSessionSpec makeBusSubPathsFixture();
PTXSessionSpec makeBusAutoSubPathsFixture();
PTXSessionSpec makeNestedFolderAuxFixture();
PTXSessionSpec makeAllFormatsFixture();
PTXSessionSpec makeAllFormatsStatesFixture();

// Track states and single features.
PTXSessionSpec makeStatesFixture();

/// What the one track or bus of a single-state session has.
enum class SingleState {
    hidden,
    inactive,
    solo,
    muteAutomation,
    trackColor,
    busColor,
    interleavedOnly,
    nonInterleaved
};
PTXSessionSpec makeSingleStateFixture(SingleState state);

enum class SingleFeature { notes, volumeAuto, volumeStatic, panAuto, panStatic, monoPan, markers, tempo, meter };
PTXSessionSpec makeSingleFeatureFixture(SingleFeature feature);

PTXSessionSpec makeTrackFeaturesFixture();
PTXSessionSpec makeTrackFeaturesAllFormatsFixture();
PTXSessionSpec makeMarkers300Fixture();

/// The colour of a hue in degrees, at a saturation and value from 0 to 1.
RGB hsvToRGB(double hue, double saturation, double value);

// Surround panners.
PTXSessionSpec makeSurroundPanFixture();
PTXSessionSpec makeSurroundPanMinimalFixture();
PTXSessionSpec makeSurroundPanAllParamsFixture(std::string trackFormat, const std::string& busFormat);
PTXSessionSpec makeSurroundPanTwoTracksFixture();
PTXSessionSpec makeSurroundPanLFEFixture();
PTXSessionSpec makeSurroundPanAllTypes51Fixture();
PTXSessionSpec makeTracks71TypesFixture();
PTXSessionSpec makeTracks712TypesFixture();
PTXSessionSpec makePanMapFixture(std::string trackFormat, std::string busFormat, bool withSize);

// Sends and the stress session.
PTXSessionSpec makeSendsBasicFixture();
PTXSessionSpec makeSendsMegaFixture();
PTXSessionSpec makeMegaStressFixture(const std::string& outputPath);

// Clips of the test recordings, fades, clip gain, video and playlists.
PTXSessionSpec makeClipsOnlyMonoFixture(const std::string& outputPath);
PTXSessionSpec makeClipsOnlyFormatFixture(const std::string& outputPath, const std::string& format,
                                          const std::string& fileName);
PTXSessionSpec makeClipsOnlyFormatsFixture(const std::string& outputPath);
PTXSessionSpec makeClipsMutedFixture(const std::string& outputPath);
PTXSessionSpec makeClipsMutedFormatsFixture(const std::string& outputPath);
PTXSessionSpec makeClipsFadesFixture(const std::string& outputPath);
PTXSessionSpec makeClipsGainFixture(const std::string& outputPath);
PTXSessionSpec makeClipsGainFormatsFixture(const std::string& outputPath);
/// Faded clips on a track that keeps its place in bars and beats.
PTXSessionSpec makeClipsTicksFixture(const std::string& outputPath);
PTXSessionSpec makeVideoEmptyFixture();
PTXSessionSpec makeVideoClipsFixture(const std::string& outputPath);
PTXSessionSpec makeVideoOnlyFixture(const std::string& outputPath);
PTXSessionSpec makeVideo10TracksFixture(const std::string& outputPath);
PTXSessionSpec makeVideoPlaylistsFixture(const std::string& outputPath);
PTXSessionSpec makePlaylistsEmptyFixture();
PTXSessionSpec makePlaylistsClipsFixture(const std::string& outputPath);

// Whole-file and derivative clips of one long recording.
PTXSessionSpec makeTenTracksSourceFixture(const std::string& outputPath);
PTXSessionSpec makeDerivsFixture(const std::string& outputPath);
PTXSessionSpec makeDerivOnlyFixture(const std::string& outputPath, std::string_view mediaFileName, std::string format,
                                    int64_t derivativeCount);
PTXSessionSpec makeFullFileFixture(const std::string& outputPath, std::string_view mediaFileName, std::string format);
PTXSessionSpec makeDerivPlusFullFileFixture(const std::string& outputPath);
PTXSessionSpec makeDerivVariantFixture(const std::string& outputPath, bool withFades, bool muteLast, bool withColor,
                                       bool dotWavNames);
PTXSessionSpec makeMinFadeFixture(const std::string& outputPath, int64_t clipCount, int64_t fadesPerClip);
PTXSessionSpec makeCrossfadeFixture(const std::string& outputPath, PTXFadeCurve curve);
PTXSessionSpec makeAllFadesFixture(const std::string& outputPath);

// Track layouts rebuilt from a structure file.

/// The structure files are missing or not of the expected shape.
class FixtureInputError : public Error {
public:
    using Error::Error;
};

/// These throw `FixtureInputError`.
PTXSessionSpec makeMockStructureFixture();
PTXSessionSpec makeMockStageFixture(const std::string& outputPath, int level);
PTXSessionSpec makeMockStage7Fixture(const std::string& outputPath);
PTXSessionSpec makeMockStage8Fixture(const std::string& outputPath);
PTXSessionSpec makeMockStage9Fixture(const std::string& outputPath);

}  // namespace quorvel::devtools
