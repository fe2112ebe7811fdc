/*
 * Compares the texts and small decisions behind the window with exact expected strings, without
 * showing a window. Settings are kept in a file in a temporary folder and read through
 * WindowSettings, from which the output path, its explanations and the track options follow.
 * Preflight results and reports are filled in by hand and turned into summaries, warning groups
 * and bug reports. The relink tests carry missing files and chosen links, joined by index, from
 * search to answer. Since the wording itself is compared, a changed word, plural or separator in
 * these functions needs the same change here.
 */
#include <gmock/gmock.h>

#include "platform/files.hpp"
#include "ui/bug_report.hpp"
#include "ui/output_location.hpp"
#include "ui/preflight_texts.hpp"
#include "ui/progress_texts.hpp"
#include "ui/relink_state.hpp"
#include "ui/summary_texts.hpp"
#include "ui/update_check.hpp"
#include "ui/window_model/window_model.hpp"

namespace quorvel::ui {
namespace {

using testing::HasSubstr;

// One input path with the settings stored beforehand and the output path that must follow; nullopt
// means that no path can be formed.
struct OutputCase {
    std::string input;
    std::map<std::string, Settings::Value> stored;
    std::optional<std::string> output;
};

TEST(OutputLocation, FollowsTheModeTheNamesAndTheFolders) {
    // The output takes the other format's extension. One _timeline suffix is removed, matched by
    // case, so Reel1_timeline_timeline becomes Reel1_timeline. Keys ending in _ptx or _rpp count
    // for inputs of that format, which is why the .rpp input ignores linkSessionName_ptx. Mode 1
    // puts the file into a folder of its own name. Without a folder to save in, or with nothing
    // left of the name, there is no path.
    const OutputCase cases[] = {
        {"/S/Film/Reel1_timeline.ptx", {}, "/S/Film/Reel1.rpp"},
        {"/S/Film/Reel1_timeline.rpp", {}, "/S/Film/Reel1.ptx"},
        {"/S/Reel1_timeline_timeline.ptx", {}, "/S/Reel1_timeline.rpp"},
        {"/S/Mix_Timeline.ptx", {}, "/S/Mix_Timeline.rpp"},
        {"/S/a.ptx", {{"linkSessionName_ptx", std::string("Final Mix")}}, "/S/Final Mix.rpp"},
        {"/S/a.ptx", {{"linkSessionName_ptx", std::string("Final.v2")}}, "/S/Final.v2"},
        {"/S/a.rpp", {{"linkSessionName_ptx", std::string("Ignored")}}, "/S/a.ptx"},
        {"/S/a.ptx", {{"linkSaveInSourceFolder", false}}, std::nullopt},
        {"/S/a.ptx", {{"linkSaveInSourceFolder", false}, {"linkCustomDir_ptx", std::string("/Out")}}, "/Out/a.rpp"},
        {"/S/a.ptx", {{"outputMode", int64_t{1}}}, "/S/a/a.rpp"},
        {"/S/a.ptx", {{"outputMode", int64_t{2}}}, "/S/a.rpp"},
        {"/S/a.rpp",
         {{"outputMode", int64_t{1}},
          {"bundleNameOverride_rpp", std::string("Delivery.v1")},
          {"standaloneParentDir_rpp", std::string("/B")}},
         "/B/Delivery.v1/Delivery.v1.ptx"},
        {"/S/_timeline.ptx", {{"outputMode", int64_t{1}}}, std::nullopt},
    };
    for (const auto& [input, stored, output] : cases) {
        const TemporaryDirectory folder;
        // A fresh store for each case keeps the keys of one from steering the next.
        Settings store(folder.path() + "/settings.json");
        for (const auto& [key, value] : stored) store.set(key, value);
        const WindowSettings settings(store);
        const std::optional<std::string> inputPath = input;
        const std::optional<PTXPreflightResult> preflight;
        EXPECT_EQ(OutputContext(settings, inputPath, preflight).outputPath(), output) << input;
    }
}

TEST(OutputLocation, PreviewsTheBundleAndTheDerivedFiles) {
    const TemporaryDirectory folder;
    Settings store(folder.path() + "/settings.json");
    const WindowSettings settings(store);
    std::optional<std::string> input = "/S/Film/Reel1.ptx";
    std::optional<PTXPreflightResult> preflight = PTXPreflightResult{};
    // The context follows its arguments instead of copying them: input, preflight and store are
    // changed below and the same context answers differently. They must therefore outlive it, and
    // the order of the changes in this test matters.
    const OutputContext context(settings, input, preflight);

    EXPECT_EQ(context.bundleContentsText(), "Will create Reel1/ containing Reel1.rpp and Media/.");
    input = "/S/Film/Reel1.rpp";
    EXPECT_EQ(context.bundleContentsText(), "Will create Reel1/ containing Reel1.ptx and Audio Files/.");
    // A folder is named only when the bundle will hold something in it.
    store.set("copyVideoStandalone", true);
    // An unknown count keeps the folder in the text, a count of zero removes it, and a positive
    // count names it. So nullopt for both lists both folders, while 3 and 0 leave Audio Files/
    // alone.
    const struct {
        std::optional<int64_t> audio, video;
        std::string text;
    } media[] = {
        {std::nullopt, std::nullopt, "Will create Reel1/ containing Reel1.ptx, Audio Files/ and Video Files/."},
        {3, 0, "Will create Reel1/ containing Reel1.ptx and Audio Files/."},
        {0, 1, "Will create Reel1/ containing Reel1.ptx and Video Files/."},
    };
    for (const auto& [audio, video, text] : media) {
        // Counts are set on a separate context, so the shared one goes on judging by the
        // preflight.
        OutputContext counted(settings, input, preflight);
        counted.audioFileCount = audio;
        counted.videoFileCount = video;
        EXPECT_EQ(counted.bundleContentsText(), text);
    }
    // Nor for a video that the preflight did not find.
    preflight->missing = {{.index = 1'000'001, .name = "reel1.mov", .kind = PTXMissingFileKind::video}};
    EXPECT_EQ(context.bundleContentsText(), "Will create Reel1/ containing Reel1.ptx and Audio Files/.");
    // A resolved file is known as video by its index in videoIndexes. With 1'000'002 found, the
    // video folder is named again although 1'000'001 is still missing.
    preflight->resolved[1'000'002] = "/S/Film/reel2.mov";
    preflight->videoIndexes = {1'000'001, 1'000'002};
    EXPECT_EQ(context.bundleContentsText(), "Will create Reel1/ containing Reel1.ptx, Audio Files/ and Video Files/.");
    // Nor for audio of which the preflight found none.
    preflight->missing.push_back({.index = 1, .name = "a.wav", .kind = PTXMissingFileKind::audio});
    // The one resolved index is a video and the one audio file is missing, so no audio is left to
    // put in a folder.
    EXPECT_EQ(context.bundleContentsText(), "Will create Reel1/ containing Reel1.ptx and Video Files/.");
    preflight = PTXPreflightResult{};
    // With both kinds going to a folder of the same name, the text must list it once.
    store.set("pref_ptVideoFolderName", std::string("Audio Files"));
    EXPECT_EQ(context.bundleContentsText(), "Will create Reel1/ containing Reel1.ptx and Audio Files/.");
    store.set("copyVideoStandalone", false);

    const std::string plain = "Project will link source files by absolute path — nothing will be copied.";
    // A file without a channel mask needs no derivative, so this entry leaves the plain sentence
    // as it is.
    preflight->fileReport.entries = {{.category = PreflightFileCategoryID::noChannelMask, .name = "a.wav"}};
    EXPECT_EQ(context.outputModeExplanation(), plain);
    preflight->fileReport.entries.push_back({.category = PreflightFileCategoryID::mergeSplitMono, .name = "b.L.wav"});
    // Link mode says which files it writes after all, of the kinds that the preflight found.
    EXPECT_EQ(context.outputModeExplanation(),
              "Project will link source files by absolute path; only the files it cannot play as they are will be "
              "written. Derivative files (merged split-mono) will be created in:\n/S/Film/Audio Files/");
    // A second kind joins the list in the brackets; the folder stays the one beside the project,
    // /S/Film/Audio Files/.
    preflight->fileReport.entries.push_back({.category = PreflightFileCategoryID::srResample, .name = "c.wav"});
    EXPECT_EQ(context.outputModeExplanation(),
              "Project will link source files by absolute path; only the files it cannot play as they are will be "
              "written. Derivative files (merged split-mono, resampled) will be created in:\n/S/Film/Audio Files/");
}

TEST(TrackData, EachCheckboxSteersItsOwnDirectionOnly) {
    const TemporaryDirectory folder;
    Settings store(folder.path() + "/settings.json");
    const WindowSettings settings(store);
    // Both directions have to start at the defaults, since the check below takes a difference from
    // TrackDataOptions{} as the effect of the one flipped key.
    EXPECT_EQ(settings.ptToReaperTrackData(), TrackDataOptions{});
    EXPECT_EQ(settings.reaperToPTTrackData(), TrackDataOptions{});

    // Flipping a box changes what its own direction converts, and nothing of the other.
    const auto flips = [&](const TrackDataItem& item, auto ownDirection, auto otherDirection) {
        // Reads the value in force, flips it in the store, asks both directions through member
        // pointers and compares them with the defaults. The result is true when the item's own
        // direction changed and the other did not.
        const bool before = settings.flag(item.key);
        store.set(std::string(item.key), !before);
        const bool own = (settings.*ownDirection)() != TrackDataOptions{};
        const bool other = (settings.*otherDirection)() != TrackDataOptions{};
        // The old value goes back before the next item is tried; otherwise its change would still
        // show and be blamed on that item.
        store.set(std::string(item.key), before);
        return own && !other;
    };
    for (const TrackDataItem& item : ptToReaperTrackDataList()) {
        // An item without a key has no stored value to flip.
        if (item.key.empty()) continue;
        EXPECT_TRUE(flips(item, &WindowSettings::ptToReaperTrackData, &WindowSettings::reaperToPTTrackData))
            << item.label;
    }
    for (const TrackDataItem& item : reaperToPTTrackDataList()) {
        if (item.key.empty()) continue;
        EXPECT_TRUE(flips(item, &WindowSettings::reaperToPTTrackData, &WindowSettings::ptToReaperTrackData))
            << item.label;
    }

    // The nesting of routing folders has no box, but its stored value counts for Pro Tools sessions.
    store.set("td_routingFolderNesting", false);
    // The same key is read by one direction alone: switched off, it ends nesting for Pro Tools
    // sessions, and the other direction keeps it on.
    EXPECT_FALSE(settings.ptToReaperTrackData().routingFolderNesting);
    EXPECT_TRUE(settings.reaperToPTTrackData().routingFolderNesting);
}

TEST(ProgressTexts, TakeTheFirstCount) {
    // A count is two numbers with a slash right after an opening bracket, and the first one wins:
    // 3/12 gives 0.25, not the 1/4 behind it. The fraction is not capped, so 5/4 gives 1.25. A
    // zero total, spaces inside the brackets, missing brackets or a total of hundreds of digits
    // give no fraction.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"Merging audio files (3/12, 1/4)...", 0.25},
        {"(5/4)", 1.25},
        {"(0/0)", std::nullopt},
        {"( 3 / 12 )", std::nullopt},
        {"3/12", std::nullopt},
        {"Writing file...", std::nullopt},
        {"(1/99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999)",
         std::nullopt}};
    for (const auto& [text, fraction] : cases) EXPECT_EQ(progressFraction(text), fraction) << text;
}

TEST(ProgressTexts, SummariseAConvertedSession) {
    // Zero counts are still written out here, while the skipped and unlisted tracks further down
    // appear once there are some.
    EXPECT_EQ(hubSessionSummary({}, {}),
              "0 tracks written, 0 items, 0 fades, 0 automation lanes; files: 0 copied, 0 converted, 0 offline");
    // The singular is chosen for each count by itself, so 1 item stands beside 2 tracks and 3
    // lanes.
    EXPECT_EQ(hubSessionSummary({.written = 2, .items = 1, .fades = 1, .automationLanes = 3}, {.copied = 10}),
              "2 tracks written, 1 item, 1 fade, 3 automation lanes; files: 10 copied, 0 converted, 0 offline");
    EXPECT_EQ(
        hubSessionSummary({.written = 1, .skipped = 2, .unlisted = 1, .items = 5, .fades = 2, .automationLanes = 1},
                          {.copied = 1, .converted = 2, .offline = 3}),
        "1 track written, 5 items, 2 fades, 1 automation lane; 2 skipped by the track options; 1 not in the "
        "session's track list; files: 1 copied, 2 converted, 3 offline");
    // The second argument is the project's own track count. When it equals the tracks written, the
    // text does not mention it.
    EXPECT_EQ(builtSessionSummary({.tracks = 4, .filesOnDisk = 1, .sampleRate = 48000}, 4, {.copied = 1}),
              "4 tracks written, 1 file, 48000 Hz; files: 1 copied, 0 converted, 0 offline");
    // Five tracks from three and a master need the longer wording. Offline files are named twice,
    // among the files of the session and in the tally of the copying; with none offline the first
    // mention is left out.
    EXPECT_EQ(builtSessionSummary({.tracks = 5, .hasMasterTrack = true, .filesOnDisk = 113, .sampleRate = 44100}, 3,
                                  {.converted = 4, .offline = 26}),
              "5 tracks written from the project's 3 and its master, 113 files, 26 offline, 44100 Hz; files: 0 copied, "
              "4 converted, 26 offline");
}

TEST(PreflightTexts, ClocksLabelsAndLines) {
    // Seconds are cut, not rounded, so 59.99 stays 00:00:59. Hours may pass 99, and a time that is
    // not finite gives an empty text instead of a senseless clock.
    EXPECT_EQ(clockText(3725.9), "01:02:05");
    EXPECT_EQ(clockText(59.99), "00:00:59");
    EXPECT_EQ(clockText(360000), "100:00:00");
    EXPECT_EQ(clockText(std::numeric_limits<double>::infinity()), "");

    using Entry = RPPPreflightReport::Entry;
    // The line is built from what the entry has: the clip leads, then its track, then the time,
    // where 65.5 s shows as 00:01:05. Without a clip the track's name stands alone.
    EXPECT_EQ(warningEntryLine(Entry{.track = "Vox", .clip = "Take 2", .time = 65.5}),
              "• Take 2 — track 'Vox' @ 00:01:05");
    EXPECT_EQ(warningEntryLine(Entry{.clip = "Take 2", .time = 65.5}), "• Take 2 @ 00:01:05");
    EXPECT_EQ(warningEntryLine(Entry{.track = "Vox"}), "• Vox");
    // An entry about nothing in particular is its message, which names what it is about.
    EXPECT_EQ(warningEntryLine(Entry{.message = "2 file(s) of `Bus` are not on disk"}),
              "• 2 file(s) of Bus are not on disk");
    // With files missing, the text must not claim that all sources are ready, so it speaks of the
    // files found.
    EXPECT_EQ(nothingToProcessText(0), "Nothing to process — all source files are ready for direct use.");
    EXPECT_EQ(nothingToProcessText(1), "Nothing to process among the files found — 1 file is missing.");

    const PreflightFileEntry unsized{.category = PreflightFileCategoryID::srResample, .name = "a.wav"};
    // The size in brackets needs a known size above zero. Sizes are decimal, so 1'200'000 bytes
    // below read 1.2 MB.
    EXPECT_EQ(categoryRowLabel(PreflightFileCategoryID::srResample, {unsized, unsized}),
              "Sample rate resample: 2 files");
    PreflightFileEntry sized = unsized;
    sized.sizeBytes = 1'200'000;
    EXPECT_EQ(categoryRowLabel(PreflightFileCategoryID::srResample, {sized}), "Sample rate resample: 1 file (1.2 MB)");
    sized.sizeBytes = 0;
    EXPECT_EQ(categoryRowLabel(PreflightFileCategoryID::srResample, {sized}), "Sample rate resample: 1 file");
    // The row label leaves out a size of zero, but the detail line of the same entry still states
    // it.
    EXPECT_EQ(entryDetailLine(sized), "Zero KB");
    // A merge entry is the one file that its group becomes.
    const PreflightFileEntry merge{.category = PreflightFileCategoryID::mergeSplitMono, .name = "Pad"};
    EXPECT_EQ(categoryRowLabel(PreflightFileCategoryID::mergeSplitMono, {merge}), "Merge split-mono: 1 merged file");
    EXPECT_EQ(categoryPopoverTitle(PreflightFileCategoryID::mergeSplitMono, {merge, merge}),
              "Merge split-mono — 2 merged files");
    // A page holds 20 entries, so the 21st opens a second one.
    EXPECT_EQ(pageCount(20), 1u);
    EXPECT_EQ(pageCount(21), 2u);
}

TEST(PreflightPanel, GroupsTheReportsEntries) {
    using Severity = RPPPreflightReport::Entry::Severity;
    RPPPreflightReport report;
    // The fields are severity, title, track, clip, time and message. The titles differ in case and
    // severity on purpose, to show what is grouped, what is counted and what goes elsewhere.
    report.entries = {{Severity::warning, "Zeta", {}, {}, {}, ""},
                      {Severity::warning, "alpha", {}, {}, {}, ""},
                      {Severity::warning, "Alpha", {}, {}, {}, ""},
                      {Severity::info, "Zeta", {}, {}, {}, ""},
                      {Severity::error, "Other", {}, {}, {}, ""},
                      {Severity::info, "Mixed-format folder", {}, {}, {}, ""},
                      {Severity::warning, "Channel count > 7.1.2", {}, {}, {}, ""}};
    const auto content = preflightPanelContent(std::nullopt, report);
    std::vector<std::string> order;
    // Groups come in byte order with capitals first, so Alpha and alpha remain two groups and
    // alpha is last. The error titled Other and the mixed-format entry open no warning group.
    for (const auto& [title, entries] : content.warningGroups) order.push_back(title);
    EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "Channel count > 7.1.2", "Zeta", "alpha"}));
    EXPECT_EQ(content.mixedFormatEntries.size(), 1u);
    EXPECT_EQ(content.errorCount, 1u);
    // The wide track is counted for its own line and also stays among the warning groups.
    EXPECT_EQ(content.wideTrackCount, 1u);
    EXPECT_EQ(wideTrackText(1), "✗ 1 track with >10 channels — converter currently supports max 7.1.2");
}

