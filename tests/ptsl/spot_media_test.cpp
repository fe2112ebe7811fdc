#include <gmock/gmock.h>

#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "ptsl/spot_media.hpp"
#include "support/paths.hpp"
#include "testing/wav_files.hpp"

namespace quorvel::SpotMode {
namespace {

using ::testing::ElementsAre;

TEST(SpotMedia, ConvertsWhatProToolsCannotImportAndNamesWhatFails) {
    const TemporaryDirectory folder;
    // Decoders go by content, so WAV data under other names stands in for other formats.
    for (const char* name : {"a.mp3", "a.flac", "take.WAV", "take.Aiff", "noext"}) {
        test::writeWav(folder / name, {.sampleRate = 44100});
    }
    writeFileAtomically(folder / "broken.ogg", "not audio");
    const std::string converted = folder / "converted";
    createDirectories(converted);
    writeFileAtomically(joinPath(converted, "left over.wav"), "x");

    PTXSessionSpec spec;
    spec.sampleRate = 0;
    for (const char* name : {"a.mp3", "a.flac", "take.WAV", "take.Aiff", "noext", "missing.mp3", "broken.ogg"}) {
        spec.poolFiles.push_back({.path = folder / name});
    }
    const MediaConversion result = convertIncompatibleMedia(spec, converted);
    EXPECT_EQ(result.count, 2);
    EXPECT_THAT(result.files, ElementsAre(joinPath(converted, "a.wav"), joinPath(converted, "a 2.wav")));
    EXPECT_THAT(result.failedNames, ElementsAre("broken.ogg"));
    EXPECT_EQ(spec.poolFiles[0].path, joinPath(converted, "a.wav"));
    EXPECT_EQ(spec.poolFiles[2].path, folder / "take.WAV");
    EXPECT_EQ(spec.poolFiles[5].path, folder / "missing.mp3");
    EXPECT_EQ(spec.poolFiles[6].path, folder / "broken.ogg");
    EXPECT_FALSE(fileExists(joinPath(converted, "left over.wav"))) << "the folder is emptied first";
    EXPECT_EQ(test::readChannelValues(joinPath(converted, "a.wav")).size(), 1u);
}

}  // namespace
}  // namespace quorvel::SpotMode
