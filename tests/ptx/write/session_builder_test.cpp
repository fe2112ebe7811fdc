/*
 * Builds whole sessions from specs and checks them three ways: read back through the parser, as
 * raw blocks found in the image, and by the text of the log. Most tests change a few fields of a
 * spec, pass it to buildChecked and compare the image or log of the Built that comes back. The
 * WorkingCopy tests instead call prepareWorkingCopy, which changes the spec in place, and the last
 * few give hand-made input to one helper. A LogCapture has to exist before the call whose messages
 * it is to hold. Tests that compare with saved sessions skip themselves where there is no corpus.
 */
#include "platform/files.hpp"
#include "ptx/format/container.hpp"
#include "ptx/format/session_layout.hpp"
#include "ptx/read/session_info.hpp"
#include "ptx/write/built_session.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/session/self_path.hpp"
#include "ptx/write/session/size_repair.hpp"
#include "ptx/write/session/working_copy.hpp"
#include "ptx/write/spec_dump.hpp"
#include "support/collections.hpp"
#include "support/json.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "timing/timecode.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

using namespace test;
using namespace ::testing;
using Texts = std::vector<std::string>;

// Reads the settings from the built image itself, so a test compares what was written and not what
// the spec asked for. Callers match the result by the order of its fields: sample rate, bit depth,
// pan depth, interleaving, frame rate, start, length in seconds and one more that these tests
// ignore.
read::PTXSessionInfo settingsOf(const Built& built) { return readSessionInfo(read::PTXParser(built.image)); }

TEST(SessionBuilder, TheScrambledFileReadsBackAndEveryPhaseIsLogged) {
    const LogCapture log;
    // The builder hands back the image in plain form with the seed beside it; scrambling is a
    // separate step on a copy.
    auto [image, seed] = PTXSessionBuilder::build(sessionOf({trackSpec("Vox")}));
    Bytes file = xorScramble(image, seed);
    // Without this check the round trip below would also pass if scrambling changed nothing.
    EXPECT_NE(file, image);
    // Works in place and gets no seed, so the seed must be recoverable from the scrambled file
    // alone.
    toggleScrambling(file);
    EXPECT_EQ(file, image);

    const std::string text = log.text();
    // Counts the timing lines by their prefix. A phase that is added, removed or no longer timed
    // changes this number.
    EXPECT_EQ(std::ranges::count_if(splitLines(text), [](auto line) { return line.starts_with("  ⏱  "); }), 22);
    // Both messages stand in one string, so nothing may be logged between the two expansions.
    EXPECT_THAT(text, HasSubstr("    expand 0x1055: 13 bytes\n    expand 0x2107: 15 bytes\n"));
    // "{23}" repeats the blank before it: the ten characters of the name and 23 blanks fill a
    // column of 33, and " *" takes the blanks that pad the number. The closing "$" makes this the
    // last line of the log.
    EXPECT_THAT(text, ContainsRegex("MIDI clips {23} *[0-9]+\\.[0-9]{2}s  \\(cum [0-9]+\\.[0-9]s\\)\n$"));
    // The registry and the header follow each reassembly; no later step shifts or widens them.
    EXPECT_THAT(text, ContainsRegex("Phase 3b done: [0-9]+ bytes\n    addTracks complete: "));
    EXPECT_THAT(text, Not(HasSubstr("u24")));
}