TEST(RelinkAnswer, NamesEachLinkedFileWithItsPath) {
    const std::vector<PTXMissingFile> missing{{.index = 3, .name = "a.wav"}, {.index = 7, .name = "b.wav"}};
    // Links are joined to missing files by index. Index 9 belongs to no missing file and is left
    // out, and the slashes are escaped in the answer.
    EXPECT_EQ(relinkAnswer(missing, {{3, "/x/a.wav"}, {7, "/y/b.wav"}, {9, "/z/c.wav"}}),
              R"({"a.wav":"\/x\/a.wav","b.wav":"\/y\/b.wav"})");
    EXPECT_EQ(relinkAnswer(missing, {}), "{}");
    // Both links are plain text, so nothing is reported as left out.
    EXPECT_TRUE(linksTheAnswerCannotCarry(missing, {{3, "/x/a.wav"}, {7, "/y/b.wav"}}).empty());
}

// JSON holds UTF-8 text only: a link whose name or path is none is left out and named, and the others are kept, where
// one such link made the answer "{}", which a caller reads as nothing linked.
TEST(RelinkAnswer, LeavesOutOnlyTheLinksThatAreNoUTF8Text) {
    // The byte E9 followed by a point is no valid UTF-8, so this name cannot be a JSON key even if
    // its path is fine.
    const std::vector<PTXMissingFile> missing{
        {.index = 3, .name = "a.wav"}, {.index = 7, .name = "b.wav"}, {.index = 8, .name = "c\xE9.wav"}};
    // The first case fails by its path, the second by its name, and the third leaves no link at
    // all. The last path holds the two bytes C3 A4, which are valid UTF-8 and pass unchanged.
    const struct {
        std::map<int64_t, std::string> links;
        std::string answer;
        std::vector<std::string> uncarried;
    } cases[] = {
        {{{3, "/x/a.wav"}, {7, "/B\xE4nd/b.wav"}}, R"({"a.wav":"\/x\/a.wav"})", {"b.wav: /B\xE4nd/b.wav"}},
        {{{3, "/x/a.wav"}, {8, "/x/c.wav"}}, R"({"a.wav":"\/x\/a.wav"})", {"c\xE9.wav: /x/c.wav"}},
        {{{7, "/B\xE4nd/b.wav"}}, "{}", {"b.wav: /B\xE4nd/b.wav"}},
        {{{3, "/x/\xC3\xA4.wav"}}, "{\"a.wav\":\"\\/x\\/\xC3\xA4.wav\"}", {}},
    };
    for (const auto& [links, answer, uncarried] : cases) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(relinkAnswer(missing, links), answer);
        // Both functions must agree on the same links: what the answer drops is listed here as
        // name and path, so that it can be shown to the user.
        EXPECT_EQ(linksTheAnswerCannotCarry(missing, links), uncarried);
    }
}

