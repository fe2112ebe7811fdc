// Every project that REAPER saved is exported as an interchange file by the program itself, with small WAV files in
// place of its media. The items are found here by a walk of the project text of its own, so that a fault of the
// reader or the mapping cannot hide itself: each audio item must be a clip at its sample, or be named in the report.

#include <cmath>
#include <map>

#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "support/json.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/wav_files.hpp"

namespace quorvel::test {
namespace {

/// An item's active take as the project text has it.
struct ProjectItem {
    std::string track;
    double position = 0;
    std::string name;
    std::string file;  ///< As written, with its backslashes.
    bool midi = false;
};

std::string trimmed(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return std::string(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
}

/// The value after the keyword: a quoted text up to its closing quote, else the next word.
std::string argument(const std::string& line) {
    const size_t start = line.find(' ');
    if (start == std::string::npos) return {};
    const std::string rest = trimmed(std::string_view(line).substr(start));
    if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'' || rest[0] == '`')) {
        const size_t end = rest.find(rest[0], 1);
        return rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    return rest.substr(0, rest.find(' '));
}

std::string keyword(const std::string& line) { return line.substr(0, line.find(' ')); }

/// The items that a project plays, each as its selected take (or its first, when none is selected) has it.
std::vector<ProjectItem> projectItems(const std::string& text) {
    struct Take {
        std::string name, file;
        bool midi = false, selected = false;
    };
    std::vector<ProjectItem> items;
    std::vector<std::string> chunks;
    std::string track;
    std::optional<ProjectItem> item;
    std::vector<Take> takes;

    const auto finishItem = [&] {
        if (!item) return;
        const auto selected = std::ranges::find_if(takes, &Take::selected);
        const Take& take = selected == takes.end() ? takes.front() : *selected;
        item->name = take.name;
        item->file = take.file;
        item->midi = take.midi;
        items.push_back(*item);
        item.reset();
    };

    for (const std::string_view raw : splitLines(text)) {
        const std::string line = trimmed(raw);
        if (line.starts_with('<')) {
            const std::string name = keyword(line).substr(1);
            if (name == "TRACK") track.clear();
            if (name == "ITEM" && !chunks.empty() && chunks.back() == "TRACK") {  // not those kept by a freeze
                finishItem();
                item = ProjectItem{.track = track};
                takes.assign(1, {});
            }
            if (name == "SOURCE" && item && argument(line) == "MIDI") takes.back().midi = true;
            chunks.push_back(name);
            continue;
        }
        if (line == ">") {
            if (!chunks.empty() && chunks.back() == "ITEM") finishItem();
            if (!chunks.empty()) chunks.pop_back();
            continue;
        }
        if (chunks.empty()) continue;
        const std::string key = keyword(line);
        if (chunks.back() == "TRACK" && key == "NAME") track = argument(line);
        if (!item) continue;
        if (chunks.back() == "ITEM") {
            if (key == "POSITION") item->position = std::stod(argument(line));
            if (key == "TAKE") takes.push_back({.selected = line.find(" SEL") != std::string::npos});
            if (key == "NAME") takes.back().name = argument(line);
        } else if (key == "FILE" && takes.back().file.empty()) {
            takes.back().file = argument(line);
        }
    }
    finishItem();  // a project cut off inside an item
    return items;
}

bool isDriveOrNetworkPath(std::string_view path) {
    return path.starts_with("//") ||
           (path.size() > 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '/');
}

/// Where the project's own folder holds the item's file: below it for a relative path, and at its top for the
/// path of a drive that this machine does not have.
std::string mediaPath(const std::string& projectFolder, const std::string& written) {
    const std::string path = replacingAll(written, "\\", "/");
    if (path.starts_with('/') && !path.starts_with("//")) return path;
    return joinPath(projectFolder, isDriveOrNetworkPath(path) ? lastPathComponent(path) : path);
}

/// Where a clip lies and what it plays.
struct Clip {
    std::string track;
    std::string path;
};

/// The clips of every track and playlist, by start.
std::multimap<int64_t, Clip> clipsOf(const Json& session) {
    std::map<std::string, std::string> pool;
    for (const Json& file : session.value("poolFiles", Json::array())) pool[file["name"]] = file["path"];
    std::multimap<int64_t, Clip> clips;
    for (const Json& track : session["tracks"]) {
        const auto add = [&](const Json& list) {
            for (const Json& clip : list) {
                const auto file = pool.find(clip.value("sourceFile", ""));
                clips.emplace(clip["start"].get<int64_t>(),
                              Clip{track["name"], file == pool.end() ? "" : file->second});
            }
        };
        add(track.value("clips", Json::array()));
        for (const Json& playlist : track.value("playlists", Json::array()))
            add(playlist.value("clips", Json::array()));
    }
    return clips;
}

TEST(RealProjects, EveryAudioItemIsAClipOnItsSampleOrIsNamed) {
    SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> projects = corpusFiles("rpp", "rpp");
    ASSERT_FALSE(projects.empty());
    int audioItems = 0;
    for (const std::string& original : projects) {
        SCOPED_TRACE(lastPathComponent(original));
        const TemporaryDirectory folder;
        const std::string project = folder / lastPathComponent(original);
        const std::string text = readTextFile(original);
        writeFileAtomically(project, text);
        const std::vector<ProjectItem> items = projectItems(text);
        for (const ProjectItem& item : items) {
            const std::string path = mediaPath(folder.path(), item.file);
            // Long enough for every take's offset, and silent, so that it costs no time to write.
            if (!item.file.empty() && !item.midi && !fileExists(path)) writeSilentWav(path, 1, 48000 * 1200);
        }

        const ProcessResult run = runQuorvel({"--export-zel", project, folder / "out.zel"});
        ASSERT_TRUE(run.succeeded()) << run.errors;
        ASSERT_THAT(run.output, testing::HasSubstr("OK: out.zel")) << run.output;
        const Json session = parseJson(readTextFile(folder / "out.zel"))["session"];
        const int64_t rate = session["sampleRate"];
        std::multimap<int64_t, Clip> clips = clipsOf(session);

        for (const ProjectItem& item : items) {
            if (item.file.empty() || item.midi) continue;
            ++audioItems;
            const int64_t start = std::max<int64_t>(0, std::llround(item.position * rate));
            const std::string path = mediaPath(folder.path(), item.file);
            const auto [first, last] = clips.equal_range(start);
            // A track keeps its name, or gains a suffix where it is split or its name is taken.
            const auto clip = std::find_if(first, last, [&](const auto& entry) {
                return entry.second.path == path && entry.second.track.starts_with(item.track);
            });
            if (clip != last) {
                clips.erase(clip);
                continue;
            }
            const auto mentions = [&](const std::string& words) { return run.output.find(words) != std::string::npos; };
            const bool named =
                (!item.name.empty() && mentions("'" + item.name + "'")) || mentions(lastPathComponent(path));
            EXPECT_TRUE(named) << "track '" << item.track << "', item '" << item.name << "' at " << item.position
                               << " s (" << item.file << ") is neither a clip at sample " << start
                               << " nor named in the report:\n"
                               << run.output;
        }
    }
    EXPECT_GT(audioItems, 0);
}

}  // namespace
}  // namespace quorvel::test
