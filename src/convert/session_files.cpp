#include "convert/session_files.hpp"

#include <algorithm>
#include <array>

#include <fmt/core.h>

#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "platform/memory.hpp"
#include "ptx/format/container.hpp"
#include "support/collections.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace quorvel {

namespace {

/// The lines of a project that open a track chunk.
int64_t countTrackChunks(std::string_view text) {
    constexpr std::string_view opening = "<TRACK";
    constexpr std::string_view spaces = " \t";
    int64_t count = 0;
    for (size_t at = text.find(opening); at != std::string_view::npos; at = text.find(opening, at + 1)) {
        size_t lineStart = at;
        while (lineStart > 0 && spaces.find(text[lineStart - 1]) != std::string_view::npos) --lineStart;
        const bool startsLine = lineStart == 0 || text[lineStart - 1] == '\n' || text[lineStart - 1] == '\r';
        const size_t behind = at + opening.size();
        const bool endsWord =
            behind == text.size() || std::string_view(" \t\r\n").find(text[behind]) != std::string_view::npos;
        if (startsLine && endsWord) ++count;
    }
    return count;
}

/// Writes the session of `run`, and calls `written` with the offset and the length of each stretch of `content` once
/// it is in the file.
template <typename Written>
void writeLastFile(const std::string& path, ByteView content, RunOutput& run, Written written) {
    constexpr size_t stretchLength = size_t{8} << 20;
    makeFolderFor(path);
    // A run again that makes the same session leaves the one in place as it is, which spares replacing and syncing it.
    if (holdsExactly(path, content)) return run.commitLast([] {});
    AtomicFile file(path);
    for (size_t at = 0; at < content.size(); at += stretchLength) {
        const size_t length = std::min(stretchLength, content.size() - at);
        file.append(content.subspan(at, length));
        written(at, length);
    }
    run.commitLast([&] { file.commit(); });
}

}  // namespace

rpp::read::RPPProject readProject(const std::string& path, std::optional<int64_t> mostTracks) {
    // The project's names may keep their place in the text rather than be copied, so the text is shared with them.
    const auto content = std::make_shared<const UnclearedBytes>(readUnclearedFile(path));
    const std::string_view text = asText(*content);
    if (!isValidUTF8(text)) throw FileError("read", path, "Not UTF-8 text");
    if (!contains(text, "<REAPER_PROJECT")) throw FileError("read", path, "Not a REAPER project");
    // Each track read costs far more than its lines, so a limit on them is checked before any is read.
    if (mostTracks) refuseTracksBeyond(countTrackChunks(text), *mostTracks);
    return rpp::read::parse(text, content);
}

void refuseTracksBeyond(int64_t tracks, int64_t mostTracks) {
    if (tracks > mostTracks) {
        throw Error(fmt::format("A Pro Tools session holds at most {} tracks, not {}", mostTracks, tracks));
    }
}

namespace {

/// Each reason once, in the order in which it was first given: a folder that could not be made fails all its files.
std::vector<std::string> distinctReasons(const std::vector<std::string>& reasons) {
    std::vector<std::string> distinct;
    for (const std::string& reason : reasons) {
        if (std::ranges::find(distinct, reason) == distinct.end()) distinct.push_back(reason);
    }
    return distinct;
}

std::string unwrittenText(size_t files, const std::vector<std::string>& distinct) {
    return fmt::format("{} could not be written, so the session was not written: {}{}", counted(files, "media file"),
                       distinct.empty() ? std::string() : distinct.front(),
                       distinct.size() > 1 ? fmt::format(" (and {} more)", distinct.size() - 1) : "");
}

}  // namespace

MediaWriteError::MediaWriteError(const std::vector<std::string>& reasons)
    : MediaWriteError(distinctReasons(reasons), reasons.size()) {}

MediaWriteError::MediaWriteError(const std::vector<std::string>& distinct, size_t files)
    : ListedError(unwrittenText(files, distinct),
                  fmt::format("Why the media files could not be written ({}):", distinct.size()), distinct) {}

std::string folderOf(const std::string& path) { return parentPath(absolutePath(path)); }

std::string audioFilesFolder(const std::string& sessionPath) {
    return joinPath(folderOf(sessionPath), proToolsAudioFolderName);
}

