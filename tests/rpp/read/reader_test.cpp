#include <bit>
#include <random>

#include "platform/atomic_file.hpp"
#include "rpp/read/chunks.hpp"
#include "rpp/read/media_path.hpp"
#include "rpp/read/plugin_registry.hpp"
#include "rpp/read/project.hpp"
#include "rpp/read/tracks_ahead.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"

namespace quorvel::rpp::read {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::FieldsAre;
using testing::IsEmpty;
using testing::Pair;

/// The fixtures separate their lines with ";".
RPPProject project(const std::string& body) { return parse(replacingAll("<REAPER_PROJECT;" + body, ";", "\r\n")); }
RPPTrack track(const std::string& body) { return project("<TRACK;" + body + ";>").tracks.at(0); }
RPPItem item(const std::string& body) { return track("<ITEM;" + body + ";>").items.at(0); }

TEST(Tokenizer, QuotesOpenOnlyAtTheStartOfATokenOrAfterAClosingQuote) {
    const std::pair<std::string_view, std::vector<std::string_view>> cases[] = {
        {"NAME  \"a b\"\t1", {"NAME", "\"a b\"", "1"}},
        {"MARKER Bob's 0 1", {"MARKER", "Bob's", "0", "1"}},
        {"N 'a b''c d' `e \"f`", {"N", "'a b''c d'", "`e \"f`"}},
        {"FILE \"never closed", {"FILE", "\"never closed"}},
    };
    for (const auto& [line, tokens] : cases) EXPECT_EQ(tokenize(line), tokens) << line;
    EXPECT_EQ(unquote("'a''b'"), "a''b");
    EXPECT_EQ(unquote("\""), "\"");
    EXPECT_EQ(trimmedSpaces("\u00A0 é\u3000\t"), "é");
    EXPECT_EQ(parseDouble("-0x1.8p1"), -3);
}

TEST(Tokenizer, ReadsEveryDecimalAsTheFullConversionDoes) {
    std::vector<std::string> tokens = {"0",     "-0",  "-0.0", "12",   "1.5", "0.1", "1.",        ".5",       "-",
                                       "1.2.3", "1e5", "+2.5", "0x10", "inf", "nan", "00012.500", "-0.000001"};
    // Digits to the edge of what a double holds exactly, and past it; a fraction as long as the powers of ten that a
    // double holds exactly, and longer.
    for (const std::string digits : {"9007199254740992", "9007199254740993", "18446744073709551617"}) {
        tokens.push_back(digits);
        tokens.push_back("0." + digits);
        tokens.push_back(digits.substr(0, 7) + "." + digits.substr(7));
    }
    tokens.push_back("0." + std::string(22, '3'));
    tokens.push_back("0." + std::string(23, '3'));
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const auto whole = std::to_string(random() % 100000);
        const auto fraction = std::to_string(random() >> (random() % 64));
        tokens.push_back((i % 2 ? "-" : "") + whole + "." + fraction);
    }
    for (const std::string& token : tokens) {
        const auto read = parseDouble(token);
        const auto full = parseReal(token);
        if (!full) continue;  // hexadecimal, which only `parseDouble` reads
        ASSERT_TRUE(read) << token;
        EXPECT_EQ(std::bit_cast<uint64_t>(*read), std::bit_cast<uint64_t>(*full)) << token;
    }
}

