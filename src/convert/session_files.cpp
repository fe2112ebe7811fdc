#include "convert/session_files.hpp"

#include <fmt/core.h>

#include "platform/atomic_file.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace quorvel {

rpp::RPPProject readProject(const std::string& path) {
    const std::string text = readTextFile(path);
    if (!isValidUTF8(text)) throw FileError("read", path, "Not UTF-8 text");
    if (!contains(text, "<REAPER_PROJECT")) throw FileError("read", path, "Not a REAPER project");
    return rpp::parse(text);
}

std::string folderOf(const std::string& path) { return parentPath(absolutePath(path)); }

std::string audioFilesFolder(const std::string& sessionPath) {
    return joinPath(folderOf(sessionPath), proToolsAudioFolderName);
}

std::string videoFilesFolder(const std::string& sessionPath) {
    return joinPath(folderOf(sessionPath), proToolsVideoFolderName);
}

namespace {

/// Only a folder that is not there at all is made: a file in its place is for the write to report.
void makeFolderFor(const std::string& path) {
    const std::string folder = folderOf(path);
    if (!fileExists(folder)) createDirectories(folder);
}

}  // namespace

void writeOutputFile(const std::string& path, ByteView content) {
    makeFolderFor(path);
    writeFileAtomically(path, content);
}

void writeOutputFile(const std::string& path, std::string_view content) {
    makeFolderFor(path);
    writeFileAtomically(path, content);
}

void refuseToReplaceInput(const std::string& input, const std::string& output) {
    if (!isSameFile(input, output)) return;
    throw Error(fmt::format("The output is the input file itself ({}); choose another name", lastPathComponent(input)));
}

}  // namespace quorvel