std::string videoFilesFolder(const std::string& sessionPath) {
    return joinPath(folderOf(sessionPath), proToolsVideoFolderName);
}

void makeFolderFor(const std::string& path) {
    const std::string folder = folderOf(path);
    if (!fileExists(folder)) createDirectories(folder);
}

void writeOutputFile(const std::string& path, ByteView content) {
    // A run of its own, so that a write that fails leaves none of the folders that it made for the file.
    RunOutput run(folderOf(path));
    writeLastFile(path, content, run, [](size_t, size_t) {});
}

void writeOutputFile(const std::string& path, std::string_view content) { writeOutputFile(path, asBytes(content)); }

void writeOutputFile(const std::string& path, ByteView content, RunOutput& run) {
    writeLastFile(path, content, run, [](size_t, size_t) {});
}

void writeOutputFile(const std::string& path, Bytes&& content, RunOutput& run) {
    // What is written is done with, so its pages go back to the system at once, where the file's cache takes them up
    // rather than pages that the system has yet to fill in.
    writeLastFile(path, content, run, [&](size_t at, size_t length) { releasePagesOf(content.data() + at, length); });
    content = Bytes();
}

void writeOutputFile(const std::string& path, std::string_view content, RunOutput& run) {
    writeOutputFile(path, asBytes(content), run);
}

void removeAbandonedFiles(const std::string& sessionFolder, const std::vector<std::string>& mediaFolderNames) {
    removeAbandonedTemporaryFiles(sessionFolder);
    for (const std::string& name : mediaFolderNames) removeAbandonedTemporaryFiles(joinPath(sessionFolder, name));
}

void refuseToReplaceInput(const std::string& input, const std::string& output) {
    if (!isSameFile(input, output)) return;
    throw Error(fmt::format("The output is the input file itself ({}); choose another name", lastPathComponent(input)));
}

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

std::string_view asText(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

/// Whether a file holds what a road writes under that extension, as its first bytes, or for an interchange file the
/// ends of its text, tell.
bool holdsKind(const InputFile& file, std::string_view extension) {
    constexpr size_t looked = 4096;
    const Bytes start = file.read(0, looked);
    if (extension == "ptx") return ptx::format::hasSessionSignature(start);
    std::string_view text = asText(start);
    if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
    text = trimmed(text);
    if (extension == "rpp") return text.starts_with("<REAPER_PROJECT");
    if (!text.starts_with('{')) return false;
    const Bytes end = file.read(file.size() - std::min<uint64_t>(file.size(), looked), looked);
    return contains(asText(start), "\"zel\"") || contains(asText(end), "\"zel\"");
}

std::string_view kindName(std::string_view extension) {
    if (extension == "ptx") return "Pro Tools session";
    if (extension == "rpp") return "REAPER project";
    return "interchange file";
}

}  // namespace

void refuseOutputOfAnotherKind(const std::string& output, std::string_view writtenExtension) {
    const std::string extension = lowercaseExtension(output);
    constexpr std::array<std::string_view, 4> sessionExtensions{"ptx", "rpp", "zel", "drp"};
    if (extension != writtenExtension && isOneOf(std::string_view(extension), sessionExtensions)) {
        throw Error(fmt::format("The output '{}' is named as a .{} file, but a .{} file is written; name it .{}",
                                lastPathComponent(output), extension, writtenExtension, writtenExtension));
    }
    // A folder of that name would otherwise be found only at the write, after the media were copied beside it.
    if (isDirectory(output)) {
        throw Error(fmt::format("The output '{}' is a folder; it is not replaced. Choose another name for the {}",
                                lastPathComponent(output), kindName(writtenExtension)));
    }
    // Whatever its name, a file that is there is replaced only by one of its own kind: arguments given the wrong way
    // round are not to turn a recording into a project. An empty file holds nothing to lose.
    if (!isRegularFile(output)) return;
    const InputFile file(output);
    if (file.size() == 0 || holdsKind(file, writtenExtension)) return;
    throw Error(fmt::format("The output '{}' is already there and is no {}; it is not replaced. Choose another name",
                            lastPathComponent(output), kindName(writtenExtension)));
}

}  // namespace quorvel
