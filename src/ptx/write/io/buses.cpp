/*
 * Turns the buses of a spec into path definitions and I/O entries and adds them to the image.
 * Channels are handed out from the number above the highest in use, and sub-paths pick theirs from
 * the pool of their bus. The new names are compared with the image while it still lacks the new
 * paths. The I/O setup is read, extended and stored after that, so an unknown format or a bad
 * channel position leaves the image as it was.
 */
#include "ptx/write/io/buses.hpp"

#include <unordered_set>

#include "platform/random.hpp"
#include "ptx/format/codes.hpp"
#include "ptx/write/image/feature_writer_error.hpp"
#include "ptx/write/io/control_room.hpp"
#include "ptx/write/io/io_setup.hpp"
#include "ptx/write/io/path_blocks.hpp"
#include "ptx/write/io/path_lookup.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// The blocks of new paths, in order.
struct NewPaths {
    std::vector<PathBlock> definitions;
    std::vector<PathBlock> entries;

    void add(const PathDefinition& path, std::string_view format) {
        definitions.push_back({makePathDefinitionBlock(path)});
        entries.push_back({makeIOEntryBlock(busEntry(path, format))});
    }
};

/// All sub-paths of a bus share one anchor: the first channel of the first that has any.
void addSubPaths(NewPaths& paths, const PathDefinition& bus, std::span<const PTXSubPathSpec> subPaths) {
    const Channels pool = bus.channels.pool();
    ParentPath parent{bus.identifier, {}};
    for (const PTXSubPathSpec& subPath : subPaths) {
        const auto code = formatCode(subPath.format);
        if (!code) throw PTXFeatureWriterError::invalidInput("Unknown sub-path format: {}", subPath.format);
        const auto channels = mapPoolIndices(subPath.channels, pool);
        if (!channels) {
            throw PTXFeatureWriterError::invalidInput(
                "Sub-path '{}' references chan index out of parent's pool ({} slots)", subPath.name, pool.size());
        }
        // Once set, the anchor stays: if the first sub-path has channels 6 and 7 and the next has
        // 5, both get 6.
        if (!parent.anchor && !channels->empty()) parent.anchor = channels->front();
        paths.add({subPath.name, randomBytes<sizeof(Identifier)>(), plainChannels(*code, *channels), parent},
                  subPath.format);
    }
}

NewPaths busPaths(const PTXSessionSpec& spec, int64_t nextChannel) {
    NewPaths paths;
    for (const PTXBusSpec& bus : spec.buses) {
        const auto channels = allocateChannels(bus.format, nextChannel);
        if (!channels) throw PTXFeatureWriterError::invalidInput("Unknown bus format: {}", bus.format);
        // The step counts all three groups, so the next bus starts behind the further groups too.
        // From 3 on, a stereo bus takes 3 and 4, and the next starts at 5. Sub-paths reuse these
        // channels and take no new numbers.
        nextChannel += std::ssize(channels->pool());
        const PathDefinition path{bus.name, randomBytes<sizeof(Identifier)>(), *channels};
        paths.add(path, bus.format);
        // The chosen list is a temporary that lives until the call returns, so the span that
        // addSubPaths takes stays valid.
        addSubPaths(paths, path,
                    bus.subPaths.empty() && spec.emitBusSubPaths ? makeAutoBusSubPaths(bus.format) : bus.subPaths);
    }
    return paths;
}

/// Tracks find their paths by name, so a path named like one before it receives nothing.
void warnOfSharedNames(ByteView image, const NewPaths& paths) {
    const BusInfos existing = busInfos(image);
    std::unordered_set<std::string_view> names;
    std::unordered_set<std::string_view> reported;
    for (const PathBlock& path : paths.definitions) {
        const std::string_view name = path.name();
        // The second set limits this to one warning for a name: of three new paths named alike,
        // the second is reported and the third is not.
        if ((existing.contains(name) || !names.insert(name).second) && reported.insert(name).second) {
            logWarning("more than one path is named '{}' — whatever is routed to it plays through the first", name);
        }
    }
}

// False as well when the image has no control room path, so createBuses then treats the session as
// stereo.
bool isControlRoomNonStereo(ByteView image) {
    const BusInfos infos = busInfos(image);
    const BusInfo* controlRoom = findValue(infos, controlRoomName);
    return controlRoom && controlRoom->formatCode != formatCode("stereo");
}

}  // namespace

void createBuses(Bytes& image, const PTXSessionSpec& spec) {
    if (spec.buses.empty()) return;
    NewPaths paths = busPaths(spec, highestPathChannel(image) + 1);
    warnOfSharedNames(image, paths);
    // Each bus adds one definition, so any beyond the number of buses belong to sub-paths. This is
    // worked out before the definitions are moved away.
    const bool hasSubPaths = paths.definitions.size() > spec.buses.size();
    const bool isSurround = isControlRoomNonStereo(image);

    IOSetup setup = IOSetup::of(image);
    appendAll(setup.definitions, std::move(paths.definitions));
    if (!isSurround) setup.definitionsTail = {0, 0, 0, 0, 0, 0xFE, 0xFF};
    // In a stereo session without sub-paths the definitions are all that Pro Tools needs.
    if (isSurround || hasSubPaths) setup.insertEntries(IOEntryKind::bus, controlRoomPathNames, paths.entries);
    setup.storeIn(image);
}

}  // namespace quorvel::ptx::write
