#include "drp/drp_parser.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <set>
#include <system_error>

#include "drp/project/audio_sources.hpp"
#include "drp/project/fairlight.hpp"
#include "drp/project/markers_and_clip_metadata.hpp"
#include "drp/project/nested_clips.hpp"
#include "drp/project/sequence.hpp"
#include "drp/project/xml_scan.hpp"
#include "platform/files.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/parallel.hpp"
#include "support/text.hpp"
#include "support/unique_names.hpp"
#include "support/utf8.hpp"

namespace quorvel::drp::DrpParser {
namespace {

using Documents = std::vector<std::string_view>;

Documents documentsIn(const ArchiveEntries& entries, std::string_view folder) {
    Documents documents;
    for (const auto& [path, content] : entries) {
        if (path.starts_with(folder)) documents.push_back(asText(content));
    }
    return documents;
}

std::string_view documentAt(const ArchiveEntries& entries, const std::string& path) {
    const Bytes* content = findValue(entries, path);
    return content ? asText(*content) : "";
}

/// The document opens with <!--DbAppVer="21.0.0.0048" DbPrjVer="17"-->.
void parseProjectVersion(std::string_view projectDocument, DrpSession& session) {
    const auto parts = split(projectDocument.substr(0, 512), '"');
    for (size_t i = 0; i + 4 < parts.size(); ++i) {
        if (!parts[i].ends_with("DbAppVer=") || parts[i + 2] != " DbPrjVer=") continue;
        if (parts[i + 1].empty() || parts[i + 3].empty()) continue;
        session.appVersion = repairedUTF8(parts[i + 1]);
        session.projectVersion = parseInteger(parts[i + 3]);
        return;
    }
}

/// A document of a sequence's tracks, with the identifier of the sequence that it belongs to. The text is empty for
/// the document whose tracks are read as it is unpacked.
struct SequenceDocument {
    std::string_view text;
    std::optional<std::string_view> reference;
    uint64_t size = text.size();
};

std::vector<SequenceDocument> withReferences(const Documents& sequenceDocuments) {
    return mapped(sequenceDocuments, [](std::string_view document) {
        return SequenceDocument{document, sequenceReference(document)};
    });
}

SequencesById indexSequences(const Documents& poolDocuments, const std::vector<SequenceDocument>& sequenceDocuments) {
    SequencesById sequences;
    for (const std::string_view document : poolDocuments) {
        for (const std::string_view body : elementBodies(document, "Sm2Sequence")) {
            if (const auto id = databaseId(body)) sequences[*id].settings = body;
        }
    }
    for (const auto& [document, reference, size] : sequenceDocuments) {
        if (!reference) continue;
        SequenceTexts& texts = sequences[std::string(*reference)];
        texts.document = document;
        texts.size = size;
    }
    return sequences;
}

/// What a sequence document becomes of: its tracks, and the mixer state in its settings.
struct MainSequence {
    SequenceTexts texts;
    std::optional<std::string> timelineId;  ///< The timeline of the media pool that it is, if it is one.
    std::vector<DrpTrack> tracks;
    bool tracksEndOpen = false;  ///< A track's element opens behind them that does not close.
};

/// The largest of the timelines whose documents the archive holds, or without one the largest sequence document that
/// is no compound or multicam clip's, which would place that clip's contents as the edit. A timeline whose document
/// the archive lacks is named, for its clips are lost.
MainSequence findMainSequence(const SequencesById& sequences, const std::vector<SequenceDocument>& sequenceDocuments,
                              DrpProject& project) {
    MainSequence main;
    for (const DrpMpCompoundItem& timeline : project.mediaPool.timelineItems) {
        const SequenceTexts texts = valueOr(sequences, timeline.sequenceId);
        if (texts.size == 0) {
            project.warn(
                fmt::format("the timeline '{}' has no document in the archive, so none of its tracks and "
                            "clips is read",
                            timeline.name));
        }
        if (texts.size <= main.texts.size) continue;
        main.texts = texts;
        main.timelineId = timeline.dbId;
        project.timelineName = timeline.name;
    }
    if (main.texts.size > 0) return main;
    std::set<std::string_view> nested;
    for (const auto* items : {&project.mediaPool.compoundItems, &project.mediaPool.multicamItems}) {
        for (const DrpMpCompoundItem& item : *items) nested.insert(item.sequenceId);
    }
    const SequenceDocument* largest = nullptr;
    for (const SequenceDocument& document : sequenceDocuments) {
        if (document.reference && nested.contains(*document.reference)) continue;
        if (!largest || document.size > largest->size) largest = &document;
    }
    if (largest) {
        main.texts.document = largest->text;
        main.texts.size = largest->size;
        main.texts.settings = valueOr(sequences, std::string(largest->reference.value_or(""))).settings;
    }
    return main;
}

/// Reads the main timeline's settings. A rate or a start that does not read is taken from what most timelines have,
/// which places every clip elsewhere if it is not the timeline's own, and the report says so.
void readTimelineSettings(std::string_view settings, DrpProject& project) {
    const SequenceSettingsRead read = readSequenceSettings(settings, project.session);
    if (!read.frameRate) {
        project.warn(
            fmt::format("the timeline's frame rate is not in the archive, so its clips are placed at {:g} "
                        "frames a second, which may not be its rate",
                        project.session.frameRate));
    }
    if (!read.start) {
        project.warn(
            fmt::format("the timeline's start is not in the archive, so it is taken to start {:g} s after "
                        "midnight, which may not be its start",
                        project.session.timelineStartSeconds));
    }
}

/// The timelines that are neither the one read nor shown by its clips are named, so that the report says which
/// timeline it is and which are not read.
void warnOfTimelinesLeftOut(const SequencesById& sequences, const MainSequence& main, DrpProject& project) {
    if (!main.timelineId) return;
    std::set<std::string_view> shown;
    for (const DrpTrack& track : main.tracks) {
        for (const DrpClip& clip : track.clips) shown.insert(clip.mediaRef);
    }
    std::vector<std::string> leftOut;
    for (const DrpMpCompoundItem& timeline : project.mediaPool.timelineItems) {
        if (timeline.dbId == *main.timelineId || shown.contains(timeline.dbId)) continue;
        if (valueOr(sequences, timeline.sequenceId).size > 0) leftOut.push_back(fmt::format("'{}'", timeline.name));
    }
    if (leftOut.empty()) return;
    project.warn(fmt::format("only the timeline '{}' is read, and not the archive's {}: {}",
                             project.timelineName.value_or(""), counted(leftOut.size(), "other timeline"),
                             joined(leftOut, ", ")));
}

std::string_view firstSequenceSettings(const ArchiveEntries& entries, Documents poolDocuments) {
    poolDocuments.insert(poolDocuments.begin(), documentAt(entries, "MediaPool/Master/MpFolder.xml"));
    for (const std::string_view document : poolDocuments) {
        if (const auto body = elementBody(document, "Sm2Sequence")) return *body;
    }
    return {};
}

/// What is lost of a document where it is cut short.
std::string_view whatIsReadFrom(std::string_view path) {
    if (path == "project.xml") return "the markers, clip colours and metadata";
    if (path.starts_with("MediaPool/")) return "the media pool's items and timelines";
    return "the sequence's tracks and clips";
}

/// The document that is not held, as far as the warnings of cut documents need it.
struct StreamedEnds {
    std::string path;
    uint64_t size = 0;
    std::optional<std::string> unclosed;
};

void warnOfCutDocument(std::string_view path, uint64_t size, std::optional<std::string_view> unclosed,
                       DrpProject& project) {
    if (!path.ends_with(".xml") || !unclosed) return;
    project.warn(unclosed->empty()
                     ? fmt::format("{} in the archive is not well-formed: it holds no element, so {} in it are "
                                   "not read",
                                   path, whatIsReadFrom(path))
                     : fmt::format("{} in the archive is cut short or not well-formed: its text ends at byte {} "
                                   "inside <{}>, and {} after that are not read",
                                   path, size, *unclosed, whatIsReadFrom(path)));
}

/// Where the elements of a document whose ends are whole do not nest, which its checksum cannot tell when the damage
/// was done before it was packed.
std::optional<std::string> nestingFault(std::string_view document) {
    ElementNesting nesting;
    nesting.add(document);
    return nesting.fault();
}

/// The rest of an XML document that is cut short, or damaged inside, can still be read, and what is lost is named.
void warnOfCutDocuments(const ArchiveEntries& entries, const StreamedEnds* streamed, DrpProject& project) {
    bool isStreamedWarned = streamed == nullptr;
    for (const auto& [path, content] : entries) {
        if (!isStreamedWarned && streamed->path < path) {
            warnOfCutDocument(streamed->path, streamed->size, streamed->unclosed, project);
            isStreamedWarned = true;
        }
        if (!path.ends_with(".xml")) continue;
        const auto unclosed = unclosedElement(asText(content));
        warnOfCutDocument(path, content.size(), unclosed, project);
        if (unclosed) continue;
        if (const auto fault = nestingFault(asText(content))) {
            project.warn(
                fmt::format("{} in the archive is damaged inside: {}, so {} around it may be lost or read "
                            "into their neighbours",
                            path, *fault, whatIsReadFrom(path)));
        }
    }
    if (!isStreamedWarned) warnOfCutDocument(streamed->path, streamed->size, streamed->unclosed, project);
}

/// From here on, clips and automation find their tracks by name.
void makeTrackNamesUnique(std::vector<DrpTrack>& tracks) {
    UniqueNames names(" ", 2);
    for (DrpTrack& track : tracks) track.name = names.claim(track.name);
}

/// All that follows once the main sequence's tracks are read, for an archive held whole or not.
DrpProject finishParse(DrpProject project, const ArchiveEntries& entries, const Documents& poolDocuments,
                       const SequencesById& sequences, const MediaPoolIndex& pool, MainSequence main,
                       const std::string& filepath) {
    const std::string_view projectDocument = documentAt(entries, "project.xml");
    warnOfUnclosedElements(main.tracks, main.tracksEndOpen, "the timeline", project);
    warnOfTimelinesLeftOut(sequences, main, project);
    project.tracks = std::move(main.tracks);
    expandNestedClips(sequences, pool, project);
    makeTrackNamesUnique(project.tracks);
    resolveAudioSources(pool, project);
    buildCameraExtractions(pool, project);
    parseSequenceBlobs(projectDocument, project);
    parseItemBlobs(projectDocument, poolDocuments, project);
    parseFairlightState(main.texts.settings, filepath, project);
    return project;
}

/// A sequence document this large, whose first `headSize` bytes hold `leastTracksInHead` whole tracks, has its tracks
/// read as it is unpacked, in pieces of `pieceSize`, rather than being held whole. Where the identifier of its sequence
/// stands within those first bytes, whether it is the main sequence is known before it is unpacked; `tailSize` of its
/// last bytes tell whether it is cut short.
constexpr uint64_t streamedSize = uint64_t{16} << 20;
constexpr size_t pieceSize = size_t{2} << 20;
constexpr size_t headSize = size_t{1} << 20;
constexpr size_t tailSize = size_t{64} << 10;
constexpr size_t leastTracksInHead = 4;

/// The largest sequence document, the first of them in the order of paths, if it is to be read as it is unpacked.
std::optional<size_t> streamedDocument(const ProjectArchive& archive) {
    const auto& documents = archive.documents();
    std::optional<size_t> largest;
    for (size_t i = 0; i < documents.size(); ++i) {
        if (!documents[i].path.starts_with("SeqContainer/")) continue;
        const auto& [path, size] = documents[i];
        if (!largest || size > documents[*largest].size ||
            (size == documents[*largest].size && path < documents[*largest].path))
            largest = i;
    }
    if (!largest || documents[*largest].size < streamedSize) return std::nullopt;
    return largest;
}

/// The sequence documents in the order of paths, the streamed one among them by its size and reference.
std::vector<SequenceDocument> sequenceDocumentsWith(const ArchiveEntries& entries, const StreamedEnds& streamed,
                                                    std::optional<std::string_view> reference) {
    std::vector<SequenceDocument> documents = withReferences(documentsIn(entries, "SeqContainer/"));
    size_t place = 0;
    for (const auto& [path, content] : entries) {
        if (path.starts_with("SeqContainer/") && path < streamed.path) ++place;
    }
    documents.insert(documents.begin() + static_cast<std::ptrdiff_t>(place),
                     SequenceDocument{.text = {}, .reference = reference, .size = streamed.size});
    return documents;
}

/// Whether a clip of the tracks shows an item of the pool whose sequence is this one, so that its text is needed.
bool isShown(const std::vector<DrpTrack>& tracks, const DrpMediaPool& pool, std::string_view sequenceId) {
    std::set<std::string_view> items;
    for (const auto* list : {&pool.compoundItems, &pool.timelineItems, &pool.multicamItems}) {
        for (const DrpMpCompoundItem& item : *list) {
            if (item.sequenceId == sequenceId) items.insert(item.dbId);
        }
    }
    if (items.empty()) return false;
    return std::ranges::any_of(tracks, [&](const DrpTrack& track) {
        return std::ranges::any_of(track.clips, [&](const DrpClip& clip) { return items.contains(clip.mediaRef); });
    });
}

/// Reads the project with its main sequence's document unpacked in pieces and never held whole; nothing, and no
/// warning given, where that could read it otherwise than `parse` does with the whole archive held.
std::optional<DrpProject> parseStreamed(const ProjectArchive& archive, size_t streamedIndex,
                                        const std::string& filepath) {
    StreamedEnds streamed{archive.documents()[streamedIndex].path, archive.documents()[streamedIndex].size, {}};
    // Reading as it is unpacked pays where the tracks are small beside the document: a track is read only once it is
    // whole, and a lot of them side by side.
    const Bytes head = archive.head(streamedIndex, headSize);
    if (elementBodies(asText(head), "Sm2TiTrack").size() < leastTracksInHead) return std::nullopt;
    const ArchiveEntries entries = archive.unpackAll(streamedIndex);
    if (!entries.contains("project.xml")) return std::nullopt;
    const Documents poolDocuments = documentsIn(entries, "MediaPool/");

    // The media pool's warnings are held until those of the cut documents, which come first, are known.
    DrpProject pooled;
    for (const std::string_view document : poolDocuments) parseMediaPoolItems(document, pooled);
    const MediaPoolIndex pool(pooled.mediaPool);

    if (const auto reference = elementText(asText(head), "Sequence")) {
        const auto sequences = indexSequences(poolDocuments, sequenceDocumentsWith(entries, streamed, reference));
        DrpProject scratch{.mediaPool = pooled.mediaPool};
        const SequenceTexts main =
            findMainSequence(sequences, sequenceDocumentsWith(entries, streamed, reference), scratch).texts;
        if (!main.document.empty() || main.size != streamed.size) return std::nullopt;
    }

    TrackReader reader(pool);
    ElementStream trackBodies("Sm2TiTrack");
    ElementTextStream referenceText("Sequence");
    ElementNesting nesting;
    std::string firstBytes;
    std::string lastBytes;
    // The tracks are read while the next pieces are unpacked.
    archive.unpackInPieces(streamedIndex, pieceSize, [&](ByteView bytes) {
        const std::string_view piece = asText(bytes);
        // Until the document has named its sequence, that is looked for beside the tracks.
        Beside<void> referenceFound;
        if (!referenceText.text()) {
            try {
                referenceFound = startBeside([&] { referenceText.add(piece); });
            } catch (const std::system_error&) {
                referenceText.add(piece);
            }
        }
        if (firstBytes.size() < headSize) firstBytes.append(piece.substr(0, headSize - firstBytes.size()));
        if (piece.size() >= tailSize) {
            lastBytes.assign(piece.substr(piece.size() - tailSize));
        } else {
            lastBytes.append(piece);
            if (lastBytes.size() > tailSize) lastBytes.erase(0, lastBytes.size() - tailSize);
        }
        nesting.add(piece);
        const std::vector<std::string_view> bodies = trackBodies.add(piece);
        reader.readLater(bodies, trackBodies.heldText());
        if (referenceFound.valid()) referenceFound.get();
    });
    const auto unclosed = unclosedElement(firstBytes, lastBytes);
    // A track that does not close hides the rest, and an element that does not nest may hide a clip, which the whole
    // document tells.
    if (!unclosed || trackBodies.isOpen() || nesting.fault()) return std::nullopt;
    if (*unclosed) streamed.unclosed = std::string(**unclosed);
    const std::optional<std::string_view> reference = referenceText.text();
    const std::vector<SequenceDocument> sequenceDocuments = sequenceDocumentsWith(entries, streamed, reference);
    const SequencesById sequences = indexSequences(poolDocuments, sequenceDocuments);

    DrpProject project;
    project.mediaPool = pooled.mediaPool;
    MainSequence main = findMainSequence(sequences, sequenceDocuments, project);
    if (!main.texts.document.empty() || main.texts.size != streamed.size) return std::nullopt;
    main.tracks = std::move(reader).finish();
    if (reference && isShown(main.tracks, pooled.mediaPool, *reference)) return std::nullopt;

    // From here on, all is as for an archive held whole.
    project = DrpProject();
    warnOfCutDocuments(entries, &streamed, project);
    for (std::string& warning : pooled.warnings) project.warn(std::move(warning));
    project.mediaPool = std::move(pooled.mediaPool);
    parseProjectVersion(documentAt(entries, "project.xml"), project.session);
    findMainSequence(sequences, sequenceDocuments, project);
    if (main.texts.settings.empty()) main.texts.settings = firstSequenceSettings(entries, poolDocuments);
    readTimelineSettings(main.texts.settings, project);
    return finishParse(std::move(project), entries, poolDocuments, sequences, pool, std::move(main), filepath);
}

}  // namespace

DrpProject parse(const std::string& filepath) {
    const ProjectArchive archive(filepath);
    std::optional<DrpProject> project;
    if (const auto streamed = streamedDocument(archive)) project = parseStreamed(archive, *streamed, filepath);
    if (!project) project = parse(archive.unpackAll(), filepath);
    const bool hasTimelineDocument = std::ranges::any_of(
        archive.documents(), [](const auto& document) { return document.path.starts_with("SeqContainer/"); });
    if (!hasTimelineDocument && project->tracks.empty()) {
        throw DrpError("The Resolve project holds no timeline: there is no timeline document in the archive");
    }
    for (const std::string& line : archive.renamedDocuments()) project->warn(line);
    return std::move(*project);
}

DrpProject parse(const ArchiveEntries& entries, const std::string& filepath) {
    if (!entries.contains("project.xml"))
        throw DrpError("The Resolve archive holds no project: there is no project.xml in it");
    const std::string_view projectDocument = documentAt(entries, "project.xml");
    const Documents poolDocuments = documentsIn(entries, "MediaPool/");
    const std::vector<SequenceDocument> sequenceDocuments = withReferences(documentsIn(entries, "SeqContainer/"));

    DrpProject project;
    warnOfCutDocuments(entries, nullptr, project);
    parseProjectVersion(projectDocument, project.session);
    for (const std::string_view document : poolDocuments) parseMediaPoolItems(document, project);
    const MediaPoolIndex pool(project.mediaPool);

    const SequencesById sequences = indexSequences(poolDocuments, sequenceDocuments);
    MainSequence main = findMainSequence(sequences, sequenceDocuments, project);
    if (main.texts.settings.empty()) main.texts.settings = firstSequenceSettings(entries, poolDocuments);
    readTimelineSettings(main.texts.settings, project);
    main.tracks = parseTimelineTracks(main.texts.document, pool, main.tracksEndOpen);
    return finishParse(std::move(project), entries, poolDocuments, sequences, pool, std::move(main), filepath);
}

}  // namespace quorvel::drp::DrpParser
