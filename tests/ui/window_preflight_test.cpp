/*
 * Drives the main window through a load and its preflight, and in many cases through a conversion
 * as well, then checks that the texts foreseen beforehand agree with the run's notice, the command
 * line's output or the written session. Input files are made or copied into a temporary folder,
 * `analyse` or `drop` loads them, and the preflight is read from the model or from an opened row.
 * A click on the convert button then starts the run, whose notice can be read once `converted` has
 * returned. Foreseen texts are gathered before that click, so that they cannot come from the run
 * itself. The helpers reduce labels and notice details to plain lines that the tests compare.
 */
#include <fmt/core.h>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <filesystem>
#include <map>
#include <set>

#include "platform/atomic_file.hpp"
#include "ptx/read/import.hpp"
#include "support/json.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/wav_files.hpp"
#include "ui/relink_window.hpp"
#include "ui/summary_texts.hpp"
#include "window.hpp"

namespace quorvel::ui {
namespace {

using test::application;
using test::findVisible;
using test::waitFor;

/// The texts that the window shows in its preflight group.
std::vector<std::string> preflightTexts(MainWindow& window) {
    // `processEvents` alone does not delete objects given to `deleteLater`, so without this call
    // the labels of an earlier preflight could still be found below and mixed with the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // The rows of an earlier analysis.
    QCoreApplication::processEvents();
    std::vector<std::string> texts;
    // `findChildren` searches at every depth and returns hidden labels too, so visibility is
    // checked for each. The group itself must exist by the time this is called.
    for (QLabel* label : window.findChild<QGroupBox*>("preflightGroup")->findChildren<QLabel*>()) {
        if (label->isVisible()) texts.push_back(label->text().toStdString());
    }
    return texts;
}

/// The lines of a list: the texts that start with a bullet.
std::vector<std::string> bulletLines(const std::vector<std::string>& texts) {
    // Only lines with the bullet and its space at the very start are kept, in their order and with
    // repeats. Indented lines that continue an entry, such as "    take1.wav", fall away, so the
    // size of the result is the number of entries.
    std::vector<std::string> lines;
    std::ranges::copy_if(texts, std::back_inserter(lines),
                         [](const std::string& text) { return text.starts_with("• "); });
    return lines;
}

/// The lines of a run's alert under its heading of warnings that hold one of `marks`.
std::vector<std::string> warnedLines(const std::string& details, const std::vector<std::string_view>& marks) {
    // Each line of the text is examined, whichever heading it stands under, so the marks alone
    // decide what is taken. Order and repeats are kept, and the callers compare counts on the
    // strength of that.
    std::vector<std::string> lines;
    for (const std::string_view line : split(details, '\n')) {
        // A line that holds several marks is still taken once, since `any_of` gives one answer per
        // line. An empty list of marks would select nothing.
        if (std::ranges::any_of(marks, [&](std::string_view mark) { return line.find(mark) != line.npos; }))
            lines.emplace_back(line);
    }
    return lines;
}

// Puts exactly three of the played files in place, then expects one set of numbers from five
// sources: the model, the window's label, and the command line's --preflight, --info and
// --convert.
TEST_F(WindowTest, CountsTheMissingFilesAsTheCommandLineDoes) {
    SKIP_WITHOUT_CORPUS();
    const std::string input = copyOfTheFilm();
    // A few of the files that clips play are where they belong; the rest, and the video, were moved away.
    std::set<std::string> played;
    // The expected names are read from the session directly and not from the preflight under test.
    // A set makes a file that many clips play count once.
    for (const ZelTrack& track : ptx::read::importPTXSession(input).tracks) {
        for (const ZelNestedClip& clip : track.clips) {
            // Clips that carry MIDI notes are left out even when they name a source, because this
            // set is compared with counts of audio files.
            if (clip.sourceFile && !clip.extras->midiNotes) played.insert(*clip.sourceFile);
        }
    }
    // More than three names are needed: `std::next` below steps three places into the set, and at
    // least one played file has to stay offline.
    ASSERT_GT(played.size(), 3u);
    // The set is sorted, so the first three names are the same ones on each run.
    for (const std::string& name : std::vector(played.begin(), std::next(played.begin(), 3)))
        test::writeWav(folder.path() + "/Film/Audio Files/" + name);

    // `preflight` refers into the model, so the counts are copied out of it here, before the
    // conversion starts.
    ASSERT_TRUE(analyse({input}));
    const PTXPreflightResult& preflight = *window.model().preflightResult;
    const size_t poolAudio = preflight.fileCount(PTXMissingFileKind::audio);
    const size_t missingAudio = preflight.missingCount(PTXMissingFileKind::audio);
    const size_t poolVideo = preflight.fileCount(PTXMissingFileKind::video);
    const size_t missingVideo = preflight.missingCount(PTXMissingFileKind::video);
    // Offline files are counted by the wording of their warnings and not by `missingCount`: a pool
    // file that no clip plays can be missing without any clip losing its sound. The two numbers
    // may therefore differ.
    const auto offlineAudio = std::ranges::count_if(preflight.sessionWarnings, [](const auto& entry) {
        return entry.message.find("played by audio clips") != std::string::npos;
    });
    EXPECT_EQ(window.model().ptxStats->audioFileCount, std::ssize(played));
    // With 10 played files, for example, 3 are in place and 7 warnings are expected.
    EXPECT_EQ(offlineAudio, std::ssize(played) - 3);
    // Only the word for video files changes with its count: a pool with one video reads "1 missing
    // of 1 video file", and any other count takes the "s".
    EXPECT_EQ(window.window.findChild<QLabel*>("fileCountLine")->text().toStdString(),
              fmt::format("Pool: {} missing of {} audio files, {} missing of {} video file{}", missingAudio, poolAudio,
                          missingVideo, poolVideo, poolVideo == 1 ? "" : "s"));

    // The whole output has to parse as JSON, so any extra text that --preflight printed would fail
    // the test here.
    const Json preflightLine = parseJson(test::runQuorvel({"--preflight", input}).output);
    EXPECT_EQ(preflightLine["missingCount"], missingAudio);
    EXPECT_EQ(preflightLine["poolAudioFileCount"], poolAudio);
    EXPECT_EQ(preflightLine["videoMissingCount"], missingVideo);
    EXPECT_EQ(preflightLine["poolVideoFileCount"], poolVideo);
    EXPECT_EQ(parseJson(test::runQuorvel({"--info", input}).output)["audioFileCount"], played.size());
    const std::string counted =
        fmt::format("missing {}, copy-failed 0 (of the {} files that clips play)", offlineAudio, played.size());
    // The command line writes cli.rpp into the temporary root. The window writes its project under
    // another name in the session's folder, so the click below does not meet an existing output
    // and its question.
    EXPECT_THAT(test::runQuorvel({"--convert", input, folder.path() + "/cli.rpp"}).output, testing::HasSubstr(counted));

    // What the conversion will warn of about the session is in the preflight before it runs.
    const auto groups = preflightPanelContent(window.model().preflightResult, std::nullopt).warningGroups;
    // Groups are pairs of a heading and its entries, and the projection on `first` searches by
    // heading. The group is taken before the click, so its size is what was foreseen.
    const auto plugins = std::ranges::find(groups, std::string("Plug-ins"), &decltype(groups)::value_type::first);
    ASSERT_NE(plugins, groups.end());
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    ASSERT_TRUE(window.model().notice);
    const std::string details = window.model().notice->details;
    EXPECT_THAT(
        window.model().notice->message,
        testing::HasSubstr(fmt::format("Offline: {} of the {} files that clips play", offlineAudio, played.size())));
    // Occurrences are counted, not lines, and the search resumes one character after each hit. The
    // total must equal the number of plug-in entries that the preflight listed.
    size_t carried = 0;
    for (size_t at = details.find("not carried"); at != std::string::npos; at = details.find("not carried", at + 1))
        ++carried;
    EXPECT_EQ(carried, plugins->second.size());
}

// The number of bullet lines, their being distinct and their wording are checked together: each
// offline file has to get one line of its own, with a track and a time.
TEST_F(WindowTest, NamesEachOfflineFileAndWhereItIsPlayed) {
    SKIP_WITHOUT_CORPUS();
    const std::string input = copyOfTheFilm();
    ASSERT_TRUE(analyse({input}));
    // A model without a count gives 0 here, which the next check turns into a failure instead of a
    // list of nothing that agrees with nothing.
    const size_t offline = window.model().offlineCount().value_or(0);
    ASSERT_GT(offline, 20u);

    const std::string title = fmt::format("Offline files — {} warnings", offline);
    const std::vector<std::string> lines = bulletLines(openPreflightRow(window.window, title));
    // This stops the test before the loop when the list was cut short or left empty, since the
    // checks on each line would pass with no lines to look at.
    ASSERT_EQ(lines.size(), offline);
    EXPECT_EQ(std::set(lines.begin(), lines.end()).size(), offline) << "each line is another file";
    // Each line is one of the missing files, with the track and the time of the first clip that plays it.
    for (const std::string& line : lines) {
        // The compared start includes " — track '", so a file whose name merely begins like that
        // of another file cannot be taken for it.
        const bool named = std::ranges::any_of(
            window.model().preflightResult->missing,
            [&](const PTXMissingFile& file) { return line.starts_with("• " + file.name + " — track '"); });
        EXPECT_TRUE(named) << line;
        // `MatchesRegex` has to match the whole text, so the time must stand at the very end. The
        // looser pattern comes first and tells a wrong format from a wrong hour.
        EXPECT_THAT(line, testing::MatchesRegex(".*' @ [0-9][0-9]:[0-9][0-9]:[0-9][0-9]")) << line;
        // In the session's timecode, which starts at one hour.
        EXPECT_THAT(line, testing::MatchesRegex(".*' @ 01:[0-9][0-9]:[0-9][0-9]")) << line;
    }
}

TEST_F(WindowTest, APreflightOfASessionWarnsOfTheBusesThatItsRunWarnsOf) {
    SKIP_WITHOUT_CORPUS();
    const std::string input = copyOfTheFilm();
    ASSERT_TRUE(analyse({input}));
    std::vector<std::string> foreseen;
    // The messages pass through `withPlainNames` because they are compared with whole lines of the
    // notice further down.
    for (const RPPPreflightReport::Entry& entry : window.model().preflightResult->sessionWarnings)
        foreseen.push_back(withPlainNames(entry.message));
    // These two phrases pick the warnings about buses out of everything the notice lists. The same
    // marks are later applied to the foreseen texts, so both sides are filtered alike.
    const std::vector<std::string_view> marks{"' plays into '", "' records '"};

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    ASSERT_TRUE(window.model().notice);
    const std::vector<std::string> warned = warnedLines(window.model().notice->details, marks);
    // The session has a bus that plays nowhere and a track that records a bus.
    EXPECT_THAT(warned, testing::Contains(testing::HasSubstr("which no track takes as input and no output plays")));
    // This check and the one above it make sure that both kinds of warning did occur. Without them
    // the loop below could pass on an empty list.
    EXPECT_THAT(warned, testing::Contains(testing::HasSubstr("' records '")));
    // This direction shows that nothing was warned of without being foreseen. The equal counts at
    // the end cover the other direction: nothing was foreseen that the run left out.
    for (const std::string& line : warned) EXPECT_THAT(foreseen, testing::Contains(line));
    // The messages are joined into one text with a line each, because `warnedLines` takes the form
    // that a notice's details have.
    std::string foreseenText;
    for (const std::string& line : foreseen) foreseenText += line + "\n";
    EXPECT_EQ(warnedLines(foreseenText, marks).size(), warned.size());
}

/// The lines under a heading of a run's alert, up to the next heading.
std::vector<std::string> linesUnder(const std::string& details, std::string_view heading) {
    // Collecting starts after a line that begins with `heading` and stops at the next empty line.
    // "Warnings (2)", "a", "b", "", "Other", "c" gives "a" and "b": the empty line clears `under`,
    // and "Other" does not set it again. A heading that never appears gives an empty result.
    std::vector<std::string> lines;
    bool under = false;
    for (const std::string_view line : split(details, '\n')) {
        if (line.empty()) {
            // The order of the branches matters. The empty line is tested first so that it ends a
            // section, and `under` is tested before the heading so that a warning which itself
            // begins like the heading is kept as a line.
            under = false;
        } else if (under) {
            lines.emplace_back(line);
        } else if (line.starts_with(heading)) {
            under = true;
        }
    }
    return lines;
}

// What a run of a session warns of about the session itself, its preflight shows before it, and nothing else.
TEST(MainWindow, APreflightOfASessionShowsTheWarningsOfItsRun) {
    SKIP_WITHOUT_CORPUS();
    for (const auto& corpus : std::filesystem::directory_iterator(test::corpusPath("ptx"))) {
        if (corpus.path().extension() != ".ptx") continue;
        SCOPED_TRACE(corpus.path().filename().string());
        // Each session gets its own folder and settings, so nothing carries over from the one
        // before. The window is declared after the folder and so is destroyed before it.
        const TemporaryDirectory folder;
        const std::string input = copyOf(corpus.path().string(), folder / "Session");
        Window window(folder / "settings.json");
        window.drop({input});
        ASSERT_TRUE(window.analysed());
        // Sets are compared, so neither the order of the warnings nor a repeated one makes a
        // difference.
        std::set<std::string> foreseen;
        for (const RPPPreflightReport::Entry& entry : window.model().preflightResult->sessionWarnings) {
            // Entries of the offline files' category are left out, so the comparison covers the
            // remaining warnings, against those under the notice's "Warnings (" heading.
            if (entry.category != offlineFilesCategory) foreseen.insert(withPlainNames(entry.message));
        }
        QTest::mouseClick(window.convertButton(), Qt::LeftButton);
        ASSERT_TRUE(window.converted());
        std::set<std::string> warned;
        // A run may end without a notice. `warned` then stays empty, and the preflight must have
        // foreseen nothing.
        if (window.model().notice) {
            for (const std::string& line : linesUnder(window.model().notice->details, "Warnings ("))
                warned.insert(line);
        }
        // Equality checks both directions at once: a warning that only the run gives and one that
        // only the preflight gives both fail.
        EXPECT_EQ(warned, foreseen);
    }
}

// A session moved away from its files plays them where it was: the preflight says so before Convert, naming each, as
// the run does.
TEST_F(WindowTest, SaysBeforeARunWhichFilesItPlaysFromOutsideTheSessionsFolder) {
    const std::string project = writeProjectOfFiles(folder / "Project", 3, 48000);
    ASSERT_TRUE(test::runQuorvel({"--convert", project, folder / "s/s.ptx"}).succeeded());
    // The session's folder is copied and not renamed, so the files at the recorded paths below "s"
    // still exist. Had they gone, the session would have no outside files to play.
    std::filesystem::copy(folder / "s", folder / "moved", std::filesystem::copy_options::recursive);
    // Beside the moved session, one file is another take.
    test::writeWav(folder / "moved/Audio Files/take1.wav", {.channelValues = {9}});

    ASSERT_TRUE(analyse({folder / "moved/s.ptx"}));
    const std::vector<std::string> texts = openPreflightRow(window.window, "Played from outside the session's folder");
    // All three files count, the one with a namesake beside the moved session too, because that
    // namesake is another take and is not used.
    const std::string counted =
        fmt::format("• 3 audio files are taken from the paths that the session recorded, outside its folder: '{}' (3)",
                    folder / "s/Audio Files");
    EXPECT_THAT(texts, testing::Contains(counted));
    // Names of single files stand on lines of their own without a bullet, indented by four spaces.
    // `/` binds tighter than `+`, so the path is joined before the spaces are put in front.
    EXPECT_THAT(texts, testing::Contains("    " + folder / "s/Audio Files/take2.wav"));
    EXPECT_THAT(texts, testing::Contains(testing::StartsWith("• 'take1.wav' plays from '" + folder / "s/Audio Files")));

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    ASSERT_TRUE(window.model().notice);
    // The bullet takes three bytes in UTF-8 and the space one, so `substr(4)` removes exactly the
    // list's prefix and leaves the line as the notice writes it.
    EXPECT_THAT(linesUnder(window.model().notice->details, "Warnings ("), testing::Contains(counted.substr(4)));
}

TEST_F(WindowTest, APreflightOfAProjectWarnsOfTheLoopCrossfadeThatItsRunShortens) {
    // A loop of 1 s that repeats into the next item 2.7 s in, across a crossfade of 0.8 s.
    test::writeWav(folder.path() + "/Loop/loop.wav", {.frames = 48000, .sampleRate = 48000, .bitDepth = 16});
    // At 4 s this file is longer than the 2 s items that play it, so only loop.wav has to repeat.
    test::writeWav(folder.path() + "/Loop/tone.wav", {.frames = 4 * 48000, .sampleRate = 48000, .bitDepth = 16});
    // In "Loop" the 1 s file starts again at 3.0 s, which is 0.3 s after the crossfade begins at
    // 2.7 s; hence the 0.300s expected below. In "Into" the loop starts 0.5 s into its file at 1.2
    // s, so its first pass ends at 1.7 s, inside the crossfade that runs from 1.2 s to 2.0 s.
    writeFileAtomically(
        folder.path() + "/Loop/loop.rpp",
        rppProjectText(rppTrackText("Loop", rppItemText("loop.wav", 0, 3.5, "      LOOP 1\n      FADEOUT 1 0.8\n") +
                                                rppItemText("tone.wav", 2.7, 2, "      FADEIN 1 0.8\n")) +
                       rppTrackText("Into", rppItemText("tone.wav", 0, 2, "      FADEOUT 1 0.8\n") +
                                                rppItemText("loop.wav", 1.2, 3,
                                                            "      LOOP 1\n      FADEIN 1 0.8\n      SOFFS 0.5\n"))));
    ASSERT_TRUE(analyse({folder.path() + "/Loop/loop.rpp"}));
    std::vector<std::string> foreseen;
    for (const RPPPreflightReport::Entry& entry : window.model().preflightResult->sessionWarnings) {
        // Only messages with this phrase are kept, and the run's lines are filtered by the same
        // phrase, so other warnings do not disturb the comparison by position.
        if (entry.message.find(" is shortened from ") != std::string::npos) foreseen.push_back(entry.message);
    }
    EXPECT_THAT(foreseen, testing::Contains(testing::HasSubstr("shortened from 0.800s to 0.300s")));
    EXPECT_THAT(foreseen, testing::Contains(testing::HasSubstr("which is as long as it plays before it repeats")));

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    ASSERT_TRUE(window.model().notice);
    const std::vector<std::string> warned = warnedLines(window.model().notice->details, {" is shortened from "});
    // The sizes must agree before the loop, which uses one index for both lists. It also requires
    // the run to warn in the order of the preflight.
    ASSERT_EQ(warned.size(), foreseen.size()) << window.model().notice->details;
    // A line of the notice may have further text around the message, so the message is looked for
    // within it.
    for (size_t i = 0; i < warned.size(); ++i) EXPECT_THAT(warned[i], testing::HasSubstr(foreseen[i]));
}

TEST(MainWindow, APopoverShowsEachEntrysOwnWords) {
    const TemporaryDirectory folder;
    test::writeWav(folder.path() + "/Rates/tone.wav", {.frames = 4 * 48000, .sampleRate = 48000, .bitDepth = 16});
    // The number of rates is part of the file name, so the two cases write rates3.rpp and
    // rates2.rpp. Items are 1 s long and start 4 s apart, at 0, 4 and 8 s, so they never overlap
    // and cause no crossfade.
    const auto projectOfRates = [&](const std::vector<std::string>& rates) {
        std::string items;
        for (size_t i = 0; i < rates.size(); ++i)
            items += rppItemText("tone.wav", 4.0 * i, 1, "      PLAYRATE " + rates[i] + " 0 0 -1 0 0.0025\n");
        const std::string path = folder.path() + fmt::format("/Rates/rates{}.rpp", rates.size());
        writeFileAtomically(path, rppProjectText(rppTrackText("Fast", items)));
        return path;
    };
    const auto dropped = [](const std::string& rate) {
        return "PLAYRATE " + rate + " (vary pitch) dropped — bake in Reaper";
    };
    // Rates that differ are each said under their own item; one that every item has is said once, above them.
    const struct {
        // The rates stay text from the project to the expected message, so "0.75" is compared just
        // as it was written.
        std::vector<std::string> rates;
        // Texts expected before the first bullet, where the popover says what holds for all its
        // entries.
        std::vector<std::string> saidAbove;
        // Texts expected after the first bullet, in the order of the items.
        std::vector<std::string> saidUnder;
    } cases[] = {
        {{"10", "0.75", "2.5"}, {}, {dropped("10"), dropped("0.75"), dropped("2.5")}},
        {{"0.5", "0.5"}, {dropped("0.5")}, {}},
    };
    for (const auto& [rates, saidAbove, saidUnder] : cases) {
        Window window(folder.path() + "/settings.json");
        window.drop({projectOfRates(rates)});
        ASSERT_TRUE(window.analysed());
        const std::vector<std::string> texts =
            openPreflightRow(window.window, fmt::format("PLAYRATE — {} warnings", rates.size()));
        ASSERT_FALSE(texts.empty());
        // The first bullet divides the popover: everything before it is the part above the
        // entries. With no bullet this would be the end and `under` would stay empty, but the
        // count of bullet lines below would then fail.
        const auto firstLine =
            std::ranges::find_if(texts, [](const std::string& text) { return text.starts_with("• "); });
        std::vector<std::string> above(texts.begin(), firstLine);
        std::vector<std::string> under;
        for (auto text = firstLine; text != texts.end(); ++text) {
            // An entry's own words stand on a line without a bullet, so the bullet lines are
            // passed over by this test of the start.
            if (text->starts_with("PLAYRATE ")) under.push_back(*text);
        }
        // A superset is enough, since the popover may show other labels, such as a title, above
        // the entries.
        EXPECT_THAT(above, testing::IsSupersetOf(saidAbove));
        // Where the rates differ, the words of the first item must not be put above the list as if
        // they held for every item.
        EXPECT_THAT(above, testing::Not(testing::Contains(testing::StartsWith("PLAYRATE 10"))));
        // The lists must be equal, so in the second case a rate repeated under the entries fails
        // as much as a missing one does in the first.
        EXPECT_EQ(under, saidUnder);
        EXPECT_EQ(bulletLines(texts).size(), rates.size());
    }
}

TEST_F(WindowTest, APreflightOfAProjectListsWhatItsRunWillReport) {
    SKIP_WITHOUT_CORPUS();
    const std::string input = copyOf(test::corpusPath("rpp/v6-podcast.rpp"), folder.path() + "/Podcast");
    ASSERT_TRUE(analyse({input}));
    // None of its nine files is here.
    std::vector<std::string> texts = preflightTexts(window.window);
    // The project file alone was copied, so its audio is absent and each count here starts from
    // nine.
    EXPECT_THAT(texts, testing::Contains("9 missing of 9 audio files"));
    EXPECT_THAT(texts, testing::Contains("Nothing to process among the files found — 9 files are missing."));
    EXPECT_THAT(texts, testing::Not(testing::Contains(testing::HasSubstr("all source files are ready"))));
    EXPECT_THAT(texts, testing::Not(testing::Contains("No compatibility issues detected.")));
    EXPECT_THAT(texts, testing::Contains("Loop not expanded — 3 warnings"));
    // Nine files make a single warning, which is why the title counts 1 while the line under it
    // counts 9.
    const std::vector<std::string> offline = openPreflightRow(window.window, "Offline audio — 1 warning");
    EXPECT_THAT(offline, testing::Contains(testing::StartsWith("• 9 files are not on disk")));
    const std::vector<std::string> loops = bulletLines(openPreflightRow(window.window, "Loop not expanded"));
    // `ElementsAre` fixes both the number and the order of the lines: three, in this sequence.
    EXPECT_THAT(loops, testing::ElementsAre(testing::StartsWith("• Track 1"), testing::StartsWith("• intro"),
                                            testing::StartsWith("• Speedy (Live)")));

    // The recordings are found, at another rate than the one the project names but does not hold to; the songs stay
    // missing.
    std::map<int64_t, std::string> links;
    // Links are keyed by the index that this preflight gave each file, so they are applied
    // together with the same result below.
    for (const PTXMissingFile& file : window.model().preflightResult->missing) {
        if (file.fileExtension == ".wav")
            links[file.index] = test::writeWav(folder.path() + "/Found/" + file.name, {.frames = 48000 * 30});
    }
    // Five of the nine files are recordings, which leaves the 4 missing that the checks below
    // expect.
    ASSERT_EQ(links.size(), 5u);
    window.model().applyRelinkResult(links, *window.model().preflightResult);
    // The texts are read afresh: the relink changed the counts, and `preflightTexts` first clears
    // away rows that were put up for deletion.
    texts = preflightTexts(window.window);
    EXPECT_THAT(texts, testing::Contains("4 missing of 9 audio files"));
    EXPECT_THAT(texts, testing::Contains("Loop not expanded — 2 warnings"));
    // As beside the project, the session takes the files' rate, and nothing is resampled.
    EXPECT_THAT(texts, testing::Contains("Nothing to process among the files found — 4 files are missing."));
    EXPECT_THAT(texts, testing::Not(testing::Contains(testing::HasSubstr("Sample rate resample"))));
    EXPECT_THAT(openPreflightRow(window.window, "Offline audio — 1 warning"),
                testing::Contains(testing::StartsWith("• 4 files are not on disk")));

    // The run reports the same.
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    ASSERT_TRUE(window.model().notice);
    const std::string details = window.model().notice->details;
    // The bracketed category stands once with each entry in the details, so counting it counts the
    // loop warnings. Two are expected, as in the preflight after the relink and not three as
    // before it.
    size_t loopWarnings = 0;
    for (size_t at = details.find("[Loop not expanded]"); at != std::string::npos;
         at = details.find("[Loop not expanded]", at + 1))
        ++loopWarnings;
    EXPECT_EQ(loopWarnings, 2u);
    EXPECT_THAT(details, testing::HasSubstr("[Offline audio]: 4 files are not on disk"));
    // The files that the session links are told apart from those that play nothing.
    EXPECT_THAT(window.model().statusMessage, testing::HasSubstr(", 5 files, 4 offline, 48000 Hz"));
}

TEST_F(WindowTest, RelinksMissingFilesForTheConversion) {
    SKIP_WITHOUT_CORPUS();
    const std::string input = copyOfTheFilm();
    ASSERT_TRUE(analyse({input}));
    // A file that a clip plays, so that the project must name it.
    std::set<std::string> played;
    // The names come from the session that the analysis left in the model, so the file is not read
    // a second time.
    for (const ZelTrack& track : window.model().cachedSession->tracks) {
        for (const ZelNestedClip& clip : track.clips) played.insert(clip.sourceFile.value_or(""));
    }
    const auto& missing = window.model().preflightResult->missing;
    // The file has to be both missing and played. Relinking one that no clip plays would leave the
    // offline count as it was, and the check for one fewer would fail.
    const auto wantedAt =
        std::ranges::find_if(missing, [&](const PTXMissingFile& file) { return played.contains(file.name); });
    ASSERT_NE(wantedAt, missing.end());
    // The entry is copied because `missing` refers into the preflight result, which changes when
    // the links are committed. `wantedAt` must not be used after that.
    const PTXMissingFile wanted = *wantedAt;
    const size_t missingBefore = window.model().preflightResult->missing.size();
    const auto offlineBefore = window.model().offlineCount();
    const std::string found = test::writeWav(folder.path() + "/Found/" + wanted.name);

    auto* relink = window.window.findChild<QPushButton*>("relinkButton");
    ASSERT_NE(relink, nullptr);
    QTest::mouseClick(relink, Qt::LeftButton);
    RelinkSheet* sheet = window.window.relinkSheet();
    ASSERT_NE(sheet, nullptr);
    // The hook answers the request for a folder at once, so the click on the button below returns
    // without a user having to choose.
    sheet->chooseFolder = [&] { return std::optional(folder.path() + "/Found"); };
    clickButton(sheet, "Add Folder…");
    clickRadioButton(sheet, "Find By Name");
    sheet->startCandidateSearch();
    // The search goes on after `startCandidateSearch` returns, so its links may be read only once
    // `isSearching` is false.
    ASSERT_TRUE(waitFor([&] { return !sheet->state().isSearching; }));
    // The map is compared whole: the folder holds one file, so no other missing file may have
    // received a link.
    EXPECT_EQ(sheet->state().links, (std::map<int64_t, std::string>{{wanted.index, found}}));
    clickButton(sheet, "Commit Links");
    // Committing closes the sheet. From here on `sheet` must not be used, and the results are read
    // from the model.
    ASSERT_TRUE(waitFor([&] { return window.window.relinkSheet() == nullptr; }));
    EXPECT_EQ(window.model().preflightResult->missing.size(), missingBefore - 1);
    ASSERT_TRUE(offlineBefore);
    EXPECT_EQ(window.model().offlineCount(), *offlineBefore - 1);
    EXPECT_EQ(window.model().pathOverrides.at(wanted.name), found);

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    // The project is written beside the session while the file lies in another folder, so finding
    // its path in the text shows that the link reached the conversion.
    EXPECT_THAT(readTextFile(folder.path() + "/Film/v2021.3-film.rpp"), testing::HasSubstr(found));
}

/// A written session's rate, and its tracks, each with its format and its clip count.
std::vector<std::string> tracksOf(const std::string& path) {
    // The written session is read back and reduced to text, so two sessions can be compared with
    // one `==`. The rate comes first and then the tracks in order, for example "Tone mono 1"; a
    // track without a format shows "-".
    const ZelFlatSession session = ptx::read::importPTXSession(path);
    std::vector<std::string> tracks{std::to_string(session.sampleRate)};
    for (const ZelTrack& track : session.tracks)
        tracks.push_back(fmt::format("{} {} {}", track.name, track.formatRaw.value_or("-"), track.clips.size()));
    return tracks;
}

// A file at another rate than the project's is resampled before the run measures it: the preflight measures each file
// at its own rate, and foresees what the run does.
TEST_F(WindowTest, APreflightOfAResampledBundleWarnsAsItsRunDoes) {
    // A loop as long as its file, 1.5 s at 44.1 kHz in a project of 48 kHz, that fades out.
    test::writeWav(folder / "Bundle/tone.wav", {.frames = 66150, .sampleRate = 44100, .bitDepth = 16});
    // 66150 frames at 44100 Hz last 1.5 s, just the item's length, so the loop flag repeats
    // nothing. Taken at the project's 48000 Hz the same frames would last about 1.38 s, and the
    // item would seem to run past the end of its file and loop.
    writeFileAtomically(
        folder / "Bundle/tone.rpp",
        rppProjectText(rppTrackText("Tone", rppItemText("tone.wav", 0, 1.5, "      LOOP 1\n      FADEOUT 1 0.2\n"))));
    // Mode 1 writes a bundle, and the next setting places it below "Out", away from the source.
    window.model().setSetting("outputMode", int64_t{1});
    window.model().setSetting("standaloneParentDir_rpp", folder / "Out");
    ASSERT_TRUE(analyse({folder / "Bundle/tone.rpp"}));
    std::vector<std::string> foreseen;
    for (const RPPPreflightReport::Entry& entry : window.model().preflightResult->sessionWarnings)
        foreseen.push_back(withPlainNames(entry.description()));
    EXPECT_THAT(foreseen, testing::Not(testing::Contains(testing::HasSubstr("Loop"))));

    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    ASSERT_TRUE(window.model().lastOutputPath);
    // A run without warnings leaves no notice, and an empty list then stands for its lines.
    const std::vector<std::string> warned =
        window.model().notice ? linesUnder(window.model().notice->details, "Warnings (") : std::vector<std::string>{};
    EXPECT_THAT(warned, testing::Not(testing::Contains(testing::HasSubstr("Loop"))));
    // This goes one way only: each foreseen line must be warned of, while the run may add lines of
    // its own.
    for (const std::string& line : foreseen) EXPECT_THAT(warned, testing::Contains(line));
    // One clip, not a loop of tiles.
    EXPECT_THAT(tracksOf(*window.model().lastOutputPath), testing::Contains("Tone mono 1"));
}

TEST_F(WindowTest, FindsAProjectsFileByItsNameAndKeepsItsLinkForReview) {
    // A project that states no rate takes its files': a file that is not found cannot say it.
    const std::string input = writeProject(folder.path() + "/Song");
    // The whole line is removed with its line break, which leaves the project without a rate. The
    // 96000 Hz file written next is then the only one that can give it.
    writeFileAtomically(input, replacingAll(readTextFile(input), "  SAMPLERATE 48000 0 0\n", ""));
    const std::string found = test::writeWav(folder.path() + "/Found/kick.wav", {.sampleRate = 96000});
    ASSERT_TRUE(analyse({input}));
    // The button is looked up on each call, since the sheet is opened twice. If it is not there
    // the result is null, which the callers check.
    const auto openSheet = [&]() -> RelinkSheet* {
        auto* relink = window.window.findChild<QPushButton*>("relinkButton");
        if (relink == nullptr) return nullptr;
        QTest::mouseClick(relink, Qt::LeftButton);
        return window.window.relinkSheet();
    };
    RelinkSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->chooseFolder = [&] { return std::optional(folder.path() + "/Found"); };
    clickButton(sheet, "Add Folder…");
    // The default key asks for a file ID as well, which no file of a project has: its name finds it, and the sheet
    // says so.
    EXPECT_EQ(sheet->state().options.key, PTXLinkingOptions::Key::nameAndID);
    sheet->startCandidateSearch();
    ASSERT_TRUE(waitFor([&] { return !sheet->state().isSearching; }));
    // One missing file is required before `front` is called, and its index is the key of its link
    // in both sheets.
    ASSERT_EQ(sheet->state().missing.size(), 1u);
    const int64_t index = sheet->state().missing.front().index;
    EXPECT_EQ(sheet->state().links, (std::map<int64_t, std::string>{{index, found}}));
    // The note concerns the file that is selected, so the selection has to come before the label
    // is looked for.
    sheet->selectMissing(index);
    auto* note = sheet->findChild<QLabel*>("candidatesByName");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text().toStdString(), "'kick.wav' has no file ID, so it is looked for by its name alone.");
    clickButton(sheet, "Commit Links");
    ASSERT_TRUE(waitFor([&] { return window.window.relinkSheet() == nullptr; }));
    EXPECT_TRUE(window.model().preflightResult->missing.empty());