TEST(RelinkState, ASearchLinksOnlyWhatHasNoLinkYet) {
    RelinkState state;
    // The first file has a file ID and the second has none, which decides the wording of the hint
    // for a file without candidates.
    state.missing = {{.index = 1, .name = "a.wav", .fileID = "a1"}, {.index = 2, .name = "b.wav"}};
    EXPECT_EQ(state.emptyCandidatesText(), "Select a missing file above to see candidates.");
    // A search needs a folder to look in, and further down it is also refused while another one
    // runs.
    EXPECT_FALSE(state.canSearch());
    state.addSearchFolder("/x");
    state.addSearchFolder("/x");
    // Adding the same folder twice keeps one entry, so it is not searched twice.
    EXPECT_EQ(state.searchFolders, std::vector<std::string>{"/x"});

    state.isSearching = true;
    EXPECT_FALSE(state.canSearch());
    // Applying a result ends the running state and links a file to its first candidate, here
    // /x/a.wav ahead of /x/old/a.wav. File 2 has no candidate and stays unlinked.
    state.applySearchResult({{1, {{.url = "/x/a.wav"}, {.url = "/x/old/a.wav"}}}});
    EXPECT_FALSE(state.isSearching);
    EXPECT_EQ(state.links, (std::map<int64_t, std::string>{{1, "/x/a.wav"}}));
    // A linked file still counts as missing, so the two numbers do not add up to a total.
    EXPECT_EQ(state.statusText(), "2 missing · 1 linked");

    // The user's choice survives a search that no longer finds it; a file found for the first time takes the best.
    state.toggleCandidate(1, {.url = "/x/old/a.wav"});
    // This result has candidates for file 2 alone. They replace the earlier ones, so file 1 loses
    // its candidates but not its link.
    state.applySearchResult({{2, {{.url = "/y/b.wav"}}}});
    EXPECT_EQ(state.links, (std::map<int64_t, std::string>{{1, "/x/old/a.wav"}, {2, "/y/b.wav"}}));
    state.selectedMissing = 1;
    EXPECT_TRUE(state.selectedCandidates().empty());
    EXPECT_EQ(state.emptyCandidatesText(), "No candidates found in current search areas.");
    // A file without a file ID is looked for by its name, whatever the key asks.
    state.missing.front().fileID.reset();
    EXPECT_EQ(state.emptyCandidatesText(),
              "No candidates found in current search areas. 'a.wav' has no file ID, so it is looked for by its name "
              "alone.");
    // With names as the key, the lack of a file ID makes no difference, so the added sentence goes
    // away.
    state.options.key = PTXLinkingOptions::Key::name;
    EXPECT_EQ(state.emptyCandidatesText(), "No candidates found in current search areas.");

    // Toggling the linked candidate again removes the link, even for file 1, whose candidate is no
    // longer listed. With no link left there is nothing to commit.
    state.toggleCandidate(1, {.url = "/x/old/a.wav"});
    state.toggleCandidate(2, {.url = "/y/b.wav"});
    EXPECT_FALSE(state.canCommit());
}