TEST(SessionSettings, ReadBack) {
    const struct {
        int64_t sampleRate, bitDepth;
        std::string frameRate;
        double panDepth;
        bool interleaved;
        // The start is a count of frames. At 29.97 drop, 107892 is one hour: 30 * 3600 = 108000,
        // less the 108 numbers that drop frame skips (2 in 54 of the 60 minutes). UINT32_MAX is
        // the largest start that can be written; one more throws, as the next test shows.
        int64_t start, lengthSeconds;
    } cases[] = {
        {48000, 24, "24", -3, false, 0, 86400},
        {96000, 32, "29.97drop", -4.5, true, 107892, 7200},
        {44100, 16, "120drop", -6, true, UINT32_MAX, 86400},
    };
    for (const auto& c : cases) {
        PTXSessionSpec spec = sessionOf({trackSpec("Vox")});
        std::tie(spec.sampleRate, spec.bitDepth, spec.frameRate) = std::tie(c.sampleRate, c.bitDepth, c.frameRate);
        std::tie(spec.panDepth, spec.interleaved, spec.sessionStart) = std::tie(c.panDepth, c.interleaved, c.start);
        // The spec takes the length as a timecode, while the reader returns seconds, so the case
        // keeps seconds and converts here.
        spec.sessionLength = sessionLengthTimecode(c.lengthSeconds);
        const Built built = buildChecked(spec);
        EXPECT_THAT(settingsOf(built), FieldsAre(c.sampleRate, c.bitDepth, c.panDepth, c.interleaved,
                                                 ZelFrameRate::fromRateName(c.frameRate), c.start, c.lengthSeconds, _));
        // A setting that was replaced by a default would be reported, so a quiet log shows that
        // the values were taken as given.
        EXPECT_THAT(built.log, Not(HasSubstr("WARN")));
    }
}

// An unusable bit depth or frame rate gives way to a default with a warning, and the sample rate
// beside them is kept. A start that does not fit is different: it fails the build.
TEST(SessionSettings, OneThatCannotBeWrittenIsReportedAndSparesTheOthers) {
    PTXSessionSpec spec;
    spec.sampleRate = 96000;
    spec.bitDepth = 20;
    spec.frameRate = "47.952";
    const Built built = buildChecked(spec);
    // 20 bits become 24, and the unknown frame rate becomes the default one.
    EXPECT_THAT(settingsOf(built), FieldsAre(96000, 24, _, _, ZelFrameRate{}, _, _, _));
    EXPECT_THAT(built.log, AllOf(HasSubstr("WARNING: bit depth 20"), HasSubstr("WARNING: frame rate '47.952'")));

    // One more than 32 unsigned bits can hold. The bit depth is still 20, but the build above
    // shows that this only warns, and the frame rate is made valid below, so the start alone can
    // cause the error.
    spec.sessionStart = int64_t{UINT32_MAX} + 1;
    spec.frameRate = "24";
    EXPECT_THROW(buildChecked(spec), Error);
}

/// The rates and bit depths that the session stores beside its format: in both copies of its tempo map, and in the
/// format that a bounce starts from.
struct StoredFormat {
    // The first is read from the map inside the tempo ruler, the second from the map that is found
    // by its own type.
    double tempoRate, tempoRateCopy;
    uint32_t bounceRate;
    uint16_t bounceBits;
};

// Collects the four stored values in one record, so that a test can match them together. A value
// that cannot be read throws here instead of passing as zero.
StoredFormat storedFormatOf(ByteView image) {
    const auto rateOf = [](const Block& map) {
        // The rate is placed by its distance from the end of the payload, so the same constant
        // serves maps with different numbers of tempos.
        return readLE<double>(map.payload, map.payload.size() - tempoMapRateFromEnd).value();
    };
    const Block bounce = requireBlock(image, ContentType::bounceSettings);
    return {rateOf(requireChild(requireBlock(image, ContentType::tempoRuler), {ContentType::tempoMap})),
            rateOf(requireBlock(image, ContentType::tempoMap)), bounce.read(bounceFormat::sampleRate).value(),
            bounce.read(bounceFormat::bitDepth).value()};
}