    // With nothing missing, the links can still be looked over, and one taken back is missing again.
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The second sheet starts from the link that was committed, although the preflight no longer
    // counts the file as missing.
    EXPECT_EQ(sheet->state().links, (std::map<int64_t, std::string>{{index, found}}));
    // The new sheet is given its folder directly, because `chooseFolder` was set on the first
    // sheet only.
    sheet->addSearchFolder(folder.path() + "/Found");
    sheet->selectMissing(index);
    sheet->startCandidateSearch();
    ASSERT_TRUE(waitFor([&] { return !sheet->state().isSearching; }));
    // The only candidate is the linked file, so toggling it takes the link away. That changes the
    // sheet's own state and not yet the model.
    sheet->toggleCandidate(0);
    EXPECT_TRUE(sheet->state().links.empty());
    // Cancelling drops the change: the two checks after the sheet has closed find nothing missing
    // and the old path still in force.
    sheet->cancelRelink();
    ASSERT_TRUE(waitFor([&] { return window.window.relinkSheet() == nullptr; }));
    EXPECT_TRUE(window.model().preflightResult->missing.empty());
    EXPECT_EQ(window.model().pathOverrides.at("kick.wav"), found);

    // The relinked file is read where it lies as it would be beside the project.
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    // The first result is kept before the file is copied beside the project and the conversion is
    // repeated.
    const auto relinked = tracksOf(folder.path() + "/Song/kick.ptx");
    copyOf(found, folder.path() + "/Song");
    ASSERT_TRUE(analyse({input}));
    ASSERT_TRUE(window.model().preflightResult->missing.empty());
    // Another session name keeps the second output apart from kick.ptx, so no question about
    // overwriting holds up the run.
    window.model().setSetting("linkSessionName_rpp", std::string("beside"));
    QTest::mouseClick(window.convertButton(), Qt::LeftButton);
    ASSERT_TRUE(window.converted());
    // The comparison includes the rate, so a relinked file that was found but not asked for its
    // rate would show here.
    EXPECT_EQ(relinked, tracksOf(folder.path() + "/Song/beside.ptx"));
}

TEST(MainWindow, ListsEveryEntryOfAPopoverWithinTheScreen) {
    const TemporaryDirectory folder;
    // As many files as a list shows at once, and more than the screen has room for; a page holds 20 files.
    for (const int64_t files : {9, 45}) {
        // Files at 44100 Hz are to be resampled, so each one gives an entry in both of the rows
        // opened below.
        const std::string input = writeProjectOfFiles(folder / fmt::format("Reel{}", files), files, 44100);
        Window window(folder / "settings.json");
        window.drop({input});
        ASSERT_TRUE(window.analysed());
        // The resample row shows a page of at most 20 entries and the other row shows them all: 9
        // files give 9 and 9, 45 files give 20 and 45.
        for (const auto& [row, shown] :
             {std::pair{"Sample rate resample", std::min<int64_t>(files, 20)}, std::pair{"Sample rate —", files}}) {
            SCOPED_TRACE(fmt::format("{} of {} files", row, files));
            Popover* popover = openPopoverOfRow(window.window, row);
            ASSERT_NE(popover, nullptr);
            // The popover has to be laid out and placed before its frame is compared with the
            // screen.
            QCoreApplication::processEvents();
            EXPECT_TRUE(popover->screen()->availableGeometry().contains(popover->windowHandle()->frameGeometry()))
                << popover->windowHandle()->frameGeometry().y() << "+"
                << popover->windowHandle()->frameGeometry().height();
            auto* list = popover->findChild<QScrollArea*>();
            ASSERT_NE(list, nullptr);
            std::vector<QLabel*> entries;
            for (QLabel* label : list->widget()->findChildren<QLabel*>()) {
                // The made files are named take0, take1 and so on, so this word tells the entries
                // from other labels in the list.
                if (label->text().contains("take")) entries.push_back(label);
            }
            ASSERT_EQ(std::ssize(entries), shown);
            // What fits is shown whole; the rest is a scroll away.
            if (shown == 9) {
                // Nine entries must fit without scrolling and 45 cannot. For a page of 20 neither
                // is asked, as it depends on the room there is.
                EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
            } else if (shown == 45) {
                EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
            }
            for (QLabel* entry : entries) {
                // Each entry is scrolled into view first. Its visible region then has to be as
                // large as the label, so an entry that is cut off at an edge fails.
                list->ensureWidgetVisible(entry);
                EXPECT_EQ(entry->visibleRegion().boundingRect().size(), entry->size()) << entry->text().toStdString();
            }
            // The popover is closed before the next row is opened, so each pass looks at its own.
            popover->close();
        }
    }
    // A list that a message gives the start of is listed whole under it: here the files that are not on disk.
    const std::string offline = writeProjectOfFiles(folder / "Offline", 26, 48000);
    // The files are written and then removed, which leaves a project that names take0.wav to
    // take25.wav, none of them on disk.
    for (int i = 0; i < 26; ++i) std::filesystem::remove(folder / fmt::format("Offline/take{}.wav", i));
    Window window(folder / "settings.json");
    window.drop({offline});
    ASSERT_TRUE(window.analysed());
    const std::vector<std::string> texts = openPreflightRow(window.window, "Offline audio");
    EXPECT_THAT(texts, testing::Contains(testing::StartsWith("• 26 files are not on disk")));
    // A set shows that the 26 names are all different. `substr(4)` takes off the four spaces of
    // the indent.
    std::set<std::string> listed;
    for (const std::string& text : texts) {
        if (text.starts_with("    take")) listed.insert(text.substr(4));
    }
    EXPECT_EQ(listed.size(), 26u);
    EXPECT_TRUE(listed.contains("take25.wav"));
}

TEST(RelinkWindow, AnswersWithTheChosenLinksOrCancels) {
    SKIP_WITHOUT_CORPUS();
    // Widgets need the application object, and no `Window` is made in this test, so it is called
    // for here.
    application();
    const TemporaryDirectory folder;
    // `finish` writes into these two by reference, so they are declared before the windows that
    // call it. A status of -1 means that no answer has come yet.
    std::optional<std::string> answer;
    int status = -1;
    const auto finish = [&](const std::optional<std::string>& text, int code) {
        answer = text;
        status = code;
    };
    {
        RelinkWindow window(folder.path() + "/absent.ptx", finish);
        window.show();
        window.loadPreflight();
        ASSERT_TRUE(waitFor([&] { return findVisible<QLabel>("loadError") != nullptr; }));
        // Closing after a failed load answers with status 1 and no text.
        window.close();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(answer, std::nullopt);
    }
    const std::string input = copyOf(test::corpusPath(film), folder.path());
    RelinkWindow window(input, finish);
    window.show();
    window.loadPreflight();
    ASSERT_TRUE(waitFor([&] { return window.sheet() != nullptr; }));
    // The entry is copied, since the sheet's state goes on changing during the search and the
    // commit.
    const PTXMissingFile wanted = window.sheet()->state().missing.front();
    const std::string found = test::writeWav(folder.path() + "/Found/" + wanted.name);
    window.sheet()->addSearchFolder(folder.path() + "/Found");
    clickRadioButton(window.sheet(), "Find By Name");
    window.sheet()->startCandidateSearch();
    // Waiting for `canCommit` covers the search and makes sure that there is a link to hand over.
    ASSERT_TRUE(waitFor([&] { return window.sheet()->state().canCommit(); }));
    window.sheet()->commitLinks();
    // The first window left the status at 1, so a 0 can only come from this one. No wait stands
    // between the commit and the check, so the answer has to be given during `commitLinks`.
    EXPECT_EQ(status, 0);
    // The answer is one JSON object from file name to path. The comparison is of the whole object,
    // so links for other files would fail it.
    Json expected = Json::object();
    expected[wanted.name] = found;
    EXPECT_EQ(parseJson(answer.value_or("")), expected);
}

}  // namespace
}  // namespace quorvel::ui
