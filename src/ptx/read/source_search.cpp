/*
 * Finds the names of a session's audio files when the pool itself does not give them. Names are
 * recognised in raw bytes by their extension and the length stored in front of them, and files in
 * a folder by the identity that the session stores for them. `guessPoolFileNames` combines both:
 * identity matches fix some places in the pool, and the scanned names fill the gaps between them
 * in file order.
 */
#include "ptx/read/source_search.hpp"

#include <algorithm>

#include "platform/files.hpp"
#include "ptx/read/file_metadata.hpp"
#include "ptx/read/pool.hpp"
#include "support/collections.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "support/unique_names.hpp"
#include "support/utf8.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

constexpr std::string_view storedExtensions[] = {".wav", ".WAV", ".aif", ".AIF", ".AIFF", ".aiff"};
constexpr std::string_view identifiableExtensions[] = {"wav", "aif", "aiff"};
// One character and a four-character extension, as in "a.wav".
constexpr size_t shortestName = 5;
constexpr size_t longestName = 249;

struct FoundName {
    std::string name;
    size_t offset;
};

bool isPlausibleName(std::string_view name) {
    const auto isAllowed = [](char32_t c) { return c < 0x80 || isVisibleCharacter(c); };
    return isValidUTF8(name) && splitLines(name).size() == 1 && std::ranges::all_of(codePoints(name), isAllowed);
}

/// The nearest text that ends at `end` and has its length in front of it.
std::optional<FoundName> nameEndingAt(ByteView data, size_t end) {
    // The four bytes of the length must fit in front of the name, or the unsigned offset would
    // wrap around. For "Bass.wav" ending at 100, the loop reaches length 8 and finds the number 8
    // stored at offset 88.
    for (size_t length = shortestName; length <= longestName && length + sizeof(uint32_t) <= end; ++length) {
        const size_t offset = end - length - sizeof(uint32_t);
        if (readLE<uint32_t>(data, offset) == length)
            return FoundName{std::string(readText(data, offset)->text), offset};
    }
    return std::nullopt;
}

/// Each name once, grouped by extension.
std::vector<FoundName> searchNames(ByteView data) {
    std::vector<FoundName> names;
    UniqueNames seen;
    for (const std::string_view extension : storedExtensions) {
        for (size_t end = 0; const auto hit = findBytes(data, asBytes(extension), end);) {
            // Searching on from behind the hit is what lets the loop end. ".aif" also hits inside
            // "Kick.aiff", but there the stored length is 9 and the text up to the hit has 8
            // bytes, so that hit does not give a cut-off name.
            end = *hit + extension.size();
            auto found = nameEndingAt(data, end);
            if (found && isPlausibleName(found->name) && seen.reserve(found->name)) names.push_back(std::move(*found));
        }
    }
    return names;
}

std::vector<std::string> withoutOffsets(const std::vector<FoundName>& names) {
    return mapped(names, [](const FoundName& found) { return found.name; });
}

/// The names in a path list of the older layout, where each is known by its extension and follows a zero byte.
std::vector<std::string> listSourceFileNamesLayout2(const Block& pathList) {
    std::vector<std::string> names;
    UniqueNames seen;
    for (const std::string_view stretch : splitSkippingEmpty(asText(pathList.payload), '\0')) {
        const std::string folded = asciiLowercased(stretch);
        // `npos` is the largest value of its type, so the minimum is whichever extension was
        // found, or the earlier of the two.
        const size_t dot = std::min(folded.find(".wav"), folded.find(".aif"));
        if (dot == std::string::npos) continue;
        // The file type follows the name at once, and that of an AIFF file begins with "FF".
        const std::string_view ending = std::string_view(folded).substr(dot);
        // "x.aif" followed by the type "FFIA" folds to "x.aifffia" and keeps four characters of
        // extension; "x.aiff" followed by it folds to "x.aiffffia", with one more f, and keeps
        // five.
        const bool hasLongExtension = ending.starts_with(".aiff") && !ending.starts_with(".aifffia");
        std::string name(stretch.substr(0, dot + (hasLongExtension ? 5 : 4)));
        if (isValidUTF8(name) && seen.reserve(name)) names.push_back(std::move(name));
    }
    return names;
}

}  // namespace