TEST(SessionSettings, EveryFieldThatHoldsTheRateOrTheBitDepthFollowsTheSession) {
    const struct {
        int64_t sampleRate, bitDepth;
    } formats[] = {{44100, 16}, {48000, 24}, {48000, 32}, {88200, 24}, {96000, 32}, {176400, 16}, {192000, 24}};
    // The first map holds one default tempo, the second changes tempo four quarter notes in. With
    // seven formats this makes 14 sessions, and both map lengths test the place of the rate
    // counted from the end.
    const std::vector<ZelTempoPoint> tempos[] = {{{}}, {{0, 97.5}, {4 * ticksPerQuarterNote, 140}}};
    for (const auto& [sampleRate, bitDepth] : formats) {
        for (const auto& tempoMap : tempos) {
            PTXSessionSpec spec = sessionOf({trackSpec("Vox")});
            std::tie(spec.sampleRate, spec.bitDepth, spec.tempoMap) = std::tie(sampleRate, bitDepth, tempoMap);
            const Built built = buildChecked(spec);
            // The tempo maps store the rate as a double and the bounce settings as an integer,
            // hence the two forms in the comparison below.
            const auto rate = static_cast<double>(sampleRate);
            EXPECT_THAT(storedFormatOf(built.image), FieldsAre(rate, rate, sampleRate, bitDepth))
                << sampleRate << " Hz, " << bitDepth << " bits, " << tempoMap.size() << " tempos";
            EXPECT_EQ(settingsOf(built).sampleRate, sampleRate);
            // Shows that writing the rate has not disturbed the tempos in the same map.
            EXPECT_TRUE(std::ranges::equal(built.readBack().tempoMap, tempoMap));
        }
    }
}

// Where the writer stores them is where every session that Pro Tools saved holds its own rate and bit depth.
TEST(SessionSettings, TheRatesAndBitDepthsBesideTheFormatAreTheSessionsOwnInRealSessions) {
    SKIP_WITHOUT_CORPUS();
    for (const std::string& path : corpusFiles("ptx", "ptx")) {
        // The expected values lie beside the session under the same name, with .expected.json in
        // place of the extension.
        const Json expected = parseJson(readTextFile(withoutExtension(path) + ".expected.json")).at("timeline");
        const auto parser = read::PTXParser::open(path);
        const Block tempoMap = requireBlock(parser.data(), ContentType::tempoMap);
        const Block bounce = requireBlock(parser.data(), ContentType::bounceSettings);
        // The value read is compared while still optional, so a field that cannot be read fails
        // with the path of the session instead of throwing.
        EXPECT_EQ(readLE<double>(tempoMap.payload, tempoMap.payload.size() - tempoMapRateFromEnd),
                  expected.at("sampleRate").get<double>())
            << path;
        EXPECT_EQ(bounce.read(bounceFormat::sampleRate), expected.at("sampleRate").get<uint32_t>()) << path;
        EXPECT_EQ(bounce.read(bounceFormat::bitDepth), expected.at("bitDepth").get<uint16_t>()) << path;
    }
}

/// The rate and the length in frames that the record of the first video file states.
std::pair<double, uint32_t> videoFileRecord(ByteView image) {
    // Finds the numbers by what stands before them: the record's payload starts with 4 bytes, then
    // comes a child block of varying length, then the rate as 8 bytes and the length as 4. If the
    // child ended at 40, the rate would be at 40 and the length at 48.
    const Block record = requireChild(requireBlock(image, ContentType::videoPool), {ContentType::videoFileRecord});
    const size_t rate = record.endOf(record.childAt(sizeof(uint32_t)).value());
    return {readLE<double>(record.payload, rate).value(),
            readLE<uint32_t>(record.payload, rate + sizeof(double)).value()};
}

