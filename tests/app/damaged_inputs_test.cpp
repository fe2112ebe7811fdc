// Inputs made from real files by cutting or damaging them, each of which must be refused with an ERROR that says why,
// writing nothing, or converted with a warning that names what was lost.

#include <fmt/core.h>

#include <functional>

#include "drp/archive.hpp"
#include "platform/atomic_file.hpp"
#include "ptx/format/container.hpp"
#include "ptx/format/mixer_layout.hpp"
#include "support/json.hpp"
#include "testing/environment.hpp"
#include "testing/outside_readers.hpp"
#include "testing/wav_files.hpp"
#include "testing/zip_writer.hpp"

namespace quorvel {
namespace {

using test::corpusPath;
using test::runQuorvel;
using ::testing::HasSubstr;

// Shared by most of the tests below, whose expected lines quote what this project holds: the
// tracks 'Hidden v6 (new vox)' and 'gman-hiddenv7', the marker 'Verse1', and the numbers of the
// lines where TEMPO, MARKER and FADEIN first stand. Another file in its place, or an added line
// near its top, makes those expectations fail although the program is unchanged.
constexpr std::string_view songProject = "rpp/v6-song.rpp";

/// Where the line that closes the project's `count`-th track ends, line break included.
size_t behindTrack(std::string_view text, int count) {
    // Serves as a stack with one entry for each nesting level. A closing line bears no name, so
    // the entry on top is what tells whether a track or something inside it ends. Inside the
    // source of an item on a track, it holds false, true, false, false.
    std::vector<bool> isTrack;  // Of each open chunk.
    for (size_t start = 0; start < text.size();) {
        const size_t feed = text.find('\n', start);
        // The last line may lack a line break; its end is then the end of the text, which also
        // ends the loop. Otherwise the break is counted in, so that a cut at the returned offset
        // leaves a whole last line.
        const size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        std::string_view line = text.substr(start, end - start);
        // A last line of nothing but blanks has no other character, and the search gives npos.
        // Taking the smaller of that and the line's length leaves an empty line, where
        // remove_prefix with npos would be undefined.
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        if (line.starts_with('<')) isTrack.push_back(line.starts_with("<TRACK"));
        if (line.starts_with('>') && !isTrack.empty()) {
            // The count goes down only when the chunk that closes is a track, since the && stops
            // before it otherwise. With a count of 3, the first two tracks bring it to 2 and 1,
            // and the third brings it to 0 and returns. Items and sources that close in between
            // are just popped below.
            if (isTrack.back() && --count == 0) return end;
            isTrack.pop_back();
        }
        start = end;
    }
    // A project of fewer tracks than asked for gives the whole text, so a caller that cuts there
    // cuts nothing.
    return text.size();
}

/// A project of `count` empty tracks.
std::string projectOfTracks(int count) {
    // States a valid sample rate, so that the run reaches the count of tracks without a refusal or
    // a warning about the rate. The chunk opened here is closed by the return below, behind the
    // last track.
    std::string text = "<REAPER_PROJECT 0.1 \"7.0\" 0\n  SAMPLERATE 48000 0 0\n";
    for (int track = 0; track < count; ++track) text += fmt::format("  <TRACK\n    NAME \"T{}\"\n  >\n", track);
    return text + ">\n";
}

/// A project of one track and `count` markers, a second apart.
std::string projectOfMarkers(int count) {
    std::string text = "<REAPER_PROJECT 0.1 \"7.0\" 0\n  SAMPLERATE 48000 0 0\n";
    // The number and the position are the same value, so marker 3 stands at 3 seconds. Counting
    // starts at 1 and includes `count`, which gives exactly `count` markers.
    for (int marker = 1; marker <= count; ++marker)
        text += fmt::format("  MARKER {} {} M{} 0 0 1 R\n", marker, marker, marker);
    return text + "  <TRACK\n    NAME \"T\"\n  >\n>\n";
}

/// The corpus project as the program exports it, changed by `change`.
std::string changedExport(const TemporaryDirectory& folder, const std::function<void(Json&)>& change) {
    const std::string exported = folder / "exported.zel";
    // The export is made once in a folder and read again by later calls, so a test of dozens of
    // cases runs the exporter once. A case that shares the folder must therefore not name its own
    // input exported.zel: it would overwrite the project that the next cases start from.
    if (!fileExists(exported)) {
        const ProcessResult result = runQuorvel({"--export-zel", corpusPath(songProject), exported});
        EXPECT_TRUE(result.succeeded()) << result.errors;
    }
    // Parsed anew on each call, so a change works on the document as exported and never on what an
    // earlier case made of it.
    Json document = parseJson(readTextFile(exported));
    change(document);
    return document.dump();
}

/// A corpus session whose first top-level block of a type states a size far beyond the end of the file.
Bytes sessionWithOverrun(std::string_view name, ptx::format::ContentType type) {
    Bytes file = readFile(corpusPath(name));
    // The same call takes the scrambling off and puts it back. The block can be found and its size
    // overwritten only between the two calls; without the second, the program would be given a
    // file that is broken throughout instead of one with a single wrong size.
    ptx::format::toggleScrambling(file);
    const auto block = ptx::format::findBlock(file, type);
    EXPECT_TRUE(block);
    // The size is a 32-bit field, and its largest value states nearly 4 GiB, far more than a
    // corpus file has. The check keeps a missing block a failed expectation, where reading its
    // offset would be undefined. Nothing else in the file moves, so the blocks around it stay
    // intact.
    if (block) writeLE<uint32_t>(file, block->offset + ptx::format::blockHeader::size.offset, 0xFFFFFFFF);
    ptx::format::toggleScrambling(file);
    return file;
}

/// The film session with its fifth region one byte longer, so that the next one no longer reads.
Bytes sessionWithLongerRegion() {
    using ptx::format::blockHeader::size;
    Bytes file = readFile(corpusPath("ptx/v2021.3-film.ptx"));
    ptx::format::toggleScrambling(file);
    const auto regions = ptx::format::findBlock(file, ptx::format::ContentType::audioRegions);
    // Without a region list this is an empty vector, so the expectation below reports the problem
    // and the guarded write is passed over.
    const auto items = regions ? regions->items().all() : std::vector<ptx::format::Block>{};
    EXPECT_GT(items.size(), 4);
    // The size field counts two bytes beyond the payload, so payload.size() + 3 states one byte
    // too many. The reader then looks for the sixth region one byte behind where it starts. The
    // list goes on stating its full count, which is why the cases expect 1055 entries counted and
    // 1054 held.
    if (items.size() > 4) writeLE<uint32_t>(file, items[4].offset + size.offset, items[4].payload.size() + 3);
    ptx::format::toggleScrambling(file);
    return file;
}

/// The film session with the first value of each of its clip gains made `dB`.
Bytes sessionWithClipGains(float dB) {
    namespace lane = ptx::format::laneRecord;
    Bytes file = readFile(corpusPath("ptx/v2021.3-film.ptx"));
    ptx::format::toggleScrambling(file);
    const auto gains = ptx::format::findBlock(file, ptx::format::ContentType::clipGain);
    EXPECT_TRUE(gains);
    size_t changed = 0;
    // Walks the entries behind the list's count. An entry is looked at only if its first value,
    // four bytes long, still lies inside the payload, which ends the walk at the last entry. The
    // check of `gains` stands in the condition because the expectation above reports a missing
    // block but does not stop the function.
    for (size_t at = ptx::format::listCount.end(); gains && at + lane::firstValue + 4 <= gains->payload.size();) {
        // `at` counts from the start of the payload and is what the loop compares with the
        // payload's size; `entry` is the same place counted from the start of the file, where the
        // reads and the writes happen. Mixing the two would change bytes elsewhere in the session.
        const size_t entry = gains->payloadOffset() + at;
        // An entry without points has no first value: the bytes at that offset belong to whatever
        // follows, and overwriting them would damage the session in a way that the cases do not
        // mean. A count that cannot be read is taken as none.
        if (readLE<uint32_t>(file, entry + lane::pointCount.offset).value_or(0) > 0) {
            writeLE<float>(file, entry + lane::firstValue, dB);
            ++changed;
        }
        // The stated size counts the bytes behind the size field, so the next entry starts at the
        // field's end plus that size. Even a size of 0 moves the walk on past the field, so it
        // cannot stand still.
        at += lane::size.end() + readLE<uint32_t>(file, entry + lane::size.offset).value_or(0);
    }
    // Without this, a session with no gain points would be handed on as if it had been changed,
    // and the failure would show up only as a missing line in the program's report.
    EXPECT_GT(changed, 0U);
    ptx::format::toggleScrambling(file);
    return file;
}

/// A change to the first clip of the exported project: its key `key` set to `value`.
std::function<void(Json&)> firstClip(std::string key, Json value) {
    // The returned function owns its key and value, since it runs long after the arguments are
    // gone. It copies the value into the document instead of moving it there, so that it can run
    // more than once, as where one change is tried on the way to both writers.
    return [key = std::move(key), value = std::move(value)](Json& json) {
        for (Json& track : json["session"]["tracks"]) {
            // Tracks without a clip list, or with an empty one, are passed over. If no track has a
            // clip, the document stays as it was and nothing fails here; the case then fails on
            // its expected line.
            if (track.contains("clips") && !track["clips"].empty()) {
                track["clips"][0][key] = value;
                return;
            }
        }
    };
}

/// A change to the first track of the exported project that holds clips: its key `key` set to `value`.
std::function<void(Json&)> firstClippedTrack(std::string key, Json value) {
    // Picks a track by the same test as firstClip, so a key set here and one set on a clip are
    // reported under the same track, 'Hidden v6 (new vox)'. A plain first track would not do, as
    // it need not hold clips.
    return [key = std::move(key), value = std::move(value)](Json& json) {
        for (Json& track : json["session"]["tracks"]) {
            if (track.contains("clips") && !track["clips"].empty()) {
                track[key] = value;
                return;
            }
        }
    };
}

/// A change to the first note of the exported project's first MIDI clip: its column `column` set to `value`.
std::function<void(Json&)> firstMIDINote(size_t column, int64_t value) {
    return [column, value](Json& json) {
        for (Json& track : json["session"]["tracks"]) {
            if (track.contains("midiClips") && !track["midiClips"].empty()) {
                // A note is a list, not an object, so it is changed by position. The cases below
                // use column 0 for where it starts in its clip, 1 for its pitch and 3 for its
                // velocity. The clip must hold at least one note, as the first is taken without a
                // check.
                track["midiClips"][0]["notes"][0][column] = value;
                return;
            }
        }
    };
}

/// A change to the first fade of the exported project: its key `key` set to `value`.
std::function<void(Json&)> firstFade(std::string key, Json value) {
    // Takes the first fade found in track and clip order, which need not be on the first clip. The
    // choice looks at no value of the fade, so two calls in a row change the same one. The case of
    // the overlong crossfade relies on that to set a direction and then a duration.
    return [key = std::move(key), value = std::move(value)](Json& json) {
        for (Json& track : json["session"]["tracks"]) {
            if (!track.contains("clips")) continue;
            for (Json& clip : track["clips"]) {
                if (clip.contains("fades") && !clip["fades"].empty()) {
                    clip["fades"][0][key] = value;
                    // Leaves both loops at once; a break would end only the inner one and go on to
                    // change a fade on each later track.
                    return;
                }
            }
        }
    };
}

/// A change to the text of a document of an archive, given its path.
using DocumentChange = std::function<void(const std::string&, std::string&)>;

/// The corpus archive of one clip, each document changed by `change`.
std::string changedArchive(const DocumentChange& change) {
    drp::ArchiveEntries entries = drp::readZipFile(corpusPath("drp/v21-one-clip.drp"));
    for (auto& [path, content] : entries) {
        std::string text(content.begin(), content.end());
        // Called for every document of the archive; a change looks at the path itself and leaves
        // alone what it is not meant for. One that does nothing still gives an archive written
        // anew with the same documents, which the video clip case uses.
        change(path, text);
        content = toBytes(text);
    }
    const Bytes archive = test::zipOf(entries);
    return {archive.begin(), archive.end()};
}

/// The first element `tag` of the first audio clip of a timeline made to hold `value`.
DocumentChange clipHolding(std::string tag, std::string value) {
    return [tag = std::move(tag), value = std::move(value)](const std::string& path, std::string& text) {
        const size_t clip = text.find("<Sm2TiAudioClip");
        // Documents outside SeqContainer/, and timelines without an audio clip, pass through as
        // they are.
        if (!path.starts_with("SeqContainer/") || clip == std::string::npos) return;
        // An element may be written empty.
        const std::string empty = fmt::format("<{}/>", tag);
        // Both searches start at the clip, so the same tag of an earlier element is not taken. A
        // search that finds nothing gives npos, the largest size_t, so the smaller of the two is
        // the form that is there, or the first if both are. It is npos only if neither is found.
        const size_t open = std::min(text.find(fmt::format("<{}>", tag), clip), text.find(empty, clip));
        // An ASSERT returns from the function it stands in, here the lambda: the document stays
        // unchanged and the test is marked as failed, but the remaining documents are still gone
        // through.
        ASSERT_NE(open, std::string::npos) << tag;
        if (text.compare(open, empty.size(), empty) == 0) {
            // The empty form has no place between two tags for a value, so the whole of it is
            // replaced by an opening tag, the value and a closing tag.
            text.replace(open, empty.size(), fmt::format("<{0}>{1}</{0}>", tag, value));
            return;
        }
        // The 2 stands for the angle brackets around the tag: for In, the value starts 4
        // characters behind the opening. The replacement ends at the next opening bracket, so the
        // element must hold plain text and no child elements.
        const size_t start = open + tag.size() + 2;
        text.replace(start, text.find('<', start) - start, value);
    };
}

/// The documents whose paths begin with `prefix` cut to `bytes`.
DocumentChange cutDocuments(std::string prefix, size_t bytes) {
    return [prefix = std::move(prefix), bytes](const std::string& path, std::string& text) {
        // Taking the smaller size keeps a document that is already shorter as it is; resize alone
        // would fill it up with null characters. Of 5000 bytes cut to 3000, 3000 are left; of 1000
        // bytes, 1000.
        if (path.starts_with(prefix)) text.resize(std::min(text.size(), bytes));
    };
}

/// The corpus project with the first line that begins with `keyword` (behind its indent) made `line`, or with `line`
/// added behind its end when no `keyword` is given.
std::function<std::string(const TemporaryDirectory&)> changedProject(std::string keyword, std::string line) {
    return [keyword = std::move(keyword), line = std::move(line)](const TemporaryDirectory&) {
        std::string text = readTextFile(corpusPath(songProject));
        // With both arguments empty this gives the corpus project unchanged, which the case of a
        // second project behind the first builds on.
        if (keyword.empty()) return text + line;
        // The space behind the keyword keeps a longer one from matching, such as TEMPOENVEX for
        // TEMPO. The match starts at the keyword, so the indent before it stays.
        const size_t at = text.find(keyword + " ");
        EXPECT_NE(at, std::string::npos) << keyword;
        if (at == std::string::npos) return text;
        // Replaces up to the line break but not the break itself, be it one character or two. The
        // number of lines stays the same, and cases can expect the line numbers of the corpus
        // project in a report. On a last line without a break, the replacement runs to the end of
        // the text.
        return text.replace(at, text.find_first_of("\r\n", at) - at, line);
    };
}

// One run of the program as data: expectRefusedOrNamed writes the input, fills in the paths, runs
// the command and checks the result. The fields are given in this order in the tables below, so a
// new field belongs at the end or in every row.
struct Case {
    std::string name;
    std::string inputName;
    // Called when the case runs, not when the table is built. It gets the folder of the test
    // because some inputs need files beside them, such as a short WAV file or the exported project
    // that they change.
    std::function<std::string(const TemporaryDirectory&)> contents;
    // IN must be the whole argument. OUT is matched by its beginning, and what follows it becomes
    // the extension: OUT.ptx is out.ptx in the folder. A command without OUT, as with --info, has
    // no output file to check.
    std::vector<std::string> command;  ///< With "IN" and "OUT" for the paths.
    // Stands for more than the exit status: 0 also demands that the output file exists, and any
    // other value that it does not.
    int status;
    std::string line;  ///< What the output or the errors must hold.
};

/// Runs a case, whose status and output it checks; a refused run writes nothing, and a project holds no number that
/// REAPER cannot read back.
void expectRefusedOrNamed(const Case& each, const TemporaryDirectory& folder) {
    const std::string input = folder / each.inputName;
    // The contents are made before the input is written, so a case may place files of its own in
    // the folder first. An input of the same name from an earlier case is replaced.
    writeFileAtomically(input, each.contents(folder));
    std::string output;
    std::vector<std::string> arguments;
    for (const std::string& argument : each.command) {
        if (argument == "IN") {
            arguments.push_back(input);
        } else if (argument.starts_with("OUT")) {
            output = folder / ("out" + argument.substr(3));
            // Cases share the folder and the name of the output. A file left by a converted case
            // before would make a refused one look as if it had written something, and a case that
            // wrote nothing look converted.
            removeAll(output);
            arguments.push_back(output);
        } else {
            arguments.push_back(argument);
        }
    }
    const ProcessResult result = runQuorvel(arguments);
    // Expectations rather than assertions, so one failing case does not keep the checks behind it
    // from running; the name and the errors tell which case it was.
    EXPECT_EQ(result.status, each.status) << each.name << "\n" << result.errors;
    // Both streams are searched as one text, so this check does not tell on which of them a line
    // came. Tests that care about the stream look at it themselves.
    EXPECT_THAT(result.output + result.errors, HasSubstr(each.line)) << each.name;
    if (!output.empty()) {
        // Checks both directions at once: a success without a file fails, and so does a refusal
        // that left one.
        EXPECT_EQ(fileExists(output), each.status == 0) << each.name;
    }
    if (output.ends_with(".rpp") && fileExists(output)) {
        // A project holds no number that REAPER cannot read back.
        const std::string project = readTextFile(output);
        // The leading space ties the match to the start of a value. A word that begins the same
        // way behind a space matches too, so names in the inputs must not contain one, as "tone
        // info" would.
        for (const std::string_view absurd : {" inf", " -inf", " nan", " -nan"}) {
            EXPECT_THAT(project, ::testing::Not(HasSubstr(absurd))) << each.name;
        }
    }
}

TEST(DamagedInputs, AreRefusedOrNamedAndARefusalWritesNothing) {
    SKIP_WITHOUT_CORPUS();
    const auto cutAt = [](size_t bytes) {
        return [bytes](const TemporaryDirectory&) { return readTextFile(corpusPath(songProject)).substr(0, bytes); };
    };
    // Cuts between two chunks instead of within a line: three tracks are whole and only the
    // project itself is left open. The report must then count exactly those 3 tracks as converted.
    const auto cutBehindThirdTrack = [](const TemporaryDirectory&) {
        const std::string text = readTextFile(corpusPath(songProject));
        return text.substr(0, behindTrack(text, 3));
    };
    const std::vector<std::string> toPTX = {"--convert", "IN", "OUT.ptx", "--no-standalone"};
    const std::vector<std::string> zelToPTX = {"--import-zel", "IN", "OUT.ptx", "--no-standalone"};
    const std::vector<std::string> zelToRPP = {"--import-zel", "IN", "OUT.rpp"};
    // Ends just before the line number. The case cut at 31 bytes adds the number it expects, while
    // those cut at 100 and 1000 bytes leave it open.
    const std::string cutShort = "The project is cut short: its text ends at line ";
    const auto asText = [](const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); };

