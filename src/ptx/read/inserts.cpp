/*
 * Turns a session's plug-in blocks into inserts in two passes. The first makes a template for each
 * entry of the plug-in table, with names and codes only; the second walks the slots of a strip,
 * copies the template that an instance points to by index, and adds state, bypass flag and
 * automation. The table must be read first and passed on in its order, since that index is the
 * link between the two. A slot that leads to no plug-in is left out, but still uses up its number.
 */
#include "ptx/read/inserts.hpp"

#include "ptx/read/lanes.hpp"
#include "support/collections.hpp"
#include "support/utf8.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

/// `ContentType::pluginEntry`.
namespace pluginEntry {
constexpr size_t name = 1;  // What follows counts from behind the name.
constexpr size_t makerCode = 0;
constexpr size_t productCode = 4;
constexpr size_t typeCode = 8;
constexpr size_t identifier = 19;
}  // namespace pluginEntry

/// `ContentType::automatedParameter`, from behind the name that follows its lane.
namespace parameterEntry {
constexpr Field<uint32_t> index{0};
constexpr Field<uint8_t> isStepped{4};
constexpr size_t id = 12;
}  // namespace parameterEntry

/// Four characters, stored in reverse; some plug-ins have zeros instead.
std::string readCode(const Block& entry, size_t at) {
    // Zeros give an empty code rather than four NUL characters.
    if (readOrZero(entry, Field<uint32_t>{at}) == 0) return {};
    // Stored bytes 31 43 42 41 come out as "ABC1".
    const ByteView bytes = clampedSlice(entry.payload, at, sizeof(uint32_t));
    return repairedUTF8(std::string(bytes.rbegin(), bytes.rend()));
}

ZelInsert readPluginEntry(const Block& entry) {
    const auto name = readName(entry, pluginEntry::name);
    // A nameless entry still yields an insert, an empty one, so that later entries keep the
    // positions by which instances find them.
    if (!name) return {};
    // With a name that ends at 12, the codes start at 12, 16 and 20 and the identifier at 31.
    return {.name = name->text,
            .identifier = readName(entry, name->end + pluginEntry::identifier).value_or(Name{}).text,
            .makerCode = readCode(entry, name->end + pluginEntry::makerCode),
            .productCode = readCode(entry, name->end + pluginEntry::productCode),
            .typeCode = readCode(entry, name->end + pluginEntry::typeCode)};
}

std::vector<ZelInsertParam> readParameters(const Block& automation, const SessionClock& clock) {
    std::vector<ZelInsertParam> parameters;
    for (const Block& entry : automation.items(ContentType::automatedParameter)) {
        const auto lane = entry.child(ContentType::parameterLane);
        const auto name = lane ? readName(entry, entry.endOf(*lane)) : std::nullopt;
        if (!name) continue;
        parameters.push_back({.index = readOrZero(entry, parameterEntry::index.from(name->end)),
                              .id = readName(entry, name->end + parameterEntry::id).value_or(Name{}).text,
                              .name = name->text,
                              .isContinuous = readOrZero(entry, parameterEntry::isStepped.from(name->end)) == 0,
                              .points = decodeLane(lane, clock)});
    }
    return parameters;
}

std::optional<ZelInsert> readInsert(const Block& block, const std::vector<ZelInsert>& plugins,
                                    const SessionClock& clock) {
    const auto instance = block.child(ContentType::pluginInstance);
    const auto head = instance ? instance->childAt(0) : std::nullopt;
    if (!head) return std::nullopt;
    const Field<uint16_t> pluginIndex{instance->endOf(*head)};
    // An index that does not read becomes 65535, beyond the end of a table with fewer entries than
    // that, so the slot is dropped instead of taking plug-in 0.
    const ZelInsert* plugin = elementAt(plugins, instance->read(pluginIndex).value_or(UINT16_MAX));
    if (!plugin) return std::nullopt;

    ZelInsert insert = *plugin;
    const auto data = instance->child(ContentType::pluginData, pluginIndex.end());
    if (const auto state = data ? data->child(ContentType::pluginState) : std::nullopt) {
        insert.state = toBytes(state->payload);
    }
    insert.bypassed = readFlag(block, block.endOf(*instance));
    if (const auto automation = block.child(ContentType::pluginAutomation)) {
        insert.params = readParameters(*automation, clock);
    }
    return insert;
}

}  // namespace

std::vector<ZelInsert> readPluginTable(const PTXParser& parser) {
    return mapped(parser.items(ContentType::pluginTable, ContentType::pluginEntry), readPluginEntry);
}

std::vector<ZelInsert> readInserts(const Block& body, const std::vector<ZelInsert>& plugins, const SessionClock& clock,
                                   Allowance& allowance) {
    std::vector<ZelInsert> inserts;
    const auto slots = body.child(ContentType::insertSlots);
    if (!slots) return inserts;
    int64_t slot = -1;
    for (const Block& child : slots->children(sizeof(uint16_t))) {
        // Counts before anything can be skipped: if the second of three children holds no insert,
        // the others get slots 0 and 2.
        ++slot;
        // The instances of a multi-mono plug-in are alike but for their channel.
        const auto block = child.type == ContentType::insertWrapper ? child.child(ContentType::insert) : child;
        auto insert = block && block->type == ContentType::insert ? readInsert(*block, plugins, clock) : std::nullopt;
        if (!insert) continue;
        // Names are copied from the table for each slot that uses them, so their size is charged
        // per insert, before it is kept.
        allowance.spend(insert->name.size() + insert->identifier.size());
        insert->slot = slot;
        inserts.push_back(std::move(*insert));
    }
    return inserts;
}

}  // namespace quorvel::ptx::read
