// fuzz-seeds <folder> [<corpus>]: makes seeds that no file holds as the fuzzers take them. The empty session that every
// build starts from, and the sessions of the corpus, lose their scrambling for the import fuzzer, whole and with the
// first block of their track list claiming more than the file holds; each of them, and each project of the corpus,
// also becomes a .zel file for the fuzzer of both writers, and each project cut in half a seed of its own. The Resolve
// fuzzer gets an archive whose document claims to unpack to 4000 MiB, and each archive of the corpus with its documents
// cut in half.

#include <fmt/core.h>

#include "drp/archive.hpp"
#include "model/zel/zel_serialization.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "ptx/format/container.hpp"
#include "ptx/read/import.hpp"
#include "ptx/write/session_builder.hpp"
#include "rpp/map/session.hpp"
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
        for (auto& [name, content] : documents) content.resize(content.size() / 2);
        writeSeed(joinPath(folder, "drp"), "cut-" + lastPathComponent(path), ByteView(test::zipOf(documents)));
    }
    for (const std::string& path : listFilesRecursively(joinPath(corpus, "rpp"))) {
        const LogCapture quiet;
        RPPPreflightReport report;
        const ZelSession session =
            rpp::map::makeSession(rpp::read::parse(readTextFile(path)), parentPath(path), {}, report);
        writeSeed(joinPath(folder, "zel-writers"), lastPathComponent(path) + ".zel", ZelSerialization::encode(session));
        const std::string text = readTextFile(path);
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