    // The limit of 16383 tracks is met from both sides. A project's tracks count one more with the
    // master folder, so 16382 pass, while 16383 make 16384 and are refused. The million is refused
    // with its own number, 1000000, because that count is checked before the tracks are read and
    // the folder is added.
    const Case cases[] = {
        {"cut at 31 bytes", "cut.rpp", cutAt(31), toPTX, 0, cutShort + "1 inside REAPER_PROJECT"},
        {"cut at 100 bytes", "cut.rpp", cutAt(100), toPTX, 0, cutShort},
        {"cut at 1000 bytes", "cut.rpp", cutAt(1000), toPTX, 0, cutShort},
        {"cut behind its third track", "cut.rpp", cutBehindThirdTrack, toPTX, 0,
         "inside REAPER_PROJECT, before its chunks close. What it holds up to there is converted (3 tracks)"},
        {"a .zel without a session", "bad.zel", [](const TemporaryDirectory&) { return std::string(R"({"zel": 1})"); },
         zelToPTX, 1, R"(ERROR: The .zel file's key "session" at session must be an object, and it is missing)"},
        {"a .zel whose session is a list", "bad.zel",
         [](const TemporaryDirectory& folder) {
             return changedExport(folder, [](Json& json) { json["session"] = Json::array({1, 2}); });
         },
         zelToPTX, 1, R"(ERROR: The .zel file's key "session" at session must be an object, not an array)"},
        {"a .zel whose tracks are an object", "bad.zel",
         [](const TemporaryDirectory& folder) {
             return changedExport(folder, [](Json& json) { json["session"]["tracks"] = {{"a", 1}}; });
         },
         zelToPTX, 1, R"(ERROR: The .zel file's key "tracks" at session.tracks must be a list, not an object)"},
        {"a .zel whose sample rate is a text", "bad.zel",
         [](const TemporaryDirectory& folder) {
             return changedExport(folder, [](Json& json) { json["session"]["sampleRate"] = "x"; });
         },
         zelToPTX, 1, R"(key "sampleRate" at session.sampleRate must be a whole number, not a string)"},
        {"a .zel whose sample rate has a fraction", "bad.zel",
         [](const TemporaryDirectory& folder) {
             // A fraction is refused and not cut off to 48000, since a rate that is silently
             // changed would move every position counted in samples.
             return changedExport(folder, [](Json& json) { json["session"]["sampleRate"] = 48000.9; });
         },
         zelToPTX, 1, R"(at session.sampleRate must be a whole number, not a number with a fraction)"},
        {"a .zel whose tempo is a boolean", "bad.zel",
         [](const TemporaryDirectory& folder) {
             return changedExport(folder, [](Json& json) { json["session"]["tempoMap"][0]["bpm"] = true; });
         },
         zelToPTX, 1, R"(key "bpm" at session.tempoMap[0].bpm must be a number, not a boolean)"},
        {"a .zel whose clip starts at true", "bad.zel",
         [](const TemporaryDirectory& folder) { return changedExport(folder, firstClip("start", true)); }, zelToRPP, 1,
         R"(.clips[0].start must be a whole number, not a boolean)"},
        {"a .zel with a track's clip of a wrong type", "bad.zel",
         [](const TemporaryDirectory& folder) {
             // The braces make a list that holds the number 7. The key itself thus has the right
             // type, and the refusal must name the element, clips[0], instead of the list.
             return changedExport(folder, [](Json& json) { json["session"]["tracks"][2]["clips"] = {7}; });
         },
         zelToPTX, 1, R"(key "clips" at session.tracks[2].clips[0] must be an object, not a number)"},
        {"a .zel whose sample rate no session holds, to a session", "bad.zel",
         [](const TemporaryDirectory& folder) {
             // As a number, 1e308 has no fraction, so it passes as whole where 48000.9 does not.
             // It is brought to the largest 64-bit value, 9223372036854775807, and is then refused
             // as a sample rate under that number. The case after it expects the same on the way
             // to a project.
             return changedExport(folder, [](Json& json) { json["session"]["sampleRate"] = 1e308; });
         },
         zelToPTX, 1, "ERROR: The session's sample rate (9223372036854775807) is not valid"},
        {"the same, to a project", "bad.zel",
         [](const TemporaryDirectory& folder) {
             return changedExport(folder, [](Json& json) { json["session"]["sampleRate"] = 1e308; });
         },
         zelToRPP, 1, "ERROR: The session's sample rate (9223372036854775807) is not valid"},
        {"a .zel whose clip starts before any session, to a project", "far.zel",
         [](const TemporaryDirectory& folder) { return changedExport(folder, firstClip("start", INT64_MIN)); },
         zelToRPP, 0, "holds -9223372036854775808, which no session can hold; it is taken as 0"},
        {"the same, to a session", "far.zel",
         [](const TemporaryDirectory& folder) { return changedExport(folder, firstClip("start", INT64_MIN)); },
         zelToPTX, 0, "holds -9223372036854775808, which no session can hold; it is taken as 0"},
        {"a .zel whose clip gain no session holds", "loud.zel",
         [](const TemporaryDirectory& folder) { return changedExport(folder, firstClip("gainDB", 1e308)); }, zelToRPP,
         0, R"(The key "gainDB" of a clip of track 'Hidden v6 (new vox)' holds 1e+308)"},
        {"a .zel that starts before any timecode", "early.zel",
         [](const TemporaryDirectory& folder) {
             // Just beyond the smallest 64-bit whole number, about -9.22e18, so the seconds cannot
             // be turned into a whole number as they stand.
             return changedExport(folder, [](Json& json) { json["session"]["startTcSeconds"] = -9.3e18; });
         },
         zelToPTX, 0, R"(The key "startTcSeconds" of the session holds -9.3e+18)"},
        {"a project whose sample rate does not read", "odd.rpp", changedProject("SAMPLERATE", "SAMPLERATE nan 0 0"),
         toPTX, 0, "RPP states no sample rate that reads — using 48000 Hz."},
        {"a project whose tempo is next to nothing", "odd.rpp", changedProject("TEMPO", "TEMPO 1e-320 4 4"), toPTX, 0,
         "RPP says 1e-320 BPM, which is no tempo — using 120."},
        {"a project whose first track's volume is no number", "odd.rpp",
         changedProject("VOLPAN", "VOLPAN nan 0 -1 -1 1"), toPTX, 0,
         "VOLPAN's volume is not a number — the fader is left at 0 dB."},
        {"a project whose first item starts before it", "odd.rpp", changedProject("POSITION", "POSITION -5"), toPTX, 0,
         "Item starts at -5.000s, before the project does — it starts at 0"},
        {"a project with a second one behind it", "odd.rpp",
         [](const TemporaryDirectory& folder) {
             // Two whole projects, one behind the other. The first closes properly, so this is
             // text behind the end of a project and not one cut short, and the report must say so.
             return changedProject("", "")(folder) + readTextFile(corpusPath(songProject));
         },
         toPTX, 0, "The project's text goes on behind its end, from line "},
        {"a .zel with a key it does not know", "odd.zel",
         [](const TemporaryDirectory& folder) {
             // An unknown key is no damage: the run has to end with OK and status 0, so that a
             // file with keys added later still converts.
             return changedExport(folder, [](Json& json) { json["session"]["tracks"][0]["later"] = {{"x", 1}}; });
         },
         zelToPTX, 0, "OK: "},
        {"a project of as many tracks as a session holds", "many.rpp",
         [](const TemporaryDirectory&) { return projectOfTracks(16382); }, toPTX, 0, "OK: "},
        {"a project of one track more, with its master folder", "many.rpp",
         [](const TemporaryDirectory&) { return projectOfTracks(16383); }, toPTX, 1,
         "ERROR: A Pro Tools session holds at most 16383 tracks, not 16384"},
        {"a project of a million tracks, refused before they are read", "many.rpp",
         [](const TemporaryDirectory&) { return projectOfTracks(1'000'000); }, toPTX, 1,
         "ERROR: A Pro Tools session holds at most 16383 tracks, not 1000000"},
        {"a .zel of too many tracks", "many.zel",
         [](const TemporaryDirectory& folder) {
             return changedExport(folder, [](Json& json) {
                 Json& tracks = json["session"]["tracks"];
                 // A copy and not a reference: adding to the list may move its elements in memory,
                 // and a reference to one of them would then be left hanging.
                 const Json track = tracks.at(1);
                 while (tracks.size() < 20000) {
                     tracks.push_back(track);
                     // The size is read after the track is added, so each copy gets a number of
                     // its own and no two share a name. The loop stops at exactly 20000, the
                     // number that the refusal must state.
                     tracks.back()["name"] = fmt::format("copy {}", tracks.size());
                 }
             });
         },
         zelToPTX, 1, "ERROR: A Pro Tools session holds at most 16383 tracks, not 20000"},
        {"a session whose block of a clip's file runs past the end",
         "damaged.ptx",
         [&](const TemporaryDirectory&) {
             // This one damaged session goes through four commands: converting, looking into it,
             // exporting and preflighting. Each must succeed and carry the same sentence about the
             // damage. What differs is its wrapping: a JSON list of warnings for --info and
             // --preflight, a line of the report for --export-zel.
             return asText(sessionWithOverrun("ptx/v10.3-one-clip.ptx", ptx::format::ContentType{0x1054}));
         },
         {"--convert", "IN", "OUT.rpp"},
         0,
         "The session is damaged: block 0x1054 at byte "},
        {"the same, looked into",
         "damaged.ptx",
         [&](const TemporaryDirectory&) {
             return asText(sessionWithOverrun("ptx/v10.3-one-clip.ptx", ptx::format::ContentType{0x1054}));
         },
         {"--info", "IN"},
         0,
         R"("warnings":["The session is damaged: block 0x1054 at byte )"},
        {"the same, into an interchange file",
         "damaged.ptx",
         [&](const TemporaryDirectory&) {
             return asText(sessionWithOverrun("ptx/v10.3-one-clip.ptx", ptx::format::ContentType{0x1054}));
         },
         {"--export-zel", "IN", "OUT.zel"},
         0,
         "  ⚠ The session is damaged: block 0x1054 at byte "},
        {"the same, preflighted",
         "damaged.ptx",
         [&](const TemporaryDirectory&) {
             return asText(sessionWithOverrun("ptx/v10.3-one-clip.ptx", ptx::format::ContentType{0x1054}));
         },
         {"--preflight", "IN"},
         0,
         R"("warnings":["The session is damaged: block 0x1054 at byte )"},
        {"a session whose clip gains are a million dB",
         "damaged.ptx",
         [&](const TemporaryDirectory&) { return asText(sessionWithClipGains(1e6F)); },
         {"--convert", "IN", "OUT.rpp"},
         0,
         "holds 1000000, which no session can hold; it is taken as 36"},
        {"the same, into an interchange file",
         "damaged.ptx",
         [&](const TemporaryDirectory&) { return asText(sessionWithClipGains(1e6F)); },
         {"--export-zel", "IN", "OUT.zel"},
         0,
         "holds 1000000, which no session can hold; it is taken as 36"},
        {"a session whose region is a byte longer than it is",
         "damaged.ptx",
         [&](const TemporaryDirectory&) { return asText(sessionWithLongerRegion()); },
         {"--convert", "IN", "OUT.rpp"},
         0,
         "at byte 102729 counts 1055 entries and holds 1054, so not all of it was read"},
        {"the same, looked into",
         "damaged.ptx",
         [&](const TemporaryDirectory&) { return asText(sessionWithLongerRegion()); },
         {"--info", "IN"},
         0,
         R"("warnings":["The session is damaged: the list block 0x262A at byte )"},
        {"the same, into an interchange file",
         "damaged.ptx",
         [&](const TemporaryDirectory&) { return asText(sessionWithLongerRegion()); },
         {"--export-zel", "IN", "OUT.zel"},
         0,
         "  ⚠ The session is damaged: the list block 0x262A at byte "},
    };
    const TemporaryDirectory folder;
    // The cases run one after the other in one folder, which lets changedExport reuse its export;
    // each overwrites the input and clears the output of the one before.
    for (const Case& each : cases) expectRefusedOrNamed(each, folder);
}

// A session numbers its markers in 16 bits: more than it holds are refused before any media is written, on the way
// from a project as from an interchange file, where the build refused them at its end, with a warning that numbered
// the first marker beyond by a number that did not fit either.
TEST(DamagedInputs, MoreMarkersThanASessionHoldsAreRefusedOnEveryRoadToIt) {
    SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> toPTX = {"--convert", "IN", "OUT.ptx", "--no-standalone"};
    const std::vector<std::string> zelToPTX = {"--import-zel", "IN", "OUT.ptx", "--no-standalone"};
    // 65535 is the largest number of 16 bits. The project has 65536 markers, the first count
    // beyond it, and the .zel 70000; both refusals state the count that the input really has.
    const Case cases[] = {
        {"a project of one marker more", "markers.rpp",
         [](const TemporaryDirectory&) { return projectOfMarkers(65536); }, toPTX, 1,
         "ERROR: A Pro Tools session holds at most 65535 markers, not 65536"},
        {"a .zel of too many markers", "markers.zel",
         [](const TemporaryDirectory& folder) {
             // The list is put together as text and parsed once, then set in place of the exported
             // project's own markers, so the count is exactly 70000.
             return changedExport(folder, [](Json& json) {
                 std::string markers = "[";
                 // A 64-bit counter because the positions are beyond 32 bits: marker 69999 stands
                 // at 69999 * 48000 = 3359952000 samples, above the largest int of 2147483647. At
                 // 48 kHz the markers are a second apart.
                 for (int64_t marker = 0; marker < 70000; ++marker) {
                     markers += fmt::format(R"({}{{"name":"M{}","position":{}}})", marker == 0 ? "" : ",", marker,
                                            marker * 48000);
                 }
                 json["session"]["markers"] = parseJson(markers + "]");
             });
         },
         zelToPTX, 1, "ERROR: A Pro Tools session holds at most 65535 markers, not 70000"},
    };
    const TemporaryDirectory folder;
    for (const Case& each : cases) {
        expectRefusedOrNamed(each, folder);
        // Runs the same input again, because expectRefusedOrNamed can only look for a text that
        // must be there, and this looks for one that must not. The input still lies in the folder
        // from the first run, and the first word of the command says how it is to be read.
        const ProcessResult again =
            runQuorvel({each.command[0], folder / each.inputName, folder / "again.ptx", "--no-standalone"});
        EXPECT_THAT(again.output + again.errors, ::testing::Not(HasSubstr("written as"))) << each.name;
    }
}

// Both writers take what a .zel file holds through one set of ranges: what neither can hold is refused, or brought in
// with a line that names its key, alike on the way to a project and to a session.
TEST(DamagedInputs, ValuesNoSessionHoldsAreRefusedOrNamedAlikeOnTheWayToEitherWriter) {
    SKIP_WITHOUT_CORPUS();
    // Turns a change to the document into the contents of a case, which need the folder. The
    // export is read afresh each time the case's contents are made, so the run to a project and
    // the run to a session start from the same values.
    const auto zel = [](std::function<void(Json&)> change) {
        return [change = std::move(change)](const TemporaryDirectory& folder) { return changedExport(folder, change); };
    };
    const auto firstPoolFile = [](std::string key, Json value) {
        return [key = std::move(key), value = std::move(value)](Json& json) {
            json["session"]["poolFiles"][0][key] = value;
        };
    };
    // The marker's case gives two days as -2 * 48000 * 86400 = -8294400000 samples, which needs
    // the 64-bit factor, as an int would overflow. It expects -4147200000, one day at 48 kHz: a
    // marker may lie before the start, but not by more than that.
    const auto firstMarker = [](Json value) {
        return [value = std::move(value)](Json& json) { json["session"]["markers"][0]["position"] = value; };
    };
    // Values that do not fit a meter are refused, unlike the fades and gains in the table, which
    // are brought into range with a warning. A meter decides where each bar lies, so a replaced
    // one would shift the whole grid.
    const auto firstMeter = [](std::string key, Json value) {
        return [key = std::move(key), value = std::move(value)](Json& json) {
            json["session"]["meterMap"][0][key] = value;
        };
    };
    // The middle of a message: the cases put the key before it and the number behind it.
    const std::string fade = R"(of a fade of track 'Hidden v6 (new vox)' holds )";
    const std::string tooLong = "outside the range that the file format can hold";
    // Each row is a name, a change, the exit status and the line to expect. Whole numbers are
    // expected as they are once they fit 64 bits: 1e308 as the start of a fade is reported as
    // 9223372036854775807 and taken as 1099511627775, which is 2^40 - 1.
    const std::tuple<std::string, std::function<void(Json&)>, int, std::string> cases[] = {
        {"a meter of 1e308 beats", firstMeter("num", 1e308), 1, "ERROR: The meter numerator (1e+308) is " + tooLong},
        {"a meter of 10^19 beats", firstMeter("num", uint64_t{10'000'000'000'000'000'000U}), 1,
         "ERROR: The meter numerator (10000000000000000000) is " + tooLong},
        {"a meter of a note value of -1e300", firstMeter("denom", -1e300), 1,
         "ERROR: The meter denominator (-1e+300) is " + tooLong},
        {"a meter of no note value", firstMeter("denom", 0), 1, "ERROR: The meter denominator (0) is " + tooLong},
        {"a fade that starts at 1e308", firstFade("start", 1e308), 0,
         R"(The key "start" )" + fade + "9223372036854775807, which no session can hold; it is taken as 1099511627775"},
        {"a fade that starts at -2^63", firstFade("start", INT64_MIN), 0,
         R"(The key "start" )" + fade + "-9223372036854775808, which no session can hold; it is taken as 0"},
        {"a fade of a negative length", firstFade("duration", -10'000'000'000), 0,
         R"(The key "duration" )" + fade + "-10000000000, which no session can hold; it is taken as 0"},
        {"a clip gain of -1e308 dB", firstClip("gainDB", -1e308), 0,
         R"(The key "gainDB" of a clip of track 'Hidden v6 (new vox)' holds -1e+308, which no session can hold; )"
         "it is taken as -144"},
        {"a file of 2^62 frames", firstPoolFile("durationFrames", int64_t{1} << 62), 0,
         R"(The key "durationFrames" of file 'Hidden v6 (new vox)' holds 4611686018427387904)"},
        {"a MIDI note before its clip's start", firstMIDINote(0, -480000), 0,
         R"(The key "notes" of a MIDI clip of track 'gman-hiddenv7' holds -480000, which no session can hold; it is )"
         "taken as 0"},
        {"a marker two days before the start", firstMarker(int64_t{-2} * 48'000 * 86'400), 0,
         R"(The key "position" of marker 'Verse1' holds -8294400000, which no session can hold; it is taken as )"
         "-4147200000"},
        {"a fade longer than its clip", firstFade("duration", 10'000'000'000), 0,
         R"(The key "duration" )" + fade + "10000000000, which is longer than its clip; it is taken as "},
        {"a crossfade that reaches past the clips that it joins",
         [](Json& json) {
             // Both calls reach the same fade, so it ends up as a crossfade of 10^10 samples. The
             // report must then speak of the clips that it joins, where the same length on a plain
             // fade is measured against its one clip.
             firstFade("direction", "crossfade")(json);
             firstFade("duration", 10'000'000'000)(json);
         },
         0,
         R"(The key "duration" )" + fade +
             "10000000000, which reaches past the clips that the crossfade joins; it is taken as "},
        {"a clip gain of +100 dB", firstClip("gainDB", 100), 0,
         R"(The key "gainDB" of a clip of track 'Hidden v6 (new vox)' holds 100, which no session can hold; )"
         "it is taken as 36"},
        {"a pan seven times full right", firstClippedTrack("pan", Json::array({Json::array({0, 700})})), 0,
         R"(The key "pan" of track 'Hidden v6 (new vox)' holds 700, which no session can hold; it is taken as 100)"},
        {"a note of pitch 200", firstMIDINote(1, 200), 0,
         R"(The key "notes" of a MIDI clip of track 'gman-hiddenv7' holds 200, which no session can hold; it is )"
         "taken as 127"},
        {"a note of velocity 300", firstMIDINote(3, 300), 0,
         R"(The key "notes" of a MIDI clip of track 'gman-hiddenv7' holds 300, which no session can hold; it is )"
         "taken as 127"},
        {"a controller of a kind that neither writer carries",
         [](Json& json) {
             for (Json& track : json["session"]["tracks"]) {
                 if (!track.contains("midiClips") || track["midiClips"].empty()) continue;
                 // The controller has a single breakpoint, which is the "1 event" that the message
                 // must count. Only the first MIDI clip gets it, so that it is not reported for
                 // more than one track.
                 track["midiClips"][0]["controllers"].push_back(
                     {{"ctrlType", 5}, {"ctrlNum", 0}, {"breakpoints", Json::array({Json::array({0, 64})})}});
                 return;
             }
         },
         0,
         R"(The key "ctrlType" of a MIDI clip of track 'gman-hiddenv7' holds 5, a kind of controller that neither )"
         "writer carries; its 1 event is left out"},
        {"a pan depth of -100 dB", [](Json& json) { json["session"]["panDepthDB"] = -100; }, 0,
         R"(The key "panDepthDB" of the session holds -100, which no session can hold; it is taken as -6)"},
        {"a sample rate of 768 kHz", [](Json& json) { json["session"]["sampleRate"] = 768'000; }, 1,
         "ERROR: The session's sample rate (768000) is not valid"},
    };
    const TemporaryDirectory folder;
    for (const auto& [name, change, status, line] : cases) {
        // The same line and the same status are expected for both outputs. A range that one writer
        // checked differently would show up here as a case that fails for one of the two.
        for (const std::string_view output : {"OUT.rpp", "OUT.ptx"}) {
            expectRefusedOrNamed({fmt::format("{}, to {}", name, output),
                                  "values.zel",
                                  zel(change),
                                  {"--import-zel", "IN", std::string(output), "--no-standalone"},
                                  status,
                                  line},
                                 folder);
        }
    }
}

// Fades that outlast their clips, or meet in them, as a hand-made .zel may hold, play in the written session as a
// session holds them: inside their clips and apart, as on the way from a REAPER project.
TEST(DamagedInputs, FadesOfAZelThatOutlastTheirClipsPlayInsideThemAndApart) {
    SKIP_WITHOUT_CORPUS();
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    writeFileAtomically(folder / "long.zel", changedExport(folder, [](Json& json) {
                            for (Json& track : json["session"]["tracks"]) {
                                if (!track.contains("clips")) continue;
                                for (Json& clip : track["clips"]) {
                                    if (!clip.contains("fades")) continue;
                                    for (Json& fade : clip["fades"]) {
                                        // 10^10 samples are more than two days at 48 kHz, longer
                                        // than any clip here. Fades in and out of the same clip
                                        // thus both cover it whole and have to be parted.
                                        // Crossfades are left as they are, since they are bounded
                                        // by two clips.
                                        if (fade["direction"] != "crossfade") fade["duration"] = 10'000'000'000;
                                    }
                                }
                            }
                        }));
    const ProcessResult result =
        runQuorvel({"--import-zel", folder / "long.zel", folder / "out/long.ptx", "--no-standalone"});
    ASSERT_TRUE(result.succeeded()) << result.output;
    const Json facts = test::outsideFacts(folder / "out/long.ptx");
    size_t fades = 0;
    for (const Json& track : facts["timeline"]["tracks"]) {
        for (const Json& clip : track["clips"]) {
            const int64_t start = clip["start"];
            const int64_t end = clip["end"];
            // Stay empty where the clip has no such fade, so that only edges that exist are
            // checked and counted.
            std::optional<int64_t> inEnd;
            std::optional<int64_t> outStart;
            for (const Json& fade : track["fades"]) {
                // The fades are listed by track and not by clip, so the ones of this clip are
                // found by its channel and by the edge that they touch: a fade-in begins where the
                // clip starts, a fade-out ends where it ends.
                if (fade["channel"] != clip["channel"]) continue;
                const int64_t from = fade["start"];
                const int64_t to = from + fade["length"].get<int64_t>();
                if (fade["kind"] == "fade_in" && from == start) inEnd = to;
                if (fade["kind"] == "fade_out" && to == end) outStart = from;
            }
            // These are the inner ends of the two fades; the outer ones lie on the clip's edges by
            // the way they were found. A fade-in that still outlasted its clip would have its
            // inner end behind the clip's end.
            for (const auto& edge : {inEnd, outStart}) {
                if (!edge) continue;
                ++fades;
                EXPECT_GE(*edge, start) << track["name"];
                EXPECT_LE(*edge, end) << track["name"];
            }
            if (inEnd && outStart) {
                // Strictly before, so the two fades do not even touch. Shortening each to the
                // clip's length alone would not do: the fade-in would end at the clip's end and
                // the fade-out start at its start.
                EXPECT_LT(*inEnd, *outStart) << track["name"] << " at " << start;
            }
        }
    }
    // The checks above run only for fades that were found. This keeps a session written without
    // fades, or with fades that touch no clip's edge, from passing unnoticed.
    EXPECT_GT(fades, 10U);
}

// A note beyond what a MIDI message holds plays the nearest note that one holds in the written session and project
// alike, rather than one that its pitch wraps onto.
TEST(DamagedInputs, ANoteOfAZelBeyondWhatMIDIHoldsPlaysTheNearestInEitherWriter) {
    SKIP_WITHOUT_CORPUS();
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    Json changed = parseJson(changedExport(folder, firstMIDINote(1, 200)));
    // Applied to the document that already holds the new pitch, so one note carries both values. A
    // second changedExport would start from the export again and lose the first.
    firstMIDINote(3, 300)(changed);
    writeFileAtomically(folder / "high.zel", changed.dump());
    ASSERT_TRUE(
        runQuorvel({"--import-zel", folder / "high.zel", folder / "out/high.ptx", "--no-standalone"}).succeeded());
    ASSERT_TRUE(runQuorvel({"--import-zel", folder / "high.zel", folder / "out/high.rpp"}).succeeded());
    const Json facts = test::outsideFacts(folder / "out/high.ptx");
    bool found = false;
    for (const Json& clip : facts["timeline"]["midiClips"]) {
        // The change went to the first MIDI clip alone, so the first one of its track is looked at
        // and the others are passed over.
        if (clip["track"] != "gman-hiddenv7" || found) continue;
        found = true;
        // The nearest value and the wrapped one are told apart here: 200 cut to 7 bits would be
        // 72, and a velocity of 300 would be 44.
        EXPECT_EQ(clip["notes"][0]["pitch"], 127);
        EXPECT_EQ(clip["notes"][0]["velocity"], 127);
    }
    EXPECT_TRUE(found);
    // The same note as the project writes it, in hexadecimal: a note-on for the first channel with
    // pitch and velocity 7f, which is 127.
    EXPECT_THAT(readTextFile(folder / "out/high.rpp"), HasSubstr(" 90 7f 7f\n"));
}

// A video clip of a .zel that starts before the session and lasts less than nothing is placed at the start, and lasts
// nothing, in the written session and project alike, as a clip of audio is.
TEST(DamagedInputs, AVideoClipOfAZelBeforeTheStartIsPlacedAtItInEitherWriter) {
    SKIP_WITHOUT_CORPUS();
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    const std::string exported = folder / "spotting.zel";
    ASSERT_TRUE(runQuorvel({"--export-zel", corpusPath("ptx/v2018.10-spotting.ptx"), exported}).succeeded());
    Json document = parseJson(readTextFile(exported));
    // A reference into the document, so the changes below are part of what is written back; a copy
    // would leave the file as exported.
    Json& clip = document["session"]["videoClips"].at(0);
    // The start is stated twice, in samples and in frames, and both are moved to the same place:
    // at 48 kHz, 384384 samples are 8.008 seconds, which are 240 frames at 29.97 frames a second.
    // Changing one alone would test two values that disagree instead of an early start.
    clip["timelineStartSamples"] = -384'384;
    clip["timelineStartFrames"] = -240;
    clip["durationSamples"] = -5;
    // Written over the export itself, which is no longer needed once it has been parsed.
    writeFileAtomically(exported, document.dump());
    const std::string taken = R"(The key "timelineStartSamples" of video clip 'RobinHood.mov' holds -384384, which no )"
                              "session can hold; it is taken as 0";

    const ProcessResult toPTX = runQuorvel({"--import-zel", exported, folder / "out/s.ptx", "--no-standalone"});
    ASSERT_TRUE(toPTX.succeeded()) << toPTX.output;
    EXPECT_THAT(toPTX.output, HasSubstr(taken));
    // A copy, because the facts are a temporary here that is gone at the end of the line, and a
    // reference into them would be left hanging.
    const Json video = test::outsideFacts(folder / "out/s.ptx")["timeline"]["videoClips"].at(0);
    EXPECT_EQ(video["start"], 0);
    // The clip lasts -5 samples in the file. Its end must fall on its start, not 5 samples before
    // it.
    EXPECT_EQ(video["end"], 0);

    const ProcessResult toRPP = runQuorvel({"--import-zel", exported, folder / "out/s.rpp"});
    ASSERT_TRUE(toRPP.succeeded()) << toRPP.output;
    EXPECT_THAT(toRPP.output + toRPP.errors, HasSubstr(taken));
    const std::string project = readTextFile(folder / "out/s.rpp");
    // Neither key may have a negative value anywhere in the project, which holds for the other
    // items as well as for the video.
    EXPECT_THAT(project, ::testing::Not(HasSubstr("POSITION -")));
    EXPECT_THAT(project, ::testing::Not(HasSubstr("LENGTH -")));
}

// A surround panner of a .zel whose centre share is beyond all and whose input lies past the far left plays at the
// whole centre and the far left in the written session and project alike (the session's left-right position is its
// track's pan lane).
TEST(DamagedInputs, ASurroundPannerOfAZelBeyondItsRangesPlaysAtTheirEdgesInEitherWriter) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    // The session is generated by the program itself, so this test needs the outside readers but
    // no corpus.
    ASSERT_TRUE(runQuorvel({"--gen-test", "sp-mono-51-allparams", folder / "made/sp.ptx"}).succeeded());
    const std::string exported = folder / "sp.zel";
    ASSERT_TRUE(runQuorvel({"--export-zel", folder / "made/sp.ptx", exported}).succeeded());
    Json document = parseJson(readTextFile(exported));
    bool changed = false;
    for (Json& track : document["session"]["tracks"]) {
        // Only the first track with a surround panner is changed. The assertion below the loop
        // makes sure that there was one, as the checks that follow would otherwise look at an
        // unchanged panner.
        if (!track.contains("surroundPan") || changed) continue;
        // Each lane is replaced by one point at position 0, so the value at the start is known and
        // no later point can stand in for it.
        track["surroundPan"][0]["frontPan"] = Json::array({Json::array({0, -300})});
        track["surroundPan"][0]["centerPercent"] = Json::array({Json::array({0, 250})});
        changed = true;
    }
    ASSERT_TRUE(changed);
    writeFileAtomically(exported, document.dump());

    ASSERT_TRUE(runQuorvel({"--import-zel", exported, folder / "out/sp.ptx", "--no-standalone"}).succeeded());
    bool found = false;
    const Json facts = test::outsideFacts(folder / "out/sp.ptx");
    for (const Json& track : facts["mixer"]["tracks"]) {
        if (track["surround"].is_null()) continue;
        found = true;
        // 250 percent must come out as the full 100. The position is not checked here, only in the
        // project below.
        EXPECT_EQ(track["surround"]["centerPercent"], Json::array({Json::array({0, 100})}));
    }
    EXPECT_TRUE(found);

    ASSERT_TRUE(runQuorvel({"--import-zel", exported, folder / "out/sp.rpp"}).succeeded());
    const std::string project = readTextFile(folder / "out/sp.rpp");
    for (const std::string_view parameter : {"<PARMENV 7:_in_1_X", "<PARMENV 0:_center__"}) {
        const size_t at = project.find(parameter);
        ASSERT_NE(at, std::string::npos) << parameter;
        // The search starts at the envelope's own header, so this is the envelope's first point at
        // time 0 and not one of an earlier envelope. Its value starts 5 characters on, the length
        // of "PT 0 ", and runs to the next space.
        const size_t point = project.find("PT 0 ", at);
        ASSERT_NE(point, std::string::npos) << parameter;
        const std::string value = project.substr(point + 5, project.find(' ', point + 5) - point - 5);
        // REAPER's parameters run from 0 to 1: the position past the far left ends at 0 and the
        // centre share at 1. The two are told apart by the last letter of the parameter's name.
        EXPECT_EQ(value, parameter.ends_with("X") ? "0" : "1") << parameter;
    }
}

// A fader of a track and of a send set above the +12 dB that a session's fader stops at, in a REAPER project or a .zel,
// plays at +12 dB in the written session and project alike, and the report names it on every road.
TEST(DamagedInputs, AFaderLouderThanASessionsPlaysAtItsTopAndIsNamedOnEveryRoad) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    // REAPER states faders as factors: 10 for the track's and for the send's is +20 dB, as 20 *
    // log10(10) = 20. The .zel below states the same 20 dB directly, so one expected message fits
    // all three roads.
    const std::string project =
        "<REAPER_PROJECT 0.1 \"7.0\" 0\n  SAMPLERATE 48000 0 0\n"
        "  <TRACK\n    NAME Loud\n    VOLPAN 10 0 -1 -1 1\n  >\n"
        "  <TRACK\n    NAME Reverb\n    AUXRECV 0 0 10 0 0 0 0 0 0 -1:U 0 -1 ''\n  >\n>\n";
    const std::string zel = R"({"zel": 1, "session": {"sampleRate": 48000, "tracks": [)"
                            R"({"name": "Loud", "kind": "audio", "format": "mono", "volume": [[0, 20.0]],)"
                            R"( "sends": [{"slot": 0, "bus": "Reverb Bus", "volume": [[0, 20.0]]}]},)"
                            R"({"name": "Reverb", "kind": "aux", "format": "stereo", "input": "Reverb Bus"}],)"
                            R"( "buses": [{"name": "Reverb Bus", "format": "stereo", "channels": 2}]}})";
    // The track's fader is named and the send's is counted as "1 more", since both are held under
    // the same key. Two separate lines would not match.
    const std::string taken = R"(The key "volume" of track 'Loud' holds 20, which no session can hold; it is taken as )"
                              "12 (1 more of that key are taken in too).";
    const std::tuple<std::string, std::string, std::string, std::string> roads[] = {
        {"a project to a session", "loud.rpp", project, "--convert"},
        {"a .zel to a session", "loud.zel", zel, "--import-zel"},
        {"a .zel to a project", "loud.zel", zel, "--import-zel"},
    };
    const TemporaryDirectory folder;
    for (const auto& [road, inputName, contents, command] : roads) {
        const std::string input = folder / inputName;
        writeFileAtomically(input, contents);
        // The end of the road's name decides what is written and how it is checked, so the wording
        // in the table matters; the later tests with such tables do the same.
        const bool toSession = road.ends_with("session");
        const std::string output = folder / (toSession ? "out/loud.ptx" : "out/loud.rpp");
        const ProcessResult run = runQuorvel({command, input, output, "--no-standalone"});
        ASSERT_TRUE(run.succeeded()) << road << "\n" << run.output << run.errors;
        EXPECT_THAT(run.output + run.errors, HasSubstr(taken)) << road;
        if (!toSession) {
            // The track's fader and its send, each at +12 dB.
            const std::string written = readTextFile(output);
            // +12 dB as a factor is 10^(12/20), about 3.981. The text stops after 15 decimals, so
            // digits that may follow do not matter.
            EXPECT_THAT(written, HasSubstr("VOLPAN 3.981071705534972")) << road;
            EXPECT_THAT(written, HasSubstr("AUXRECV 0 0 3.981071705534972")) << road;
            continue;
        }
        bool found = false;
        const Json facts = test::outsideFacts(output);
        for (const Json& track : facts["mixer"]["tracks"]) {
            if (track["name"] != "Loud") continue;
            found = true;
            EXPECT_EQ(track["volume"], Json::array({Json::array({0, 12.0})})) << road;
            ASSERT_EQ(track["sends"].size(), 1U) << road;
            EXPECT_EQ(track["sends"][0]["volume"], Json::array({Json::array({0, 12.0})})) << road;
        }
        // The loop passes over tracks of another name, so without this a session that lost the
        // track would pass.
        EXPECT_TRUE(found) << road;
    }
}

// A clip that starts a second before its file, in a REAPER project or a .zel, plays the file's first sample a second
// in, after silence, in the written session as in the project: a session's clip starts where that sample plays, its
// fade-in shortened by the silence, where the clip of a .zel played its file from its start, a second early.
TEST(DamagedInputs, AClipThatStartsBeforeItsFilePlaysItInTimeInEitherWriter) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    // 480000 frames are 10 seconds at 48 kHz, longer than the clip plays, so its end is not cut by
    // the end of the file.
    test::writeWav(folder / "tone.wav", {.frames = 480'000});
    const std::string project =
        "<REAPER_PROJECT 0.1 \"7.0\" 0\n  SAMPLERATE 48000 0 0\n  <TRACK\n    NAME Dia\n"
        "    <ITEM\n      POSITION 1\n      LENGTH 4\n      LOOP 0\n"
        "      FADEIN 1 1.5 0 1 0 0 0\n      SOFFS -1\n      NAME tone\n"
        "      <SOURCE WAVE\n        FILE tone.wav\n      >\n    >\n  >\n>\n";
    // The same clip as in the project, in samples: from 1 to 5 seconds is 48000 to 240000, a
    // second before the file is -48000, and the fade of 1.5 seconds is 72000.
    const std::string zel =
        fmt::format(R"({{"zel": 1, "session": {{"sampleRate": 48000, "poolFiles": [{{"name": "tone", "path": "{}"}}], )"
                    R"("tracks": [{{"name": "Dia", "kind": "audio", "format": "mono", "clips": [{{"name": "tone", )"
                    R"("sourceFile": "tone", "start": 48000, "end": 240000, "sourceIn": -48000, )"
                    R"("fades": [{{"direction": "fade_in", "start": 48000, "duration": 72000}}]}}]}}]}}}})",
                    std::string(folder / "tone.wav"));
    const std::string told =
        "Item starts 1.000s before its file does — the clip starts that much into the item, "
        "where the file's first sample plays.";
    const std::tuple<std::string, std::string, std::string, std::string> roads[] = {
        {"a project to a session", "early.rpp", project, "--convert"},
        {"a .zel to a session", "early.zel", zel, "--import-zel"},
        {"a .zel to a project", "early.zel", zel, "--import-zel"},
    };
    for (const auto& [road, inputName, contents, command] : roads) {
        const std::string input = folder / inputName;
        writeFileAtomically(input, contents);
        const bool toSession = road.ends_with("session");
        const std::string output = folder / (toSession ? "out/early.ptx" : "out/early.rpp");
        const ProcessResult run = runQuorvel({command, input, output, "--no-standalone"});
        ASSERT_TRUE(run.succeeded()) << road << "\n" << run.output << run.errors;
        if (!toSession) {
            // The item plays silence for the second before its file starts, and fades in over both.
            const std::string written = readTextFile(output);
            // REAPER can play an item that starts before its file, so the project keeps position,
            // offset and fade as they were given, and nothing is shortened on this road.
            EXPECT_THAT(written, HasSubstr("POSITION 1\n")) << road;
            EXPECT_THAT(written, HasSubstr("SOFFS -1\n")) << road;
            EXPECT_THAT(written, HasSubstr("FADEIN 0 1.5 ")) << road;
            continue;
        }
        EXPECT_THAT(run.output, HasSubstr(told)) << road;
        const Json facts = test::outsideFacts(output);
        const Json& track = facts["timeline"]["tracks"].back();
        ASSERT_EQ(track["clips"].size(), 1U) << road;
        // The second of silence is taken off the front: the start goes from 48000 to 96000 and the
        // place in the file from -48000 to 0, while the end stays at 240000, so the sound keeps
        // its time. The fade keeps what is left of it behind the silence, 72000 - 48000 = 24000
        // samples.
        EXPECT_EQ(track["clips"][0]["start"], 96'000) << road;
        EXPECT_EQ(track["clips"][0]["end"], 240'000) << road;
        EXPECT_EQ(track["clips"][0]["sourceIn"], 0) << road;
        ASSERT_EQ(track["fades"].size(), 1U) << road;
        EXPECT_EQ(track["fades"][0]["length"], 24'000) << road;
    }
}

// A clip gain envelope of a .zel whose first point lies after the clip starts holds that point's gain from the clip's
// start in the written session as in the project, where the session faded from 0 dB at the file's start to it.
TEST(DamagedInputs, AClipGainEnvelopeThatStartsLateHoldsItsFirstGainInEitherWriter) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    test::writeWav(folder / "tone.wav", {.frames = 480'000});
    // The gain points are counted in the file's samples and not from the clip's start. With a clip
    // that starts 24000 samples into the file, the two differ, and a writer that mixed them up
    // would fail on the second row only.
    const std::tuple<std::string, int64_t> clips[] = {{"from the file's start", 0}, {"from within the file", 24'000}};
    for (const auto& [clip, sourceIn] : clips) {
        const std::string zel = fmt::format(
            R"({{"zel": 1, "session": {{"sampleRate": 48000, "poolFiles": [{{"name": "tone", "path": "{}"}}], )"
            R"("tracks": [{{"name": "Dia", "kind": "audio", "format": "mono", "clips": [{{"name": "tone", )"
            R"("sourceFile": "tone", "start": 48000, "end": 240000, "sourceIn": {}, )"
            R"("gainBreakpoints": [[96000, -20.0], [144000, -20.0]]}}]}}]}}}})",
            std::string(folder / "tone.wav"), sourceIn);
        writeFileAtomically(folder / "late.zel", zel);
        for (const std::string_view output : {"out/late.ptx", "out/late.rpp"}) {
            const ProcessResult run =
                runQuorvel({"--import-zel", folder / "late.zel", folder / output, "--no-standalone"});
            ASSERT_TRUE(run.succeeded()) << clip << ", to " << output << "\n" << run.output << run.errors;
            if (output.ends_with(".rpp")) {
                // REAPER holds the gain of an envelope's first point before it.
                const std::string written = readTextFile(folder / output);
                const size_t envelope = written.find("<VOLENV\n");
                ASSERT_NE(envelope, std::string::npos) << clip;
                // The point at sample 96000 of the file lies 96000 / 48000 = 2 seconds into the
                // clip that starts at the file's beginning, and (96000 - 24000) / 48000 = 1.5
                // seconds into the other. The gain of -20 dB is a factor of 0.1.
                EXPECT_THAT(written.substr(written.find("PT ", envelope)),
                            ::testing::StartsWith(fmt::format("PT {} 0.1 ", sourceIn == 0 ? "2" : "1.5")))
                    << clip;
                continue;
            }
            const Json facts = test::outsideFacts(folder / output);
            const Json& breakpoints = facts["timeline"]["tracks"].back()["clips"].at(0)["breakpoints"];
            // Without this, a clip that had lost its gains would give nothing to loop over, and
            // the test would pass.
            ASSERT_TRUE(breakpoints.is_array()) << clip;
            for (const Json& point : breakpoints) {
                // Points before this lie in the part of the file that the clip does not play, so
                // their gain does not matter. From the clip's start on, each has to hold -20 dB; a
                // ramp from 0 dB would show as a higher value.
                if (point["pos"] >= sourceIn) {
                    EXPECT_EQ(point["dB"], -20.0) << clip << " at " << point["pos"];
                }
            }
        }
    }
}

// A clip that starts past the end of its file, in a REAPER project or a .zel, is left out of the written session with a
// line that says so, where the clip of a .zel was written to play a stretch outside its file; one that loops plays on
// in the repeat that it starts in.
TEST(DamagedInputs, AClipThatStartsPastItsFileIsLeftOutOrLoopedAlikeOnEveryRoadToASession) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    test::writeWav(folder / "tone.wav", {.frames = 480'000});
    const auto project = [](int loop) {
        return fmt::format(
            "<REAPER_PROJECT 0.1 \"7.0\" 0\n  SAMPLERATE 48000 0 0\n  <TRACK\n    NAME Dia\n"
            "    <ITEM\n      POSITION 1\n      LENGTH 4\n      LOOP {}\n      SOFFS 12.5\n"
            "      NAME tone\n      <SOURCE WAVE\n        FILE tone.wav\n      >\n    >\n  >\n>\n",
            loop);
    };
    // Formatting a bool gives the words true and false, which are what JSON needs here. The start
    // of 600000 samples is the 12.5 seconds of the project above, in a file of 10 seconds.
    const auto zel = [&](bool loop) {
        return fmt::format(
            R"({{"zel": 1, "session": {{"sampleRate": 48000, "poolFiles": [{{"name": "tone", "path": "{}"}}], )"
            R"("tracks": [{{"name": "Dia", "kind": "audio", "format": "mono", "clips": [{{"name": "tone", )"
            R"("sourceFile": "tone", "start": 48000, "end": 240000, "sourceIn": 600000, "loop": {}}}]}}]}}}})",
            std::string(folder / "tone.wav"), loop);
    };
    const std::string dropped = "Item dropped — it starts 12.500s into 'tone";
    const std::tuple<std::string, std::string, std::string, bool> cases[] = {
        {"a project", "past.rpp", project(0), false},
        {"a .zel", "past.zel", zel(false), false},
        {"a looped project", "past.rpp", project(1), true},
        {"a looped .zel", "past.zel", zel(true), true},
    };
    for (const auto& [input, inputName, contents, loops] : cases) {
        writeFileAtomically(folder / inputName, contents);
        const ProcessResult run = runQuorvel({inputName.ends_with(".rpp") ? "--convert" : "--import-zel",
                                              folder / inputName, folder / "out/past.ptx", "--no-standalone"});
        ASSERT_TRUE(run.succeeded()) << input << "\n" << run.output << run.errors;
        // Both sides are compared, so a clip that does not loop must be reported as dropped and
        // one that loops must not be.
        EXPECT_EQ(run.output.find(dropped) != std::string::npos, !loops) << input << "\n" << run.output;
        const Json facts = test::outsideFacts(folder / "out/past.ptx");
        const Json& clips = facts["timeline"]["tracks"].back()["clips"];
        if (!loops) {
            // The track itself is still there, with no clip on it: leaving out the item must not
            // make the whole run fail.
            EXPECT_TRUE(clips.empty()) << input << ": " << clips.dump();
            continue;
        }
        ASSERT_EQ(clips.size(), 1U) << input;
        EXPECT_EQ(clips[0]["start"], 48'000) << input;
        // The clip starts within the file's second repeat: 600000 - 480000 = 120000. It keeps its
        // place on the timeline.
        EXPECT_EQ(clips[0]["sourceIn"], 120'000) << input;
    }
}

// A send of a .zel without a slot, or with one that no track has, plays in the written session on a slot that is free,
// as it does in the project, rather than being left out of it.
TEST(DamagedInputs, ASendOfAZelWithoutASlotPlaysInTheSession) {
    SKIP_WITHOUT_CORPUS();
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    const std::string exported = folder / "send.zel";
    ASSERT_TRUE(runQuorvel({"--export-zel", corpusPath("rpp/v6-send.rpp"), exported}).succeeded());
    // The null value stands for a send without the key at all, which is erased below instead of
    // being set to null; 1000 is a slot that is stated but does not exist.
    for (const Json& slot : {Json(), Json(1000)}) {
        // Parsed again for each of the two, so the second does not start from a document whose
        // slot was already erased.
        Json document = parseJson(readTextFile(exported));
        std::string sender;
        for (Json& track : document["session"]["tracks"]) {
            if (!track.contains("sends") || !sender.empty()) continue;
            sender = track["name"];
            if (slot.is_null()) {
                track["sends"][0].erase("slot");
            } else {
                track["sends"][0]["slot"] = slot;
            }
        }
        ASSERT_FALSE(sender.empty());
        writeFileAtomically(folder / "changed.zel", document.dump());
        const ProcessResult run =
            runQuorvel({"--import-zel", folder / "changed.zel", folder / "out/send.ptx", "--no-standalone"});
        ASSERT_TRUE(run.succeeded()) << run.output;
        EXPECT_THAT(run.output, HasSubstr(fmt::format(R"(The key "slot" of a send of track '{}' holds {}, which no )"
                                                      "session can hold; it is taken as 0",
                                                      sender, slot.is_null() ? "none" : "1000")));
        const Json facts = test::outsideFacts(folder / "out/send.ptx");
        // Starts at 0, so a session without the sending track fails the count below in the same
        // way as one whose track lost its send.
        size_t sends = 0;
        for (const Json& track : facts["mixer"]["tracks"]) {
            if (track["name"] != sender) continue;
            sends = track["sends"].size();
            if (sends > 0) {
                EXPECT_EQ(track["sends"][0]["slot"], 0);
            }
        }
        EXPECT_EQ(sends, 1U) << slot.dump();
    }
}

// A value of a REAPER project that does not read leaves what it sets as it was; the report names its line and key.
TEST(DamagedInputs, AProjectLineWhoseNumberDoesNotReadIsNamedWithItsLine) {
    SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> toPTX = {"--convert", "IN", "OUT.ptx", "--no-standalone"};
    // Starts with the closing quote of the value, so each case ends its own part with just the
    // value as it stands in the project.
    const std::string unread =
        R"(", which does not read as a number; the line is read as if that value were not there)";
    // Each changed line takes the place of the old one, so the expected numbers are those of the
    // corpus project. "3x2" begins with a digit and must not be read as 3; "nan" and "-inf" are
    // accepted by the common number parsers and must still count as unread.
    const Case cases[] = {
        {"a marker whose position does not read", "odd.rpp",
         changedProject("MARKER", "MARKER 1 3x2 Verse1 0 0 1 R {701F633A-22EB-47C4-8CF9-C5869EB84AAE}"), toPTX, 0,
         R"(Line 91: MARKER holds "3x2)" + unread},
        {"a fade whose length is no number", "odd.rpp", changedProject("FADEIN", "FADEIN 1 nan 0 1 0 0 0"), toPTX, 0,
         R"(Line 134: FADEIN holds "nan)" + unread},
        {"a fade whose length is minus infinity", "odd.rpp", changedProject("FADEIN", "FADEIN 1 -inf 0 1 0 0 0"), toPTX,
         0, R"(Line 134: FADEIN holds "-inf)" + unread},
        {"a fade whose length is a word", "odd.rpp", changedProject("FADEIN", "FADEIN 1 short 0 1 0 0 0"), toPTX, 0,
         R"(Line 134: FADEIN holds "short)" + unread},
        {"a tempo that is a word", "odd.rpp", changedProject("TEMPO", "TEMPO abc 4 4"), toPTX, 0,
         R"(Line 60: TEMPO holds "abc)" + unread},
    };
    const TemporaryDirectory folder;
    for (const Case& each : cases) expectRefusedOrNamed(each, folder);
}

// A clip of a .zel file whose file its pool does not hold plays nothing unless the project's media folder holds that
// file: the way to a project names and counts it as offline, and the way to a session, which cannot enter it, refuses
// it.
TEST(DamagedInputs, AClipOfAZelFileWhoseFileThePoolLacksIsCountedOfflineOrRefused) {
    const TemporaryDirectory folder;
    test::writeWav(folder / "here.wav", {.frames = 48'000});
    // Lies in the media folder beside the output and is not in the pool, so the clip that plays it
    // can be found only by looking there.
    test::writeWav(folder / "out/Media/beside.wav", {.frames = 48'000});
    // Three clips for the three ways: the first has its file in the pool, the second's exists
    // nowhere, and the third's lies only in the project's media folder.
    const std::string clips = R"({"name":"a","sourceFile":"here.wav","start":0,"end":48000},)"
                              R"({"name":"b","sourceFile":"nowhere.wav","start":48000,"end":96000},)"
                              R"({"name":"c","sourceFile":"beside.wav","start":96000,"end":144000})";
    // The path goes in as a dumped JSON string, which brings its own quotes and escapes; that is
    // why no quotes stand around it in the text.
    writeFileAtomically(folder / "lacking.zel",
                        fmt::format(R"({{"zel":1,"session":{{"sampleRate":48000,"tracks":[{{"name":"A","kind":"audio",)"
                                    R"("format":"mono","clips":[{}]}}],"poolFiles":[{{"name":"here.wav","path":{},)"
                                    R"("channelsHint":1}}]}}}})",
                                    clips, Json(folder / "here.wav").dump()));
    // On the way to a project only the second clip's file is offline, so the count is 1 and not 2.
    // On the way to a session the refusal names that clip, the first one whose file the pool
    // lacks.
    const std::tuple<std::string, int, std::vector<std::string>> cases[] = {
        {"out/lacking.rpp", 0, {"  missing: nowhere.wav\n", "Files: 0 copied, 0 converted, 1 offline\n"}},
        {"out/lacking.ptx", 1, {"ERROR: Clip 'b' on track 'A' plays 'nowhere.wav', which is not in the file's pool"}},
    };
    for (const auto& [output, status, lines] : cases) {
        const ProcessResult result = runQuorvel({"--import-zel", folder / "lacking.zel", folder / output});
        EXPECT_EQ(result.status, status) << output << "\n" << result.errors;
        for (const std::string& line : lines) EXPECT_THAT(result.output, HasSubstr(line)) << output;
        EXPECT_EQ(fileExists(folder / output), status == 0) << output;
    }
}

// A rate that no session holds would have each file resampled to it, and the session written at another rate would
// play every position elsewhere: the project is refused before a file is touched. Files of such a rate under a
// project that states none of its own are resampled to the project's.
TEST(DamagedInputs, AProjectAtARateNoSessionHoldsIsRefusedBeforeItsMediaIsTouched) {
    const TemporaryDirectory folder;
    test::writeWav(folder / "cues.wav", {.frames = 48'000});
    const auto project = [](std::string_view rate, std::string_view file) {
        return fmt::format(
            "<REAPER_PROJECT 0.1 \"7.0\" 0\n  SAMPLERATE {} 0 0\n  <TRACK\n"
            "    <ITEM\n      POSITION 1\n      LENGTH 1\n      <SOURCE WAVE\n"
            "        FILE \"{}\"\n      >\n    >\n  >\n>\n",
            rate, file);
    };
    // Two rates above and one below what a session holds, so both ends of the range are tried, and
    // each to a session and to an interchange file.
    for (const std::string_view rate : {"1000000000", "768000", "4000"}) {
        writeFileAtomically(folder / "cues.rpp", project(rate, "cues.wav"));
        for (const std::string_view output : {"out/cues.ptx", "out/cues.zel"}) {
            const std::vector<std::string> command = {output.ends_with(".zel") ? "--export-zel" : "--convert",
                                                      folder / "cues.rpp", folder / output};
            const ProcessResult result = runQuorvel(command);
            EXPECT_EQ(result.status, 1) << output;
            EXPECT_THAT(result.output + result.errors,
                        HasSubstr(fmt::format("ERROR: The session's sample rate ({}) is not valid", rate)));
            EXPECT_FALSE(fileExists(folder / output));
            // A folder of audio files would show that the media had been copied or resampled
            // before the refusal.
            EXPECT_FALSE(fileExists(folder / "out/Audio Files"));
        }
    }
    // Stands here and not at the top, so the refusals above are checked even where the outside
    // readers are not installed.
    SKIP_WITHOUT_OUTSIDE_READERS();
    // The file has the 4000 Hz that was refused above as the rate of a project. As the rate of a
    // file it is fine, since the file is resampled to the 44100 Hz that the project states.
    test::writeWav(folder / "low.wav", {.frames = 8'000, .sampleRate = 4'000});
    writeFileAtomically(folder / "low.rpp", project("44100", "low.wav"));
    const ProcessResult result = runQuorvel({"--convert", folder / "low.rpp", folder / "low/low.ptx"});
    ASSERT_TRUE(result.succeeded()) << result.output;
    const Json facts = test::outsideFacts(folder / "low/low.ptx");
    EXPECT_EQ(facts["timeline"]["sampleRate"], 44'100);
    // The item starts at 1 second, which is sample 44100 at the project's rate; a position counted
    // at the file's rate would be 4000.
    EXPECT_EQ(facts["timeline"]["tracks"].back()["clips"][0]["start"], 44'100);
}

// What a Resolve archive loses is in the report on standard output, under its warnings, as on every other road; one
// whose damage leaves no track is refused, as one without a timeline is.
/// A project of `count` items, each of `lines` behind its start, on one track or each on a track of its own; a gradual
/// tempo change from 60 to 900 beats a minute and back every 100000 seconds, `ramps` times.
std::string projectOfItems(int count, const std::function<std::string(int)>& lines, int ramps = 0,
                           bool trackEach = false) {
    std::string text = "<REAPER_PROJECT 0.1 \"7.0\" 0\n  SAMPLERATE 48000 0 0\n  TEMPO 120 4 4\n";
    if (ramps > 0) {
        text += "  <TEMPOENVEX\n    ACT 1 -1\n";
        // The bound is included, as a ramp lies between two points: 20 ramps take 21 points, from
        // 0 to 2000000 seconds.
        for (int point = 0; point <= ramps; ++point) {
            text += fmt::format("    PT {} {} 0\n", point * 100000, point % 2 == 0 ? 60 : 900);
        }
        text += "  >\n";
    }
    text += "  <TRACK\n    NAME T\n";
    for (int item = 0; item < count; ++item) {
        // From the second item on, closes the track before and opens a new one, so each track
        // holds one item. The last track is closed by the return below, whichever way was chosen.
        if (trackEach && item > 0) text += fmt::format("  >\n  <TRACK\n    NAME T{}\n", item);
        // Items are 600 seconds long and laid end to end, so item 2 starts at 1200. What `lines`
        // gives must end with a line break, since the line that closes the item follows at once.
        text += fmt::format("    <ITEM\n      POSITION {}\n      LENGTH 600\n      NAME i{}\n{}    >\n", item * 600,
                            item, lines(item));
    }
    return text + "  >\n>\n";
}

/// A MIDI source of `notes` notes that all start on its first tick, of `ticks` ticks; pooled under `pool` if given.
std::string midiSource(int notes, int ticks, std::string_view pool = "") {
    std::string text = "      <SOURCE MIDI\n        HASDATA 1 960 QN\n";
    if (!pool.empty()) text += fmt::format("        POOLEDEVTS {}\n", pool);
    constexpr int pitches = 128;
    for (int note = 0; note < notes; ++note) {
        // The 128 pitches are used up before the next channel starts: note 130 is pitch 2 of the
        // second channel. The channel has to be one hexadecimal digit, so a source can hold at
        // most 16 * 128 = 2048 notes; the 2000 used below fit.
        text += fmt::format("        E 0 9{:x} {:02x} 60\n", note / pitches, note % pitches);
    }
    for (int note = 0; note < notes; ++note) {
        // Times are counted from the event before. Only the first note-off waits a tick and the
        // others follow at once, so each note lasts exactly one tick.
        text += fmt::format("        E {} 8{:x} {:02x} 00\n", note == 0 ? 1 : 0, note / pitches, note % pitches);
    }
    // The closing event comes `ticks` - 1 after the tick of the note-offs, which makes the source
    // `ticks` long in all. For 10 ticks that is 1 + 9.
    return text + fmt::format("        E {} b0 7b 00\n      >\n", ticks - 1);
}

// Looped items, pooled MIDI items and gradual tempo changes make clips, notes or tempo steps of a few lines: what they
// would make beyond what any session holds is refused before it is made, on every road that makes it, and nothing is
// written.
TEST(DamagedInputs, RepeatsBeyondWhatASessionHoldsAreRefusedOnEveryRoad) {
    const std::string refused = "repeats more than a session holds";
    const auto loopedMIDI = [](const TemporaryDirectory&) {
        // 600 seconds at 120 beats a minute are 1200 beats of 960 ticks, or 1152000 ticks. A
        // source of 10 ticks repeats 115200 times in them, and with 384 notes each that would make
        // over 44 million notes from one short item.
        return projectOfItems(1, [](int) { return "      LOOP 1\n" + midiSource(384, 10); });
    };
    // 600 items that share a pool of 2000 notes stand for 1200000 notes even if each plays them
    // once. With a track for each item, no single track has many of them, so the count has to be
    // kept across tracks.
    const auto pooledMIDI = [](bool trackEach) {
        return [trackEach](const TemporaryDirectory&) {
            return projectOfItems(
                600,
                [](int item) {
                    // Only the first item holds the events; the others name the pool and have none
                    // of their own, which keeps the input small while the notes multiply.
                    return item == 0 ? midiSource(2000, 4000, "{P}")
                                     : "      <SOURCE MIDI\n        POOLEDEVTS {P}\n      >\n";
                },
                0, trackEach);
        };
    };
    const auto tempoRamps = [](const TemporaryDirectory&) {
        // No items at all, so a refusal can come only from the 20 gradual tempo changes.
        return projectOfItems(
            0, [](int) { return std::string(); }, 20);
    };
    const auto loopedAudio = [](const TemporaryDirectory& folder) {
        // 12 frames are a quarter of a millisecond at 48 kHz, so an item of 600 seconds would
        // repeat the file 2400000 times. The file is written while the case's contents are made,
        // into the folder that the run then uses.
        test::writeWav(folder / "short.wav", {.frames = 12});
        return projectOfItems(300, [&](int) {
            return fmt::format("      LOOP 1\n      <SOURCE WAVE\n        FILE \"{}\"\n      >\n",
                               folder / "short.wav");
        });
    };
    const auto loopedAudioExported = [&](const TemporaryDirectory& folder) {
        const std::string project = folder / "audio.rpp";
        writeFileAtomically(project, loopedAudio(folder));
        const ProcessResult result = runQuorvel({"--export-zel", project, folder / "audio.zel"});
        // The export of looped audio has to succeed, unlike that of looped MIDI in the table
        // below; the refusal is expected when the exported file is brought into a session.
        EXPECT_TRUE(result.succeeded()) << result.errors;
        return readTextFile(folder / "audio.zel");
    };
    const std::vector<std::string> toPTX = {"--convert", "IN", "OUT.ptx", "--no-standalone"};
    const std::vector<std::string> toZel = {"--export-zel", "IN", "OUT.zel"};
    const Case cases[] = {
        {"a looped MIDI item of a short source", "looped.rpp", loopedMIDI, toPTX, 1,
         "ERROR: The MIDI item 'i0' on track 'T' at 0.000s " + refused},
        {"the same, into an interchange file", "looped.rpp", loopedMIDI, toZel, 1, refused},
        {"MIDI items that share a pool", "pooled.rpp", pooledMIDI(false), toPTX, 1, refused},
        {"the same, on tracks that are mapped side by side", "pooled.rpp", pooledMIDI(true), toPTX, 1, refused},
        {"gradual tempo changes", "ramps.rpp", tempoRamps, toPTX, 1, "ERROR: The gradual tempo change at "},
        {"the same, into an interchange file", "ramps.rpp", tempoRamps, toZel, 1, refused},
        {"looped audio items of a short file", "audio.rpp", loopedAudio, toPTX, 1, "ERROR: The looped item 'i"},
        {"the same, from an interchange file",
         "audio.zel",
         loopedAudioExported,
         {"--import-zel", "IN", "OUT.ptx", "--no-standalone"},
         1,
         refused},
    };
    const TemporaryDirectory folder;
    for (const Case& each : cases) expectRefusedOrNamed(each, folder);
}

TEST(DamagedInputs, ResolveDamageIsReportedWithTheWarningsAndOneThatLeavesNoTrackIsRefused) {
    SKIP_WITHOUT_CORPUS();
    // One sentence for five kinds of damage: a start, a length or a start in the file that is no
    // number, a word or negative leaves the clip out and the rest of the timeline in.
    const std::string skipped = "clip 'sample.mp4' on track 'A1' has no valid position — clip skipped";
    // The rows with status 0 expect a warning and a written project, and the last a refusal. The
    // row of the video clip changes nothing, as the archive already holds a clip whose picture is
    // not read.
    const std::tuple<std::string, DocumentChange, int, std::string> cases[] = {
        {"its project document cut short", cutDocuments("project.xml", 3000), 0,
         "project.xml in the archive is cut short or not well-formed: its text ends at byte 3000"},
        {"a clip that starts at no number", clipHolding("Start", "nan"), 0, skipped},
        {"a clip whose start is a word", clipHolding("Start", "soon"), 0, skipped},
        {"a clip of a negative length", clipHolding("Duration", "-48"), 0, skipped},
        {"a clip whose length is a word", clipHolding("Duration", "long"), 0, skipped},
        {"a clip whose start in its file is no number", clipHolding("In", "nan"), 0, skipped},
        {"its video clip, which is not read", [](const std::string&, std::string&) {}, 0,
         "1 video clip of the timeline is left out: only its sound is read"},
        {"its timeline cut before its first track", cutDocuments("SeqContainer/", 1500), 1,
         "ERROR: The Resolve archive is damaged and none of its timeline's tracks reads: SeqContainer/"},
    };
    const TemporaryDirectory folder;
    for (const auto& [name, change, status, line] : cases) {
        writeFileAtomically(folder / "damaged.drp", changedArchive(change));
        // Clears the project of the case before, so that whether the file exists speaks for this
        // run alone.
        removeAll(folder / "out");
        const ProcessResult result = runQuorvel({"--convert", folder / "damaged.drp", folder / "out/damaged.rpp"});
        EXPECT_EQ(result.status, status) << name << "\n" << result.errors;
        EXPECT_EQ(fileExists(folder / "out/damaged.rpp"), status == 0) << name;
        if (status != 0) {
            EXPECT_THAT(result.output + result.errors, HasSubstr(line)) << name;
            continue;
        }
        EXPECT_THAT(result.output, HasSubstr("\nWarnings (")) << name;
        // Searches from the heading on, so the line has to stand under the warnings and not merely
        // somewhere in the report.
        EXPECT_THAT(result.output.substr(result.output.find("\nWarnings (")), HasSubstr("  ⚠ " + line)) << name;
        // The errors must not hold the warnings too, or a reader of both streams would get them
        // twice.
        EXPECT_THAT(result.errors, Not(HasSubstr("warning"))) << name;
    }
}

}  // namespace
}  // namespace quorvel