TEST(UpdateCheck, ComparesVersionsByTheirNumbers) {
    // The parts are compared as numbers: as text, 1.10 would come before 1.9.
    EXPECT_GT(compareVersions("1.10", "1.9"), 0);
    EXPECT_GT(compareVersions("2.0", "1.99"), 0);
    EXPECT_EQ(compareVersions("1.0.0", "1.0.0"), 0);
    EXPECT_LT(compareVersions("0.9", "1.0"), 0);
    // The version sits in the value object of an array element, and a null address is read as no
    // address.
    EXPECT_EQ(parseVersionReply(R"([{"value":{"version":"1.2","download_url":null}}])"),
              (VersionInfo{"1.2", std::nullopt}));
    // One bad part makes the whole reply unreadable: an address that is a number, a second element
    // with a wrong version, or a key that is not expected. An empty array has no version to give.
    for (const char* unreadable :
         {"[]", "[{}]", "{}", "not json", R"([{"value":{}}])", R"([{"value":{"version":"1.2","download_url":5}}])",
          R"([{"value":{"version":"1.2"}},{"value":{"version":2}}])", R"([{"value":{"version":"1.2"},"note":"x"}])"})
        EXPECT_EQ(parseVersionReply(unreadable), std::nullopt) << unreadable;
    // An address from a reply has to be a web address; schemes that would open a local file or run
    // a script are refused.
    EXPECT_TRUE(isWebAddress("https://example.org/get"));
    EXPECT_FALSE(isWebAddress("file:///bin/sh"));
    EXPECT_FALSE(isWebAddress("javascript:alert(1)"));
}