TEST(LineCursor, EndsLinesAtEachLineBreakAndTrimsThemButKeepsTheRestOfTheText) {
    // Each break stands behind more than eight bytes, some indents are longer, and "€" and "\u00A0" begin as NEL
    // and LS do.
    const std::string_view text =
        "  first line\r\n          second line\r           \nthird € line\n\t fourth line\v\u00A0fifth line\u00A0\f"
        "sixth line\xC2\x85seventh line\u2028eighth line\u2029\u3000 \r\n\n last, unended\xC3\xA9";
    LineCursor lines(text);
    std::vector<std::string_view> read;
    while (const auto line = lines.next()) read.push_back(*line);
    EXPECT_THAT(read, ElementsAre("first line", "second line", "third € line", "fourth line", "fifth line",
                                  "sixth line", "seventh line", "eighth line", "last, unended\xC3\xA9"));

    const Statement many("A 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 \"18 19\"");
    ASSERT_EQ(many.tokens().size(), 19);
    EXPECT_EQ(many.token(15), "15");
    EXPECT_EQ(many.token(18), "\"18 19\"");
    EXPECT_EQ(many.token(19), "");
    EXPECT_EQ(many.integer(17), 17);
    // Asked for in any order, the words beyond the first few are split off as they are needed.
    for (const size_t first : {16, 18, 30}) {
        const Statement line("A 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 \"18 19\"\t ");
        EXPECT_EQ(line.has(first), first <= 18) << first;
        EXPECT_EQ(line.token(17), "17") << first;
        EXPECT_EQ(line.token(18), "\"18 19\"") << first;
        EXPECT_FALSE(line.has(19)) << first;
        EXPECT_THAT(line.tokens(), ElementsAreArray(many.tokens())) << first;
    }
    // The last word and the words from a place on are the same however far the line was split before.
    for (const size_t first : {0, 16, 18}) {
        const Statement line("A 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 \"18 19\"\t ");
        line.has(first);
        EXPECT_EQ(line.last(), "\"18 19\"") << first;
        for (const size_t from : {1, 15, 17, 19}) {
            std::vector<std::string_view> words;
            line.forEachFrom(from, [&](std::string_view word) { words.push_back(word); });
            EXPECT_THAT(words, ElementsAreArray(many.tokens().subspan(std::min<size_t>(from, 19)))) << first << from;
        }
    }
    EXPECT_EQ(Statement("TAKE").last(), "TAKE");
    EXPECT_EQ(Statement(" ").last(), "");
    // Split one word at a time, a line gives the words that splitting it whole gives.
    for (const std::string_view text :
         {"NAME \"a b\"'c d'`e` x", "\tFILE\t\t'un closed", "A \"\" '' b\"c", "K  1\t2 ", "Q \"only", "X\"q r\" s"}) {
        const Statement line(text);
        std::vector<std::string_view> words;
        for (size_t index = 0; line.has(index); ++index) words.push_back(line.token(index));
        EXPECT_THAT(words, ElementsAreArray(tokenize(text))) << text;
    }
}

TEST(Project, KeepsDefaultsForWhatDoesNotConvertAndSkipsWhatItDoesNotKnow) {
    const RPPProject read = parse(replacingAll(
        "\uFEFF<REAPER_PROJECT 0.1 \"7.0\" 1;SAMPLERATE 96000.0;TEMPO 90 x 8;<NEW;<TRACK;>;PANLAW 9;>;TIMEMODE 5;"
        "RULERLANE 2 0 a 0 1;MARKER 1 2.5 Bob's 0 255 1 R {X} 2;MARKER 2 3 'A B' 1;MARKER 3 4;"
        "<TEMPOENVEX;PT 10 90 1 524294;PT 11 80;>;<TRACK {A};>;<EXTENSIONS;<S&M_TRACKNOTES {A};|one;|;|three;>;>;"
        ">;SAMPLERATE 1",
        ";", "\n"));
    EXPECT_EQ(read.version, "\"7.0\"");
    // A sample rate that does not read is none, which the mapping names; the default stands for a line that is absent.
    EXPECT_EQ(read.sampleRate, 0);
    EXPECT_EQ(parse("<REAPER_PROJECT 0.1 \"7.0\" 1\n>\n").sampleRate, 48000);
    EXPECT_THAT(read.timeSignature, FieldsAre(4, 8));
    EXPECT_EQ(read.panLaw, 1);
    EXPECT_EQ(read.timeMode, 5);
    EXPECT_THAT(read.rulerLanes, ElementsAre(Pair(2, 1)));
    EXPECT_THAT(read.markers,
                ElementsAre(RPPMarker{1, 2.5, "Bob's", 255, false, 2}, RPPMarker{2, 3, "A B", 0, true, 1}));
    EXPECT_THAT(read.tempoPoints, ElementsAre(RPPTempoPoint{10, 90, 6, 8, true}, RPPTempoPoint{11, 80}));
    ASSERT_EQ(read.tracks.size(), 1);
    EXPECT_EQ(read.trackNotes.at(read.tracks[0].guid), "one\n\nthree");
    // What stands behind the project's end is not read, but its first line is known.
    EXPECT_EQ(read.textBehindEnd, 28);
    EXPECT_THAT(read.unreadValues,
                ElementsAre(RPPUnreadValue{"SAMPLERATE", 2, "96000.0", 1}, RPPUnreadValue{"TEMPO", 3, "x", 1}));
}

