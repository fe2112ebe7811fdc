#include "drp/drp_parser.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "drp/project/audio_sources.hpp"
#include "drp/project/fairlight.hpp"
#include "drp/project/nested_clips.hpp"
#include "drp/project/project_blobs.hpp"
#include "drp/project/sequence.hpp"
#include "drp/project/xml_scan.hpp"
#include "platform/files.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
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

/// A document of a sequence's tracks, with the identifier of the sequence that it belongs to.
struct SequenceDocument {
    std::string_view text;
    std::optional<std::string_view> reference;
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
    for (const auto& [document, reference] : sequenceDocuments) {
        if (reference) sequences[std::string(*reference)].document = document;
    }
    return sequences;
}

/// The largest of the timelines, or without one the largest sequence of any kind.
SequenceTexts findMainSequence(const SequencesById& sequences, const std::vector<SequenceDocument>& sequenceDocuments,
                               DrpProject& project) {
    SequenceTexts main;
    for (const DrpMpCompoundItem& timeline : project.mediaPool.timelineItems) {
        const SequenceTexts texts = valueOr(sequences, timeline.sequenceId);
        if (texts.document.size() <= main.document.size()) continue;
        main = texts;
        project.timelineName = timeline.name;
    }
    if (main.document.empty() && !sequenceDocuments.empty()) {
        const SequenceDocument& largest = std::ranges::max(
            sequenceDocuments, {}, [](const SequenceDocument& document) { return document.text.size(); });
        main.document = largest.text;
        main.settings = valueOr(sequences, std::string(largest.reference.value_or(""))).settings;
    }
    return main;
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

/// The rest of an XML document that is cut short can still be read, and what is lost is named.
void warnOfCutDocuments(const ArchiveEntries& entries, DrpProject& project) {
    for (const auto& [path, content] : entries) {
        const auto unclosed = path.ends_with(".xml") ? unclosedElement(asText(content)) : std::nullopt;
        if (!unclosed) continue;
        project.warn(unclosed->empty()
                         ? fmt::format("{} in the archive is not well-formed: it holds no element, so {} in it are "
                                       "not read",
                                       path, whatIsReadFrom(path))
                         : fmt::format("{} in the archive is cut short or not well-formed: its text ends at byte {} "
                                       "inside <{}>, and {} after that are not read",
                                       path, content.size(), *unclosed, whatIsReadFrom(path)));
    }
}

/// From here on, clips and automation find their tracks by name.
void makeTrackNamesUnique(std::vector<DrpTrack>& tracks) {
    UniqueNames names(" ", 2);
    for (DrpTrack& track : tracks) track.name = names.claim(track.name);
}

}  // namespace

DrpProject parse(const std::string& filepath) { return parse(readZipFile(filepath), filepath); }

DrpProject parse(const ArchiveEntries& entries, const std::string& filepath) {
    if (!entries.contains("project.xml"))
        throw DrpError("The Resolve archive holds no project: there is no project.xml in it");
    const std::string_view projectDocument = documentAt(entries, "project.xml");
    const Documents poolDocuments = documentsIn(entries, "MediaPool/");
    const std::vector<SequenceDocument> sequenceDocuments = withReferences(documentsIn(entries, "SeqContainer/"));

    DrpProject project;
    warnOfCutDocuments(entries, project);
    parseProjectVersion(projectDocument, project.session);
    for (const std::string_view document : poolDocuments) parseMediaPoolItems(document, project);
    const MediaPoolIndex pool(project.mediaPool);

    const SequencesById sequences = indexSequences(poolDocuments, sequenceDocuments);
    SequenceTexts main = findMainSequence(sequences, sequenceDocuments, project);
    if (main.settings.empty()) main.settings = firstSequenceSettings(entries, poolDocuments);
    readSequenceSettings(main.settings, project.session);

    project.tracks = parseTimelineTracks(main.document, pool);
    expandNestedClips(sequences, pool, project);
    makeTrackNamesUnique(project.tracks);
    resolveAudioSources(pool, project);
    buildCameraExtractions(pool, project);
    parseSequenceBlobs(projectDocument, project);
    parseItemBlobs(projectDocument, poolDocuments, project);
    parseFairlightState(main.settings, filepath, project);
    return project;
}

}  // namespace quorvel::drp::DrpParser