std::vector<std::string> scanAudioFileNames(const PTXParser& parser) {
    auto names = searchNames(parser.data());
    // The search goes extension by extension, so sorting by offset restores the order in the file,
    // which `guessPoolFileNames` relies on.
    std::ranges::sort(names, {}, &FoundName::offset);
    return withoutOffsets(names);
}

std::vector<std::string> listReferencedFileNames(const PTXParser& parser) {
    auto names = readPoolFileNames(parser);
    const auto pathList = audioPathList(parser);
    // The fallback searches only the path list, not the whole session.
    return names.empty() && pathList ? withoutOffsets(searchNames(pathList->payload)) : names;
}

std::map<int64_t, std::string> matchAudioFiles(const PTXParser& parser, const std::string& folder) {
    const auto wanted = readAudioFileIDs(parser);
    // Without stored identities there is nothing to compare, so the folder is not even listed.
    if (wanted.empty()) return {};

    auto names = listDirectory(folder);
    std::erase_if(names, [](const auto& name) { return !isOneOf(lowercaseExtension(name), identifiableExtensions); });
    std::vector<std::optional<std::string>> identities(names.size());
    // Each call writes only its own slot, so `identities` lines up with `names` without a lock.
    parallelFor(names.size(), [&](size_t i) { identities[i] = readAudioFileID(joinPath(folder, names[i])); });

    std::unordered_map<std::string, std::string> nameByIdentity;
    std::unordered_map<std::string, std::string> identityByName;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!identities[i]) continue;
        // Where several files share an identity, the one listed first is kept.
        nameByIdentity.try_emplace(*identities[i], names[i]);
        identityByName.try_emplace(names[i], *identities[i]);
    }

    // The files of a split-mono recording share an identity, so one that still has its name comes first.
    const auto poolNames = readPoolFileNames(parser);
    std::map<int64_t, std::string> matches;
    for (const auto& [number, identity] : wanted) {
        // File numbers count from 1, places in the list from 0. The pool name wins if the file of
        // that name has the wanted identity; otherwise any file with that identity takes its
        // place.
        const std::string* name = elementAt(poolNames, number - 1);
        if (!name || valueOr(identityByName, *name) != identity) name = findValue(nameByIdentity, identity);
        if (name) matches[number] = *name;
    }
    return matches;
}

std::vector<std::string> guessPoolFileNames(const PTXParser& parser, const std::optional<std::string>& audioFolder) {
    if (const auto pathList = audioPathList(parser); pathList && parser.isOlderLayout()) {
        return listSourceFileNamesLayout2(*pathList);
    }
    const auto scanned = scanAudioFileNames(parser);
    const auto matches = audioFolder ? matchAudioFiles(parser, *audioFolder) : std::map<int64_t, std::string>{};
    std::unordered_map<std::string_view, int64_t> scanIndexes;
    // The keys are views into `scanned`, which must stay unchanged while the map is in use. The
    // names are unique, so the size of the map before each insertion is the index of the name.
    for (const std::string& name : scanned) scanIndexes.emplace(name, std::ssize(scanIndexes));

    // Between two matches, the scanned names lie as far from their place in the pool as the earlier match did.
    const size_t count = scanned.size() + parser.items(ContentType::audioPool, ContentType::audioFileIdentity).size();
    std::vector<std::string> names(count);
    int64_t shift = 0;
    for (int64_t index = 0; index < std::ssize(names); ++index) {
        const std::string* name = findValue(matches, index + 1);
        // If pool index 5 is matched to scanned name 3, the shift becomes 2, and index 6 without a
        // match takes scanned name 4. A match that the scan did not find leaves the shift as it
        // was.
        if (const int64_t* scanIndex = name ? findValue(scanIndexes, *name) : nullptr) shift = index - *scanIndex;
        if (!name) name = elementAt(scanned, index - shift);
        // A place with neither a match nor a scanned name stays an empty string, so the later
        // names keep their index.
        if (name) names[static_cast<size_t>(index)] = *name;
    }
    return names;
}

}  // namespace quorvel::ptx::read