// A value that does not read leaves its field as it was, and is kept with its keyword and line for the report; so is a
// fade's length that is no finite number. Tracks read side by side give the same.
TEST(Project, KeepsTheFirstLineOfEachKeywordWhoseValueDoesNotRead) {
    const std::string text = replacingAll(
        "<REAPER_PROJECT 0.1 \"7.0\" 1;  TEMPO abc 4 4;MARKER 1 3x2 Verse1 0 0 1 R;MARKER 2 4,8 Verse2;"
        "MARKER 3 64 Chorus;<TRACK;<ITEM;POSITION 1.5;FADEIN 1 nan 0;FADEOUT 1 0.5 -inf;>;<ITEM;POSITION soon;"
        "FADEIN 1 short 0;LENGTH 2;>;>;<TRACK;<ITEM;POSITION 0x1p2;FADEIN 1 0.25 0;>;>;>",
        ";", "\r\n");
    for (const bool readsTracksAhead : {false, true}) {
        const RPPProject read = parse(text, readsTracksAhead);
        EXPECT_THAT(read.unreadValues,
                    ElementsAre(RPPUnreadValue{"TEMPO", 2, "abc", 1}, RPPUnreadValue{"MARKER", 3, "3x2", 2},
                                RPPUnreadValue{"FADEIN", 9, "nan", 2}, RPPUnreadValue{"FADEOUT", 10, "-inf", 1},
                                RPPUnreadValue{"POSITION", 13, "soon", 1}))
            << readsTracksAhead;
        EXPECT_EQ(read.tempo, 120);
        // A marker whose position does not read is kept so that the mapping can name it as left out.
        EXPECT_THAT(read.markers, ElementsAre(FieldsAre(1, 0, "Verse1", 0, false, 1, true, false),
                                              FieldsAre(2, 0, "Verse2", 0, false, 1, true, false),
                                              FieldsAre(3, 64, "Chorus", 0, false, 1, true, true)));
        // A fade whose automatic length does not read keeps the one set by hand.
        const std::vector<RPPItem>& items = read.tracks.at(0).items;
        EXPECT_THAT(std::tuple(items.at(0).fadeIn.length, items.at(0).fadeOut.length, items.at(1).position),
                    FieldsAre(0, 0.5, 0));
        // A hexadecimal number is a number.
        EXPECT_EQ(read.tracks.at(1).items.at(0).position, 4);
    }
    // A long value is kept in part.
    const RPPProject long_ = parse("<REAPER_PROJECT\nTEMPO " + std::string(100, 'x') + "\n>\n");
    ASSERT_EQ(long_.unreadValues.size(), 1);
    EXPECT_EQ(long_.unreadValues[0].value, std::string(40, 'x') + "…");
}