// As in a session that Pro Tools saved, a video file's record states the rate at which its frames are counted.
TEST(SessionSettings, AVideoFileStatesTheRateOfItsFrames) {
    for (const std::string rateName : {"23.976", "24", "25", "29.97", "29.97drop", "30", "48", "50", "59.94", "60"}) {
        auto spec = sessionOf({trackSpec("Picture", ZelTrackKind::video)});
        spec.frameRate = rateName;
        // The length of 2877 frames is given in the spec and must come back unchanged at each of
        // these rates, because all of them can be written.
        // FramesAreCountedAtTheRateThatTheSessionIsWrittenIn shows what happens otherwise.
        spec.poolFiles = {{"/a/movie.mov", {}, 2877}};
        spec.tracks[0].clips = {{"movie.mov", 0, 48000}};
        EXPECT_THAT(videoFileRecord(buildChecked(spec).image),
                    FieldsAre(ZelFrameRate::fromRateName(rateName)->framesPerSecond(), 2877))
            << rateName;
    }
    // Stands in the middle on purpose of order: the built sessions above have been checked by now,
    // and only the comparison with saved ones needs the corpus.
    SKIP_WITHOUT_CORPUS();
    for (const std::string name : {"v2018.10-spotting", "v2021.3-film"}) {
        const std::string path = corpusPath(fmt::format("ptx/{}.ptx", name));
        const Json expected = parseJson(readTextFile(withoutExtension(path) + ".expected.json")).at("timeline");
        const auto rate = ZelFrameRate::fromRateName(expected.at("frameRate").get<std::string>()).value();
        EXPECT_EQ(videoFileRecord(read::PTXParser::open(path).data()).first, rate.framesPerSecond()) << name;
    }
}

// A file that is not there is entered with the bit depth of the session, which is 24 bits for a depth that no session
// has, rather than with that depth, or refused where an entry cannot hold it.
TEST(SessionSettings, AFileThatIsNotThereIsEnteredWithTheBitDepthThatTheSessionIsWrittenWith) {
    // Each pair is the depth given and the depth entered. 16 and 32 stay, the other four become
    // 24. 300 does not even fit the single byte of the entry: cut to 8 bits it would read 44.
    const std::pair<int64_t, uint8_t> depths[] = {{16, 16}, {32, 32}, {0, 24}, {12, 24}, {64, 24}, {300, 24}};
    for (const auto& [given, entered] : depths) {
        PTXSessionSpec spec = sessionOf({trackSpec("Vox")});
        spec.bitDepth = given;
        // Nothing exists at this path, so the entry cannot take its depth from the file.
        spec.poolFiles = {{"/nowhere/take.wav"}};
        spec.tracks[0].clips = {{"take.wav", 0, 48000}};
        const Built built = buildChecked(spec);
        std::vector<uint8_t> formats;
        // A lambda has no name to call itself by, so it receives itself as an argument. The return
        // type is spelled out because it cannot be deduced while the body already calls the
        // function.
        const auto collect = [&](const auto& self, const ChildBlocks& blocks) -> void {
            for (const Block& block : blocks) {
                // The depth is byte 5 of the payload, and the size test keeps shorter blocks of
                // this type from being read past their end.
                if (block.type == ContentType{0x1001} && block.payload.size() > 5) formats.push_back(block.payload[5]);
                self(self, block.children());
            }
        };
        collect(collect, topLevelBlocks(built.image));
        // Also proves that the whole image, searched at all depths, holds exactly one such block.
        EXPECT_THAT(formats, ElementsAre(entered)) << given;
        EXPECT_EQ(settingsOf(built).bitDepth, entered) << given;
        // Holds in both directions: a replaced depth must be reported, and a depth that was kept
        // must not be.
        EXPECT_EQ(built.log.find("WARNING: bit depth") != std::string::npos, entered != given) << given;
    }
}

TEST(SessionSettings, FramesAreCountedAtTheRateThatTheSessionIsWrittenIn) {
    // One minute at 48 kHz is 2,880,000 samples.
    constexpr int64_t minute = 60 * 48000;
    auto spec = sessionOf({trackSpec("Picture", ZelTrackKind::video)});
    // This rate cannot be written, so the session falls back to 24 frames per second and the
    // counts given in frames have to be converted.
    spec.frameRate = "47.952";
    spec.sessionStart = 48 * 3600;  // 01:00:00:00
    spec.poolFiles = {{"/a/movie.mov", {}, 2877}};
    spec.tracks[0].clips = {{"movie.mov", 0, minute}};
    const Built built = buildChecked(spec);
    // The timecode is kept, not the count: 01:00:00:00 is frame 172800 at 48 numbers a second and
    // frame 86400 at 24.
    EXPECT_THAT(settingsOf(built), FieldsAre(_, _, _, _, ZelFrameRate{}, 24 * 3600, _, _));

    // The length follows real time: 2877 / 47.952 * 24 is 1439.94, which rounds to 1440. Halving
    // the count, as for the start, would give 1438.5.
    EXPECT_THAT(videoFileRecord(built.image), FieldsAre(24, 1440));
    const auto clips = built.readBack().videoClips;
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].durationFrames, 1440);
    // The length in samples does not depend on the frame rate and stays as given.
    EXPECT_EQ(clips[0].durationSamples, minute);
}

