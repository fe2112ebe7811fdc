// A name that a file gives, of a track, a clip, a marker or a file, may hold a line break, a carriage return or an
// escape sequence. Printed as it is it would break the line that names it and could make one that reads as the
// program's own, such as "OK: …" over a run that lost audio; every road shows it with its control characters written
// out instead.

#include <gmock/gmock.h>

#include "platform/atomic_file.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"

namespace quorvel {
namespace {

using test::runQuorvel;

/// A session whose folder, track, clip, marker and missing file have names that hold control characters, whose clip
/// gain no session holds, so that the report names the track in a warning, and whose folder is muted, so that leaving
/// out muted tracks names the folder that it keeps.
constexpr std::string_view forgingSession = R"({"zel": 1, "session": {"sampleRate": 48000,
 "markers": [{"name": "Cue\nOK: marker.rpp", "number": 1, "position": 4800}],
 "poolFiles": [{"name": "take\nOK: file.wav", "path": "/nonexistent/take\nOK: file.wav", "channelsHint": 1}],
 "tracks": [{"name": "Bus\nOK: folder.rpp", "kind": "routing_folder", "format": "mono", "mute": [[0, 1]],
             "children": ["Vox\nOK: forged.rpp\r"]},
            {"name": "Vox\nOK: forged.rpp\r", "kind": "audio", "format": "mono",
   "clips": [{"name": "Take\r\u001b[2KOK: clip", "sourceFile": "take\nOK: file.wav", "start": 0, "end": 48000,
              "gainDB": 80}]}]}})";

TEST(ShownNames, NoNameOfAnInputBreaksALineOrForgesOneOnAnyRoad) {
    const TemporaryDirectory folder;
    writeFileAtomically(folder / "forging.zel", forgingSession);
    const std::string session = folder / "session/forging.ptx";
    struct Road {
        std::vector<std::string> arguments;
        std::vector<std::string> shown;  ///< Names as the answer is to show them.
    };
    // In order: the session that the later roads read is written by the second.
    const Road roads[] = {
        {{"--import-zel", folder / "forging.zel", folder / "project/forging.rpp"},
         {"'Vox\\nOK: forged.rpp\\x0d'", "take\\nOK: file.wav"}},
        {{"--import-zel", folder / "forging.zel", session}, {"'Vox\\nOK: forged.rpp\\x0d'", "take\\nOK: file.wav"}},
        {{"--convert", session, folder / "back/forging.rpp"}, {"take\\nOK: file.wav"}},
        {{"--convert", session, folder / "unmuted/forging.rpp", "--options", R"({"skipMutedTracks": true})"},
         {"'Bus\\nOK: folder.rpp'"}},
        {{"--export-zel", session, folder / "again.zel"}, {}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(joined(road.arguments, " "));
        const ProcessResult result = runQuorvel(road.arguments);
        ASSERT_EQ(result.status, 0) << result.output << result.errors;
        const std::string& text = result.output;
        for (const char control : {'\r', '\x1b', '\t'}) EXPECT_EQ(text.find(control), std::string::npos) << text;
        // One line says that the file is written, the last, and no other seems to.
        std::vector<std::string> okLines;
        for (const std::string_view line : split(text, '\n')) {
            if (line.starts_with("OK")) okLines.emplace_back(line);
        }
        ASSERT_EQ(okLines.size(), 1) << text;
        EXPECT_THAT(okLines[0], ::testing::StartsWith("OK: " + lastPathComponent(road.arguments[2])));
        EXPECT_THAT(text, ::testing::EndsWith(okLines[0] + "\n"));
        for (const std::string& name : road.shown) EXPECT_THAT(text, ::testing::HasSubstr(name));
    }
}

}  // namespace
}  // namespace quorvel