TEST(Project, ACutShortTextNamesTheChunksThatItsLinesLeaveOpen) {
    const struct {
        std::string body;
        std::vector<std::string> open;
        int64_t tracks;
    } cases[] = {
        {"<TRACK;NAME a;<ITEM;POSITION 1", {"REAPER_PROJECT", "TRACK", "ITEM"}, 1},
        {"<TRACK;>;>", {}, 1},
        {"<TRACK;>", {"REAPER_PROJECT"}, 1},
        {"SAMPLERATE 48000 0 0", {"REAPER_PROJECT"}, 0},
        {">;<NOTES;x", {"REAPER_PROJECT", "NOTES"}, 0},
        {"<TRACK;>;>;>;<A B;PT 1", {"REAPER_PROJECT", "A"}, 1},
    };
    for (const auto& [body, open, tracks] : cases) {
        const RPPProject read = project(body);
        EXPECT_EQ(read.tracks.size(), tracks) << body;
        EXPECT_EQ(parse(replacingAll("<REAPER_PROJECT;" + body, ";", "\r\n"), true), read) << body;
        if (open.empty()) {
            EXPECT_FALSE(read.cutShort) << body;
            continue;
        }
        ASSERT_TRUE(read.cutShort) << body;
        EXPECT_EQ(read.cutShort->openChunks, open) << body;
        EXPECT_EQ(read.cutShort->lastLine, std::ranges::count(body, ';') + 2) << body;
        EXPECT_EQ(read.cutShort->trackCount, tracks) << body;
    }
}

TEST(Track, EnvelopesGoWhereTheyBelong) {
    const RPPTrack read = track(
        "<AUXVOLENV;PT 0 9;>;AUXRECV 2 3 0.5 -0.25 1 0 0 2 1024;AUXRECV x 0 1 0;<AUXRECV 1 0 1 0;>;<AUXVOLENV;PT 1 2 "
        "3;>;"
        "<VOLENV2;PT 0 1;ACT 0;>;<DUALPANENVL2;PT 0 1;>;<DUALPANENV2;PT 0 -1;>;HWOUT 0 0 1 0 0 0;HWOUT 1026 x y z a b "
        "c");
    ASSERT_EQ(read.receives.size(), 2);
    EXPECT_THAT(read.receives[0], FieldsAre(2, 3, 0.5, -0.25, 2, 1024, true, IsEmpty(), IsEmpty(), IsEmpty()));
    EXPECT_THAT(read.receives[1].volumeEnvelope, ElementsAre(RPPEnvPoint{1, 2, 3}));
    EXPECT_THAT(read.volumeEnvelope, IsEmpty());
    EXPECT_THAT(read.panEnvelope, ElementsAre(RPPEnvPoint{0, 1}));
    EXPECT_THAT(read.dualPanRightEnvelope, ElementsAre(RPPEnvPoint{0, -1}));
    EXPECT_THAT(read.hardwareOutputs, ElementsAre(FieldsAre(1026, 0, 1, 0, 0, 0, -1)));
    // Of two mute envelopes, the later one holds, whether it is switched on or not.
    const RPPTrack bypassedLast = track("<MUTEENV;PT 0 0;PT 1 1;>;<MUTEENV;ACT 0 -1;PT 2 0;>");
    EXPECT_THAT(bypassedLast.muteEnvelope, IsEmpty());
    EXPECT_THAT(bypassedLast.bypassedMuteEnvelope, ElementsAre(RPPEnvPoint{2, 0}));
    const RPPTrack activeLast = track("<MUTEENV;ACT 0 -1;PT 2 0;>;<MUTEENV;PT 0 0;PT 1 1;>");
    EXPECT_THAT(activeLast.muteEnvelope, ElementsAre(RPPEnvPoint{0, 0}, RPPEnvPoint{1, 1}));
    EXPECT_THAT(activeLast.bypassedMuteEnvelope, IsEmpty());
}

