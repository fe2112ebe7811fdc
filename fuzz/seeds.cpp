// fuzz-seeds <folder> [<corpus>]: makes seeds that no file holds as the fuzzers take them. The empty session that every
// build starts from, and the sessions of the corpus, lose their scrambling for the import fuzzer, whole and with the
// first block of their track list claiming more than the file holds; each of them, and each project of the corpus,
// also becomes a .zel file for the fuzzer of both writers, and each project cut in half a seed of its own. The Resolve
// fuzzer gets an archive whose document claims to unpack to 4000 MiB, and each archive of the corpus with its documents
// cut in half. Beside them stand the shapes of damage that a reader must name or refuse: blocks of a session changed in
// place, values that no session holds in a .zel file and a project, and Resolve fields that do not read.

#include <fmt/core.h>

#include "drp/archive.hpp"
#include "model/zel/zel_serialization.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "ptx/format/container.hpp"
#include "ptx/read/import.hpp"
#include "ptx/write/session_builder.hpp"
#include "rpp/map/session.hpp"
#include "support/json.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/zip_writer.hpp"

namespace quorvel {
namespace {

void writeSeed(const std::string& folder, const std::string& name, auto content) {
    createDirectories(folder);
    writeFileAtomically(joinPath(folder, name), content);
}

void writeSessionSeeds(const std::string& folder, const std::string& name, const Bytes& image) {
    const LogCapture quiet;
    const ZelSession session = ptx::read::importPTXSession(ptx::read::PTXParser(Bytes(image)));
    writeSeed(joinPath(folder, "ptx-import"), name, ByteView(image));
    writeSeed(joinPath(folder, "zel-writers"), name + ".zel", ZelSerialization::encode(session));

    const auto tracks = ptx::format::findBlock(image, ptx::format::ContentType::trackList);
    const auto first = tracks ? tracks->items().first() : std::nullopt;
    if (!first) return;
    Bytes damaged = image;
    writeLE<uint32_t>(damaged, first->offset + ptx::format::blockHeader::size.offset, UINT32_MAX);
    writeSeed(joinPath(folder, "ptx-import"), "overrun-" + name, ByteView(damaged));

    // A member of a list one byte longer, one whose size is 0 and one of another type, and a list whose size is 0.
    const auto writeChanged = [&](const std::string& change, ptx::format::ContentType list, bool member,
                                  const std::function<void(Bytes&, size_t)>& apply) {
        const auto found = ptx::format::findBlock(image, list);
        const auto target = found && member ? found->items().first() : found;
        if (!target) return;
        Bytes changed = image;
        apply(changed, target->offset);
        writeSeed(joinPath(folder, "ptx-import"), change + "-" + name, ByteView(changed));
    };
    using ptx::format::blockHeader::contentType;
    using ptx::format::blockHeader::size;
    const auto longer = [](Bytes& bytes, size_t at) {
        writeLE<uint32_t>(bytes, at + size.offset, *readLE<uint32_t>(bytes, at + size.offset) + 1);
    };
    const auto sizeless = [](Bytes& bytes, size_t at) { writeLE<uint32_t>(bytes, at + size.offset, 0); };
    const auto retyped = [](Bytes& bytes, size_t at) { bytes[at + contentType.offset] ^= 1U; };
    writeChanged("longer-region", ptx::format::ContentType::audioRegions, true, longer);
    writeChanged("sizeless-fade", ptx::format::ContentType::fades, true, sizeless);
    writeChanged("retyped-playlist", ptx::format::ContentType::playlistList, true, retyped);
    writeChanged("sizeless-strips", ptx::format::ContentType::channelStripList, false, sizeless);
}

/// The session of a .zel file with one value changed.
std::string changedZel(const ZelSession& session, const std::function<void(Json&)>& change) {
    Json document = parseJson(ZelSerialization::encode(session));
    change(document["session"]);
    return document.dump();
}

/// A .zel for each value that no session holds, and for each value of a type that its key does not take.
void writeZelSeeds(const std::string& folder, const std::string& name, const ZelSession& session) {
    const auto firstClip = [](const std::string& key, Json value) {
        return [key, value](Json& json) {
            for (Json& track : json["tracks"]) {
                if (track.contains("clips") && !track["clips"].empty()) {
                    track["clips"][0][key] = value;
                    return;
                }
            }
        };
    };
    const std::pair<std::string, std::function<void(Json&)>> changes[] = {
        {"rate", [](Json& json) { json["sampleRate"] = 1e308; }},
        {"fraction", [](Json& json) { json["sampleRate"] = 48000.9; }},
        {"timecode", [](Json& json) { json["startTcSeconds"] = -9.3e18; }},
        {"tempo", [](Json& json) { json["tempoMap"] = Json::parse(R"([{"tick": 0, "bpm": true}])"); }},
        {"start", firstClip("start", INT64_MIN)},
        {"boolean", firstClip("start", true)},
        {"gain", firstClip("gainDB", 1e308)},
    };
    for (const auto& [change, apply] : changes) {
        writeSeed(joinPath(folder, "zel-writers"), change + "-" + name + ".zel", changedZel(session, apply));
    }
}

/// A project for each value that does not read or that no session holds, and one with a second project behind it.
void writeProjectSeeds(const std::string& folder, const std::string& name, const std::string& text) {
    const std::pair<std::string, std::string> lines[] = {{"SAMPLERATE ", "SAMPLERATE nan 0 0"},
                                                         {"TEMPO ", "TEMPO 1e-320 4 4"},
                                                         {"VOLPAN ", "VOLPAN nan 0 -1 -1 1"},
                                                         {"POSITION ", "POSITION -5"}};
    for (const auto& [keyword, line] : lines) {
        const size_t at = text.find(keyword);
        if (at == std::string::npos) continue;
        std::string changed = text;
        changed.replace(at, changed.find_first_of("\r\n", at) - at, line);
        writeSeed(joinPath(folder, "rpp-to-ptx"), keyword.substr(0, keyword.size() - 1) + "-" + name, changed);
    }
    writeSeed(joinPath(folder, "rpp-to-ptx"), "twice-" + name, text + text);
}

/// A Resolve archive with the last of a field of its timelines made `value`, or without its timelines.
void writeArchiveSeeds(const std::string& folder, const std::string& name, const drp::ArchiveEntries& documents) {
    const std::pair<std::string, std::string> fields[] = {{"Start", "nan"}, {"Start", "1e400"}, {"Duration", "-1"}};
    for (const auto& [tag, value] : fields) {
        drp::ArchiveEntries changed = documents;
        for (auto& [path, content] : changed) {
            if (!path.starts_with("SeqContainer/")) continue;
            std::string text(asText(content));
            const size_t at = text.rfind("<" + tag + ">");
            if (at != std::string::npos) text.replace(at, text.find('<', at + 1) - at, "<" + tag + ">" + value);
            content = toBytes(text);
        }
        writeSeed(joinPath(folder, "drp"), tag + "-" + value + "-" + name, ByteView(test::zipOf(changed)));
    }
    drp::ArchiveEntries timeless = documents;
    std::erase_if(timeless, [](const auto& entry) { return entry.first.starts_with("SeqContainer/"); });
    writeSeed(joinPath(folder, "drp"), "timeless-" + name, ByteView(test::zipOf(timeless)));
}

void makeSeeds(const std::string& folder) {
    writeSessionSeeds(folder, "empty.ptx", ptx::write::embeddedEmptySession().image);
    // Its first entry claims 4000 MiB, in its own header and in the directory, and holds 1 MiB of zeros.
    Bytes bomb = test::zipOf({{"SeqContainer/bomb.xml", Bytes(1 << 20, 0)}, {"project.xml", toBytes("<SM_Project/>")}});
    constexpr size_t sizeField = 22;
    writeLE<uint32_t>(bomb, sizeField, 4000u << 20);
    writeLE<uint32_t>(bomb, *readLE<uint32_t>(bomb, bomb.size() - 6) + sizeField + 2, 4000u << 20);
    writeSeed(joinPath(folder, "drp"), "bomb.drp", ByteView(bomb));
}

void makeSeeds(const std::string& folder, const std::string& corpus) {
    for (const std::string& path : listFilesRecursively(joinPath(corpus, "ptx"))) {
        if (!path.ends_with(".ptx")) continue;
        Bytes image = readFile(path);
        ptx::format::toggleScrambling(image);
        writeSessionSeeds(folder, lastPathComponent(path), image);
    }
    for (const std::string& path : listFilesRecursively(joinPath(corpus, "drp"))) {
        drp::ArchiveEntries documents = drp::readZipFile(path);
        writeArchiveSeeds(folder, lastPathComponent(path), documents);
        for (auto& [name, content] : documents) content.resize(content.size() / 2);
        writeSeed(joinPath(folder, "drp"), "cut-" + lastPathComponent(path), ByteView(test::zipOf(documents)));
    }
    for (const std::string& path : listFilesRecursively(joinPath(corpus, "rpp"))) {
        const LogCapture quiet;
        RPPPreflightReport report;
        const ZelSession session =
            rpp::map::makeSession(rpp::read::parse(readTextFile(path)), parentPath(path), {}, report);
        writeSeed(joinPath(folder, "zel-writers"), lastPathComponent(path) + ".zel", ZelSerialization::encode(session));
        writeZelSeeds(folder, lastPathComponent(path), session);
        const std::string text = readTextFile(path);
        writeProjectSeeds(folder, lastPathComponent(path), text);
        writeSeed(joinPath(folder, "rpp-to-ptx"), "cut-" + lastPathComponent(path), text.substr(0, text.size() / 2));
    }
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        quorvel::logToStandardError("Usage: fuzz-seeds <folder> [<corpus>]");
        return 2;
    }
    try {
        quorvel::makeSeeds(argv[1]);
        if (argc == 3) quorvel::makeSeeds(argv[1], argv[2]);
    } catch (const quorvel::Error& error) {
        quorvel::logToStandardError(error.what());
        return 1;
    }
    return 0;
}