TEST(WorkingCopy, NamesBecomeUniqueAndFoldersKeepTheirMembers) {
    // 198 letters and a character of two bytes make 200 bytes, one over the limit of 199. A cut at
    // 199 would split the character, so it goes as a whole and 198 letters remain.
    const std::string longName = std::string(198, 'a') + "é";
    PTXSessionSpec spec;
    for (const std::string& name : Texts{"Vox", "A", "Vox", "B", "Vox", "Vox.1", longName, longName, "", "Track 9"}) {
        spec.tracks.push_back(trackSpec(name));
    }
    // Playlists draw on the same pool of names as tracks. With Vox and Vox.1 to Vox.3 taken by
    // tracks, the first becomes Vox.4, and the unnamed one takes its track's name and becomes
    // Vox.5.
    spec.tracks[0].playlists = {{"Vox", {}}, {"Take", {}}, {"Take", {}}, {"", {}}};
    spec.tracks[0].format = "Stereo";
    // A child name that several tracks share is resolved to the one after the folder: for A, at
    // place 1, Vox is the track at place 2, and for B, at place 3, it is the track at place 4. The
    // lists must then carry the new names.
    spec.tracks[1].commonExtras.edit().children = {"Vox", "B"};
    spec.tracks[3].commonExtras.edit().children = {"Vox", longName};
    const LogCapture log;
    prepareWorkingCopy(spec);

    const auto nameOf = [](const auto& named) { return named.name; };
    // The second Vox skips .1 because a later track already has that name. For the same reason the
    // unnamed ninth track becomes Track 9.1: the tenth is called Track 9.
    EXPECT_THAT(mapped(spec.tracks, nameOf),
                ElementsAre("Vox", "A", "Vox.2", "B", "Vox.3", "Vox.1", std::string(198, 'a'), std::string(193, 'a'),
                            "Track 9.1", "Track 9"));
    EXPECT_THAT(mapped(spec.tracks[0].playlists, nameOf), ElementsAre("Vox.4", "Take", "Take.1", "Vox.5"));
    EXPECT_THAT(spec.tracks[1].commonExtras->children, ElementsAre("Vox.2", "B"));
    EXPECT_THAT(spec.tracks[3].commonExtras->children, ElementsAre("Vox.3", spec.tracks[6].name));
    EXPECT_EQ(spec.tracks[0].format, "7.1.2");
    EXPECT_THAT(log.text(), AllOf(HasSubstr("WARNING: track 'Vox' renamed to 'Vox.2'"),
                                  HasSubstr("WARNING: track 9 has no name — named 'Track 9.1'"),
                                  HasSubstr("  Playlist 'Take' → 'Take.1' (PT requires unique playlist names)\n"),
                                  HasSubstr("WARNING: track 'Vox' format 'Stereo' not recognised")));
}