TEST(BugReport, ListsFiftyMissingFilesAndKeepsPlusSigns) {
    BugReportContext context;
    context.direction = "RPP→PTX";
    // One more than the fifty that are listed, so the last name must give way to the line with the
    // remaining count.
    for (int i = 0; i < 51; ++i) context.missingFiles.push_back("f" + std::to_string(i) + ".wav (.wav)");
    // Two sections share the header A with another between them. The body joins them under the
    // first one's place, and the items of an entry are indented below it.
    context.preflightSections = {{"A", "one", {"x"}}, {"B", "two", {}}, {"A", "three", {}}};
    const std::string body = composeBugReportBody(context, "1.0", "7");
    EXPECT_THAT(body, HasSubstr("\nA:\n  • one\n      x\n  • three\n\nB:\n  • two\n"));
    // Names count from f0, so f49 is the fiftieth and f50 is the one summed up as +1 more.
    EXPECT_THAT(body, HasSubstr("  • f49.wav (.wav)\n  … (+1 more)"));
    EXPECT_THAT(body, testing::Not(HasSubstr("f50.wav")));

    const std::string link = bugReportMailLink(context, "help@example.org", "1.0", "7");
    // The subject is percent-encoded byte by byte: the arrow of the direction is three bytes in
    // UTF-8 and becomes %E2%86%92.
    EXPECT_THAT(link, testing::StartsWith("mailto:help@example.org?subject=%5BBug%20Report%5D%20RPP%E2%86%92PTX%20"));
    EXPECT_THAT(link, HasSubstr("%28%2B1%20more%29"));
    // Some mail programs turn a bare plus sign into a space, so it has to be written as %2B
    // throughout the link.
    EXPECT_EQ(link.find('+'), std::string::npos);
}

}  // namespace
}  // namespace quorvel::ui