// REAPER plays no envelope that is switched off, of whatever kind: its track, send, take or plug-in parameter stays
// where its knob is, and a later envelope of a parameter switched off leaves it there as well.
TEST(Track, AnEnvelopeSwitchedOffHasNoPointsOfAnyKind) {
    const std::string off = ";ACT 0 -1;PT 0 1;PT 1 0.5;>";
    const std::string plugin = "<FXCHAIN;<VST \"VST: EQ\" eq.dll;AAAA;>;";
    const std::tuple<std::string, std::function<size_t(const RPPTrack&)>> cases[] = {
        {"<VOLENV2" + off, [](const RPPTrack& read) { return read.volumeEnvelope.size(); }},
        {"<PANENV2" + off, [](const RPPTrack& read) { return read.panEnvelope.size(); }},
        {"<DUALPANENVL2" + off, [](const RPPTrack& read) { return read.dualPanLeftEnvelope.size(); }},
        {"<DUALPANENV2" + off, [](const RPPTrack& read) { return read.dualPanRightEnvelope.size(); }},
        {"AUXRECV 0 0 1 0;<AUXVOLENV" + off,
         [](const RPPTrack& read) { return read.receives.at(0).volumeEnvelope.size(); }},
        {"AUXRECV 0 0 1 0;<AUXPANENV" + off,
         [](const RPPTrack& read) { return read.receives.at(0).panEnvelope.size(); }},
        {"<ITEM;<VOLENV" + off + ";>", [](const RPPTrack& read) { return read.items.at(0).takeVolumeEnvelope.size(); }},
        {plugin + "<PARMENV 3:Gain 0 1" + off + ";>",
         [](const RPPTrack& read) { return read.fx.at(0).parameterEnvelopes.size(); }},
        {plugin + "<PARMENV 3 0 1;PT 0 1;>;<PARMENV 3 0 1" + off + ";>",
         [](const RPPTrack& read) { return read.fx.at(0).parameterEnvelopes.size(); }},
    };
    for (const auto& [body, points] : cases) EXPECT_EQ(points(track(body)), 0U) << body;
}

TEST(Track, EachPluginKeepsItsOwnLines) {
    const auto chain = track(
                           "<FXCHAIN;BYPASS 1 0;<VST \"VST: EQ\" eq.dll;AAAA;<INNER;CCCC;>;BBBB;>;FXID {1};WET 0.5;"
                           "<PARMENV 3:Gain 0 1;ACT 1;PT 1 0.5;>;<CLAP Synth;>;FXID {2};PRESETNAME 'My one';>")
                           .fx;
    ASSERT_EQ(chain.size(), 2);
    EXPECT_THAT(chain[0],
                FieldsAre("VST: EQ", "VST \"VST: EQ\" eq.dll", "AAAABBBB", true, false, "{1}", 0.5, "",
                          ElementsAre(Pair(3, ElementsAre(RPPEnvPoint{1, 0.5}))), ElementsAre(Pair(3, "Gain"))));
    EXPECT_THAT(chain[1], FieldsAre("Synth", "CLAP Synth", "", false, false, "{2}", std::nullopt, "My one", IsEmpty(),
                                    IsEmpty()));
}

TEST(Item, DescribesItsSelectedTakeAlone) {
    const RPPItem read = item(
        "VOLPAN 0.5 0 -2;COLOR 16777471 R;YPOS 0.375 0.25;FADEIN 1 0.5 0.01 1 0 0.25;SM 0;<SOURCE MIDI;E 0 90 3c 60;"
        "E 9 80 3c 00;>;TAKE SEL;TAKEVOLPAN 0.3 0.8;SOFFS 1;<SOURCE SECTION;STARTPOS 2;MODE 2;<SOURCE WAVE;"
        "FILE \"audio\\a b.wav\";>;>;TAKE;PLAYRATE 2;<SOURCE WAVE;FILE c.wav;>");
    EXPECT_EQ(static_cast<RPPTake>(read), (RPPTake{"audio/a b.wav", "", 3, 0.4, 0.3, 0, true, false, true, false}));
    EXPECT_FALSE(read.isMIDI || read.midi.hasEvents() || read.hasStretchMarkers);
    EXPECT_EQ(read.playRate, 1);
    EXPECT_EQ(read.activeTakeIndex, 1);
    EXPECT_EQ(read.color, 0x1FF0000);
    EXPECT_EQ(read.lane, 2);
    EXPECT_THAT(read.fadeIn, FieldsAre(0.25, 1, 0.01));
    ASSERT_EQ(read.takeCount(), 3);
    EXPECT_TRUE(read.takes[0].polarityInverted);
    EXPECT_EQ(read.takes[2].volume, 0.5);
    // Each take plays at a speed of its own, which the item's, that of the take that plays, is not.
    EXPECT_EQ(read.takes[2].playRate, 2);
}