TEST(WorkingCopy, ALongNameIsQuotedByItsStartAndItsFolderStillFindsIt) {
    const std::string whole(1000, 'w');
    // 999 + 2 + 100000 bytes make the 101001 that the warning states. The two-byte character
    // straddles byte 1000, so the quotation stops at 999; the name of exactly 1000 bytes above is
    // still quoted whole.
    const std::string cutInACharacter = std::string(999, 'a') + "é" + std::string(100'000, 'b');
    const struct {
        std::string name;
        std::string quoted;
    } cases[] = {
        {whole, "'" + whole + "'"},
        {cutInACharacter, "'" + std::string(999, 'a') + "…' (101001 bytes)"},
    };
    for (const auto& [name, quoted] : cases) {
        SCOPED_TRACE(name.size());
        PTXSessionSpec spec;
        spec.tracks = {trackSpec("MASTER"), trackSpec(name)};
        // The folder refers to the track by its full original name, so children must be matched
        // before, or independently of, the shortening.
        spec.tracks[0].commonExtras.edit().children = {name};
        const LogCapture log;
        prepareWorkingCopy(spec);

        EXPECT_EQ(spec.tracks[1].name, std::string(199, name[0]));
        EXPECT_THAT(spec.tracks[0].commonExtras->children, ElementsAre(spec.tracks[1].name));
        EXPECT_THAT(log.text(), HasSubstr("WARNING: track " + quoted + " renamed to '" + spec.tracks[1].name +
                                          "' (track names must be unique and at most 199 bytes long)\n"));
        // Keeps a huge name from flooding the log, wherever else it might be quoted.
        EXPECT_LT(log.text().size(), 2'000u);
    }
}

// Each kind gets one playlist and one send, and the counts afterwards show what it may keep:
// playlists stay on audio and video tracks, sends on all but MIDI and video.
TEST(WorkingCopy, WhatAStripCannotHoldIsDroppedWithAWarning) {
    PTXSessionSpec spec;
    for (const ZelTrackKind kind : {ZelTrackKind::aux, ZelTrackKind::routingFolder, ZelTrackKind::midi,
                                    ZelTrackKind::instrument, ZelTrackKind::audio, ZelTrackKind::video}) {
        // The track is named after its kind, which is why the warnings below quote names such as
        // 'aux' and 'MIDI'.
        spec.tracks.push_back(trackSpec(std::string(kind.rawText()), kind));
        spec.tracks.back().playlists = {{"Take", {}}};
        spec.tracks.back().sends["A"].bus = "FX";
    }
    const LogCapture log;
    prepareWorkingCopy(spec);
    const auto playlistCount = [](const PTXTrackSpec& track) { return track.playlists.size(); };
    // The numbers follow the order of the kinds in the loop above.
    EXPECT_THAT(mapped(spec.tracks, playlistCount), ElementsAre(0, 0, 0, 0, 1, 1));
    EXPECT_THAT(log.text(), AllOf(HasSubstr("WARNING: track 'aux': 1 playlist of clips dropped"),
                                  HasSubstr("WARNING: track 'Instrument': 1 playlist of clips dropped"),
                                  HasSubstr("WARNING: track 'MIDI': 1 send dropped")));
    const auto sendCount = [](const PTXTrackSpec& track) { return track.sends.size(); };
    EXPECT_THAT(mapped(spec.tracks, sendCount), ElementsAre(1, 1, 0, 1, 1, 0));
    // The audio track's playlist keeps its name, which no dropped one takes.
    EXPECT_EQ(spec.tracks[4].playlists.front().name, "Take");
}

// A path below /Volumes starts with the name of that volume, others with the startup disk.
// /Volumes alone names no volume and so counts as a folder on that disk. A ".." is resolved first,
// and a relative path is completed from the current directory.
TEST(SelfPath, StartsWithTheVolume) {
    const std::pair<std::string, Texts> cases[] = {
        {"/Volumes/Media/Shows/x/../Ep1.ptx", {"Media", "Shows", "Ep1.ptx"}},
        {"/Users/editor/Mix.ptx", {"Macintosh HD", "Users", "editor", "Mix.ptx"}},
        {"/Volumes", {"Macintosh HD", "Volumes"}},
        {"Mix.ptx", selfPathComponents(absolutePath(".") + "/Mix.ptx")},
    };
    for (const auto& [path, components] : cases) EXPECT_EQ(selfPathComponents(path), components) << path;
}

TEST(SelfPath, GoesIntoTheSessionAndIntoTheStripsThatHaveRoom) {
    // A folder name of 5 letters fits into a strip and one of 200 does not. The session's own path
    // must hold both.
    for (const size_t length : {5, 200}) {
        const std::string folder(length, 'f');
        const Bytes image = buildChecked(sessionOf({trackSpec("Vox")}), "/Volumes/Media/" + folder + "/Mix.ptx").image;
        // The count of 2 covers the volume and the folder but not the file name, which follows
        // separately in the session path.
        const Bytes folders = concat(u32(2), text("Media"), text(folder));
        EXPECT_TRUE(findBytes(requireBlock(image, ContentType::sessionPath).payload, concat(folders, text("Mix.ptx"))));
        EXPECT_EQ(findBytes(requireBlock(image, ContentType::channelStripList).payload, folders).has_value(),
                  length == 5);
    }
}

TEST(SizeRepair, ShortensOnlyTheBlocksThatReachIntoTheNext) {
    // Makes a file with one strip whose last child, the view, has the given number of bytes. The
    // view ends the strip and the strip ends the list, so a wrong length there affects all three.
    const auto session = [](size_t tail) {
        const Bytes strip = block(ContentType::audioStrip, 6, block(ContentType::stripBody, 1, zeros(9)),
                                  block(ContentType::audioView, 1, zeros(tail)));
        return concat(zeros(fileHeader::length), block(ContentType::channelStripList, 1, u32(1), strip));
    };
    const Bytes next = block(ContentType::fades, 1, u32(0));
    Bytes image = session(12);
    // Seven bytes go but the stated lengths stay, so view, strip and list each reach 7 bytes into
    // the block appended next. Repair must turn 12 into 5 for the view and leave the strip body
    // alone.
    image.resize(image.size() - 7);
    append(image, next);
    // The second pass shows that an image whose lengths are right is not shortened again.
    for (int pass = 0; pass < 2; ++pass) {
        repairOversizedBlocks(image);
        EXPECT_EQ(image, concat(session(5), next));
    }
}

TEST(SpecDump, ShowsBusesTracksAndTheFirstPoolFiles) {
    EXPECT_EQ(splitLines(specDump({}, "x")).size(), 21);

    PTXSessionSpec spec = sessionOf({trackSpec("F", ZelTrackKind::routingFolder)});
    spec.buses = {{"DX", "5.1", {1, 2}, {{"LR", "stereo", {0, 2}, {}}}}};
    // The quotation mark and the line break must come out escaped, or one name could spread over
    // several lines of the dump.
    spec.tracks[0].commonExtras.edit().children = {"a\"b\n"};
    spec.tracks[0].sends["B"].bus = "FX";
    // Notes are cut after 60 visible characters: 59 letters and an e with its combining accent,
    // which counts with its letter and is not torn off. "cut" is what must vanish.
    spec.tracks[0].commonExtras.edit().notes = std::string(59, 'n') + "e\u0301cut";
    spec.poolFiles.resize(7);
    // Index 4 is the last of the five files shown. With no name given, the dump takes it from the
    // path, and the extension counts as video in capitals too.
    spec.poolFiles[4].path = "/v/Cut.MOV";
    EXPECT_THAT(specDump(spec, "x"), EndsWith(R"(
  bus[0] name="DX" format=5.1 color=(1,2) subPaths=1
    subPath[0] name="LR" format=stereo channels=[0, 2]
[tracks] count=1
  track[0] name="F" type=routing_folder format=mono
    output=nil input=nil
    active=true hidden=false solo=false soloSafe=false
    children=["a\"b\n"] clips.count=0 playlists.count=0
    sends=["B→FX"]
    hasVolumeAuto=false hasMuteAuto=false hasPanAuto=false hasSurroundPan=false
    notes=")" + std::string(59, 'n') + "e\u0301" +
                                              R"("
[poolFiles] count=7 (showing first 5)
  pool[0] name="" path= channelsHint=nil isVideo=false
  pool[1] name="" path= channelsHint=nil isVideo=false
  pool[2] name="" path= channelsHint=nil isVideo=false
  pool[3] name="" path= channelsHint=nil isVideo=false
  pool[4] name="Cut.MOV" path=/v/Cut.MOV channelsHint=nil isVideo=true
===== END SPEC DUMP =====)"));
}

}  // namespace
}  // namespace quorvel::ptx::write