namespace quorvel::ui {
namespace {

TEST(SummaryTexts, DescribeTheLoadedSession) {
    RPPPreflightReport report;
    // The version carries the quotes of the project file, which the summary must remove.
    report.reaperVersion = "\"7.16/win64\"";
    report.sessionSampleRate = 48000;
    report.tempoBPM = 120;
    // One tempo is shown and the other points are counted, so 4 points read +3 more.
    report.tempoPointCount = 4;
    report.timeSignature = "4/4";
    report.panDepthDB = -3.0;
    report.trackCount = 2;
    report.videoTrackCount = 1;
    report.videoClipCount = 3;
    report.videoFileCount = 2;
    EXPECT_EQ(rppSummaryLines(report),
              (std::vector<std::string>{"Reaper 7.16/win64", "Session SR: 48000 Hz",
                                        "120.00 BPM (+3 more) · 4/4 · Pan law -3.0 dB", "2 tracks, 0 clips, 0 fades",
                                        "Video: 1 track, 3 clips, 2 files"}));
    report = {};
    // An emptied report still gives a first line, with a text in place of the version.
    EXPECT_EQ(rppSummaryLines(report).front(), "Reaper (version unknown)");
    EXPECT_EQ(rppSummaryLines(report).size(), 3u);  // No musical line, no video line.

    ptx::read::PTXStats stats;
    stats.bitDepth = 24;
    stats.trackCount = 12;
    stats.clipCount = 340;
    stats.fadeCount = 25;
    stats.audioFileCount = 88;
    EXPECT_EQ(ptxSummaryLines(stats),
              (std::vector<std::string>{"48000 Hz, 24-bit", "12 tracks, 340 clips, 25 fades, 88 files played"}));
    PTXPreflightResult preflight;
    // The three added entries keep their default kind, which is counted as audio.
    preflight.missing.resize(3);
    preflight.anomalies.push_back({"skewed", "One source holds most clips"});
    EXPECT_EQ(ptxReadySummary(stats, preflight),
              "12 tracks, 340 clips\n25 fades, 88 files played\n⚠ 3 audio files missing — Relink\n⚠ 1 mapping issue");
    // Audio and video are counted apart, each of its own total.
    preflight.missing.push_back({.index = 1'000'001, .name = "reel.mov", .kind = PTXMissingFileKind::video});
    // The video indexes also split the resolved files: 4 is audio and 1'000'002 is video. With the
    // missing ones that makes 3 missing of 4 audio files and 1 missing of 2 video files.
    preflight.videoIndexes = {1'000'001, 1'000'002};
    preflight.resolved = {{4, "/a.wav"}, {1'000'002, "/b.mov"}};
    EXPECT_EQ(ptxReadySummary(stats, preflight),
              "12 tracks, 340 clips\n25 fades, 88 files played\n⚠ 3 audio files and 1 video file missing — "
              "Relink\n⚠ 1 mapping issue");
    EXPECT_EQ(fileCountText(preflight, "Pool: "), "Pool: 3 missing of 4 audio files, 1 missing of 2 video files");
    preflight.missing.clear();
    // With nothing missing the text changes to the number linked, again for each kind by itself.
    EXPECT_EQ(fileCountText(preflight, ""), "1 audio file linked, 1 video file linked");
}

TEST(SummaryTexts, ShowTheNamesOfAReportAsNames) {
    // A pair of backticks on one line is removed and its content kept, even when that is empty. A
    // lone backtick, or a pair with a line break between, stays as written.
    const std::pair<std::string, std::string> cases[] = {
        {"backed by `MASTER Bus`. Bind `MASTER Bus` to", "backed by MASTER Bus. Bind MASTER Bus to"},
        {"with a `_sr48` suffix.", "with a _sr48 suffix."},
        {"a lone ` stays", "a lone ` stays"},
        {"`a\nb` spans a line", "`a\nb` spans a line"},
        {"``", ""},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(withPlainNames(text), shown) << text;
}

TEST(BugReportContext, IsFilledFromTheWindowEvenWithoutAFile) {
    const TemporaryDirectory folder;
    Settings store(folder.path() + "/settings.json");
    WindowModel model(store, {});
    BugReportContext context = model.fillBugReportContext();
    // Without an input the parts that depend on a file are absent, while the options are still
    // described by their defaults.
    EXPECT_EQ(context.inputPath, std::nullopt);
    EXPECT_EQ(context.direction, std::nullopt);
    EXPECT_EQ(context.fileLinkSummary, std::nullopt);
    EXPECT_EQ(context.optionsSummary, "vol=direct, mode=link, muted, routing=0");

    // The capital extension must be recognised as well, and the output then gets the other
    // format's extension in lower case.
    model.inputPath = "/S/Mix.RPP";
    model.preflightResult = PTXPreflightResult{};
    model.rppReport = RPPPreflightReport{};
    model.rppReport->entries = {
        {RPPPreflightReport::Entry::Severity::warning, "Mixed-format track", "Drums", {}, {}, "split"}};
    // The context is a copy of the model's state when it was filled, so it has to be filled again
    // after the changes above.
    context = model.fillBugReportContext();
    EXPECT_EQ(context.direction, "RPP→PTX");
    EXPECT_EQ(context.outputPath, "/S/Mix.ptx");
    EXPECT_EQ(context.sessionSummary, "0 tracks, 0 clips, 0 Hz");
    // The preflight result is there but holds no files, so there are still no links to sum up.
    EXPECT_EQ(context.fileLinkSummary, std::nullopt);
    ASSERT_EQ(context.preflightSections.size(), 1u);
    // Title and message form the header with the number of tracks, and the item below names the
    // track with the same message.
    EXPECT_EQ(context.preflightSections[0].header, "Mixed-format track split: 1 track");
    EXPECT_EQ(context.preflightSections[0].items, std::vector<std::string>{"Drums — split"});
}

}  // namespace
}  // namespace quorvel::ui