TEST(Item, SurvivesACutAndEndlessNesting) {
    std::string text = "<TRACK;<ITEM;<SOURCE WAVE;FILE a.wav";
    for (int i = 0; i < 200000; ++i) text += ";<SOURCE SECTION";
    EXPECT_EQ(project(text).tracks.at(0).items.at(0).takes.at(0).file, "a.wav");
}

TEST(MIDISource, KeepsTimeThroughDroppedEventsAndRestruckNotes) {
    const RPPMIDISource midi = item(
                                   "<SOURCE MIDI;HASDATA 1 480 QN;E 0 91 3c 60;Em 10 90 40 60;<X 20 0;AAAA;>;"
                                   "e 30 91 3c 50;E x 81 3c 00;E 0 91 3c 00;E 5 e0 7f 7f;E 0 b0 7b 00;E 0 90 30 10;>")
                                   .midi;
    EXPECT_EQ(midi.ticksPerQuarter, 480);
    EXPECT_THAT(midi.notes, ElementsAre(RPPMIDINote{0, 60, 60, 96, 1}, RPPMIDINote{60, 1, 60, 80, 1}));
    EXPECT_THAT(midi.controls, ElementsAre(RPPMIDICC{65, 1, 0, 8191, 0}));
    // The all-notes-off that ends a source ends the notes of its channel that still sound there; a note that nothing
    // ends sounds to the end of the source, and one that begins there plays nothing.
    EXPECT_THAT(
        item("<SOURCE MIDI;HASDATA 1 960 QN;E 0 90 3c 60;E 0 91 40 60;E 480 92 41 60;E 480 b0 7b 00;"
             "E 0 93 42 60;>")
            .midi.notes,
        ElementsAre(RPPMIDINote{0, 960, 60, 96, 0}, RPPMIDINote{0, 960, 64, 96, 1}, RPPMIDINote{480, 480, 65, 96, 2}));
}

TEST(MediaPath, WindowsPathsAreAbsoluteAndFallBackToTheProjectFolder) {
    const TemporaryDirectory folder;
    writeFileAtomically(folder / "here.wav", "");
    const std::pair<std::string, std::string> cases[] = {
        {"audio\\a.wav", folder / "audio/a.wav"},
        {"/x/here.wav", "/x/here.wav"},
        {"D:\\x\\here.wav", folder / "here.wav"},
        {"D:\\x\\gone.wav", "D:/x/gone.wav"},
        {"\\\\nas\\x\\here.wav", folder / "here.wav"},
        // Outside Windows a backslash is a character of a name.
        {"Media/back\\slash.wav", folder / "Media/back\\slash.wav"},
        {"/x/back\\slash.wav", "/x/back\\slash.wav"},
        {"C:/x\\gone.wav", "C:/x/gone.wav"},
    };
    for (const auto& [file, path] : cases) EXPECT_EQ(resolveMediaPath(file, folder.path()), path);
    EXPECT_EQ(resolveMediaPath("a.wav", std::nullopt), "a.wav");
}

TEST(PluginRegistry, ReadsTheCacheFilesOfTheConfigurationFolder) {
    const TemporaryDirectory home;
    const test::ScopedVariable homeVariable("HOME", home.path());
    const test::ScopedVariable configVariable("XDG_CONFIG_HOME", home.path());
    EXPECT_EQ(pluginListJson(installedPlugins()), "[]");

    createDirectories(home / "REAPER");
    writeFileAtomically(home / "REAPER/reaper-vstplugins.txt", "a.vst=0,1,Not read");
    writeFileAtomically(
        home / "REAPER/reaper-vstplugins64.ini",
        "[vstcache]\r\nF.VST3=0A,1{AB},A, B (x) (Bar)\r\nx.vst=0A,1\r\nx.dll=0,1,N\r\ny.vst=0,,5,Tool\r\n");
    EXPECT_THAT(installedPlugins(), ElementsAre(InstalledPlugin{"F.VST3", "A, B (x)", "Bar", "vst3", "1{AB}", "AB}"},
                                                InstalledPlugin{"y.vst", "Tool", "", "vst2", "5"}));
}

TEST(TracksReadAhead, HandsOutTheTracksThatCloseBeforeTheNextOpens) {
    const std::string_view text =
        "<REAPER_PROJECT\n  <TRACK {A}\n    NAME a\n  >\n  <TRACK\n    NAME out\n    <TRACK\n      NAME in\n    >\n"
        "  >\n  NAME \"<TRACK\"\n\r\n  <TRACK\n    NAME b\n  >\n  <TRACK\n    NAME cut\n";
    TracksReadAhead ahead(text);
    LineCursor lines(text);
    std::vector<std::string> taken;
    while (const auto line = lines.next()) {
        if (chunkName(*line) != "TRACK") continue;
        const auto track = ahead.take(*line, lines);
        taken.push_back(track ? track->name + track->guid : "in line");
    }
    // The one that holds another and the one that is cut short are left to the reader of the project.
    EXPECT_THAT(taken, ElementsAre("a{A}", "in line", "in", "b", "in line"));
}

TEST(TracksReadAhead, ReadEveryProjectAsOneThreadDoes) {
    // Small texts are cut into pieces of a line or two, so that pieces begin at every kind of line.
    const std::string_view texts[] = {
        "<REAPER_PROJECT\r\n<TRACK {A}\r\nNAME a\r\n<ITEM\r\nPOSITION 1\r<SOURCE WAVE\nFILE x.wav\n>\n>\n>\n"
        "<TRACK\u2028NAME b\u0085  \t\n\n<FXCHAIN\n<VST x\nAAA=\n>\n>\n>\n>\n",
        // Cut short inside an item: no chunk closes, so every track is read in line.
        "<REAPER_PROJECT\n<TRACK\nNAME a\n>\n<TRACK\nNAME b\n<ITEM\nPOSITION 1\n",
        // A TRACK chunk deeper down is no track, and closing lines out of place close nothing.
        ">\n<NOTES\n>\n<REAPER_PROJECT\n<EXTENSIONS\n<TRACK\nNAME no\n>\n>\n<TRACK\nNAME yes\n>\n>\n>\n<TRACK\n>\n",
        // A chunk left open in front of the project puts its tracks a level deeper than they are.
        "<NOTES\n<REAPER_PROJECT\n<TRACK\nNAME a\n>\n>\n",
        // A track in a track, "<TRACK" that opens no line or another chunk, and blanks and breaks of all kinds.
        "<REAPER_PROJECT\n <TRACK\n  <TRACK\n  NAME in\n  >\n NAME out\n >\n NAME x <TRACK\n \t<TRACKS\n>\n"
        "\u2029\t<TRACK\u0085NAME y\n>\u00A0\r\n\u00A0<TRACK\n>\f<TRACK {B}\v>\n>\n",
    };
    for (const std::string_view text : texts) {
        const RPPProject project = parse(text, false);
        EXPECT_EQ(parse(text, true), project) << text;
        EXPECT_FALSE(project.tracks.empty()) << text;
    }
    EXPECT_EQ(parse(texts[2], true).tracks.size(), 1);

    SKIP_WITHOUT_CORPUS();
    for (const std::string& path : test::corpusFiles("rpp", "rpp")) {
        const std::string text = readTextFile(path);
        EXPECT_EQ(parse(text, true), parse(text, false)) << path;
        // A large project, which is read ahead on its own.
        std::string large = text.substr(0, text.rfind('>'));
        const size_t firstTrack = text.find("<TRACK");
        if (firstTrack == std::string::npos) continue;
        const std::string tracks = text.substr(firstTrack, large.size() - firstTrack);
        while (large.size() < leastTextForThreads) large += tracks;
        large += ">\n";
        EXPECT_EQ(parse(large), parse(large, false)) << path;
    }
}

}  // namespace
}  // namespace quorvel::rpp::read
