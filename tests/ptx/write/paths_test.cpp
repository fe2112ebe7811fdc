/*
 * Checks how buses, sub-paths, hardware outputs and input paths end up in a session's I/O
 * settings. Most tests pass a small change to `specWith`, build the result and look at the image,
 * at what reads back, at the log or at the error thrown. The last two work below that level: one
 * compares a single definition block byte by byte, the other edits an empty session directly.
 */
#include "model/channel_format.hpp"
#include "ptx/write/built_session.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/io/hardware_buses.hpp"
#include "ptx/write/io/path_blocks.hpp"
#include "ptx/write/io/path_lookup.hpp"
#include "ptx/write/templates/empty_session.hpp"
#include "support/collections.hpp"
#include "support/text.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using Change = std::function<void(PTXSessionSpec&)>;

// Starts from a session with one track, A, so a change may rely on `tracks[0]`.
PTXSessionSpec specWith(const Change& change) {
    PTXSessionSpec spec = test::sessionOf({test::trackSpec("A")});
    change(spec);
    return spec;
}

PTXBusSpec bus(std::string name, std::string format, std::vector<PTXSubPathSpec> subPaths = {}) {
    return {std::move(name), std::move(format), noBusColor, std::move(subPaths)};
}

// Channels and heights are indexes into the parent's channels, counted from 0, not channel numbers
// of the session.
PTXSubPathSpec subPath(std::string name, std::string format, std::vector<int64_t> channels,
                       std::vector<int64_t> heights = {}) {
    return {std::move(name), std::move(format), std::move(channels), std::move(heights)};
}

// Joins with spaces, so path names in the cases must not contain any.
std::string names(const std::vector<PathBlock>& blocks) {
    return joined(mapped(blocks, std::mem_fn(&PathBlock::name)), " ");
}

TEST(Paths, BothListsFollowTheSpec) {
    // Hardware channels count from 1: this bus makes 8 the highest channel when nothing lies above
    // it.
    const auto addHardware = [](PTXSessionSpec& spec) { spec.hardwareBuses = {{"Out", "stereo", {7, 8}, "Out 7-8"}}; };
    const struct {
        Change change;
        std::string_view definitions;
        std::string_view entries;
        int highestChannel;
    } cases[] = {
        {[](auto& spec) { spec.crFormat = "mono"; }, "CR CR.L CR.R", "CR CR CR.L CR.R", 2},
        {[](auto& spec) { spec.removeCRSubPaths = true; }, "CR", "CR CR", 2},
        {[](auto& spec) {
             // Buses take channels after the control room's two: 2 + 2 + 6 = 10. A sub-path, as in
             // the next case, adds none, since it reuses its parent's: 2 + 6 = 8.
             spec.buses = {bus("Z", "stereo"), bus("FX", "5.1")};
         },
         "CR CR.L CR.R Z FX", "CR CR CR.L CR.R", 10},
        {[](auto& spec) { spec.buses = {bus("FX", "5.1", {subPath("C", "mono", {1})})}; }, "CR CR.L CR.R FX C",
         "CR CR CR.L CR.R FX C", 8},
        {[](auto& spec) {
             spec.crFormat = "7.1.4";
             // Only the sub-path that a track plays to is expected among the entries; both are
             // expected among the definitions.
             spec.crSubPaths = {subPath("Idle", "mono", {1}), subPath("Used", "7.0.2", {0, 1, 2, 3, 4, 5, 6}, {8, 9})};
             spec.tracks[0].commonExtras.edit().output = "Used";
             // 12 channels for the control room, 8 for FX and 1 for B make 21.
             spec.buses = {bus("FX", "5.1.2"), bus("B", "mono")};
         },
         "CR Idle Used FX B", "HP CR FX B Used", 21},
        {[&](auto& spec) {
             addHardware(spec);
             // The bus goes above the highest hardware channel, 8, and so gets 9, although 3 to 6
             // are free.
             spec.buses = {bus("FX", "mono")};
         },
         "CR CR.L CR.R Out FX", "CR CR Out CR.L CR.R", 9},
        {[&](auto& spec) {
             addHardware(spec);
             // The definition goes away, but the list of entries still starts with a `CR`.
             spec.removeControlRoom = true;
         },
         "Out", "CR Out", 8},
    };
    for (const auto& [change, definitions, entries, highestChannel] : cases) {
        const Bytes image = test::buildChecked(specWith(change)).image;
        const IOSetup setup = IOSetup::of(image);
        EXPECT_EQ(names(setup.definitions), definitions);
        EXPECT_EQ(names(setup.entries), entries) << definitions;
        EXPECT_EQ(highestPathChannel(image), highestChannel) << definitions;
        const auto settings = requireBlock(image, ContentType::ioSettings).payload;
        // The identifier goes with the definition: it must be absent in the last case, even though
        // an entry named `CR` remains there.
        EXPECT_EQ(findBytes(settings, controlRoomIdentifier).has_value(), definitions.starts_with("CR"));
    }
}

TEST(Paths, EveryFormatReadsBack) {
    for (const auto& [format, channels] : channelFormats()) {
        const auto built = test::buildChecked(specWith([name = std::string(format)](PTXSessionSpec& spec) {
            spec.crFormat = name;
            spec.buses = {bus("Stem", name)};
            spec.emitBusSubPaths = true;
        }));
        std::map<std::string, std::string> formats;
        for (const ZelBus& each : built.readBack().buses) formats[each.name] = each.format;
        // A bus that did not read back gives an empty string here, so it shows as a mismatch.
        EXPECT_EQ(formats["Stem"], format);
        // A control room of one channel is widened to stereo, while a bus keeps its single
        // channel.
        EXPECT_EQ(formats["CR"], channels == 1 ? "stereo" : format);
    }
}

TEST(Paths, RefusesWhatASessionCannotHold) {
    const std::pair<Change, std::string_view> cases[] = {
        {[](auto& spec) { spec.crFormat = "6.1"; }, "Unknown CR format: 6.1"},
        {[](auto& spec) {
             // 7.1.4 has 12 slots, so 11 is the last valid index and 12 is the first one refused.
             spec.crFormat = "7.1.4", spec.crSubPaths = {subPath("S", "stereo", {0, 12})};
         },
         "CR sub-path 'S' references chan index out of CR's pool (12 slots)"},
        {[](auto& spec) { spec.crFormat = "5.1", spec.crSubPaths = {subPath("S", "mono", {0}, {-1})}; },
         "CR sub-path 'S' references height-chan index out of CR's pool"},
        {[](auto& spec) { spec.buses = {bus("B", "LCR")}; }, "Unknown bus format: LCR"},
        {[](auto& spec) { spec.buses = {bus("B", "5.1", {subPath("S", "mono", {6})})}; },
         "Sub-path 'S' references chan index out of parent's pool (6 slots)"},
        {[](auto& spec) { spec.buses.assign(4096, bus("B", "9.1.6")); }, "bus channel"},
        {[](auto& spec) {
             spec.hardwareBuses = {{"Out", "7.1.2", {1}, ""}};
         },
         "too few channels"},
        {[](auto& spec) {
             spec.hardwareBuses = {{"Out", "mono", {65536}, ""}};
         },
         "hardware channel"},
    };
    for (const auto& [change, message] : cases) {
        // Made outside the lambda, so that only an error from the build can satisfy the
        // expectation.
        const PTXSessionSpec spec = specWith(change);
        EXPECT_THAT([&] { test::buildChecked(spec); }, ThrowsMessage<Error>(HasSubstr(message)));
    }
}

TEST(Paths, NamesThatTwoPathsShareAreReportedOnce) {
    const auto built = test::buildChecked(specWith([](auto& spec) {
        // Three paths share FX, which still gives one warning. The bus named CR clashes with the
        // control room, and Verb with nothing, so two warnings are expected.
        spec.buses = {bus("FX", "stereo"), bus("FX", "5.1"), bus("FX", "mono"), bus("CR", "mono"), bus("Verb", "mono")};
    }));
    const std::string_view warning = "WARNING: more than one path is named ";
    EXPECT_EQ(std::ranges::count_if(splitLines(built.log), [&](auto line) { return line.starts_with(warning); }), 2);
    EXPECT_THAT(built.log, AllOf(HasSubstr(std::string(warning) + "'FX'"), HasSubstr(std::string(warning) + "'CR'")));
}

TEST(Paths, DefinitionOfAStereoBus) {
    const Bytes expected = *bytesFromHex(
        "5A0E00 62000000 0226 0201 05000000 4275732031 02000000 0C000D00 FFFF0100 00000000 2A000000 0102030405060708"
        "00000000000000000000000000000000 5A0100060000000126 00000000 FF00 01 00000000 00000100 FFFFFFFF 00000000"
        "01 00000000 0000 FEFF");
    // Compares the whole block, so any change to its layout or to a fixed byte fails here.
    EXPECT_EQ(makePathDefinitionBlock({"Bus 1", {1, 2, 3, 4, 5, 6, 7, 8}, *allocateChannels("stereo", 12)}), expected);
}

TEST(Paths, InputPathsAreInsertedAndNumberedInOrder) {
    Bytes image = emptySession();
    IOConfigSpec config;
    // The second name is the path to follow. Last has none and goes to the end, Next goes right
    // after CR, and Lost names a path that does not exist and goes to the end as well.
    config.inputPaths = {{"Last"}, {"Next", "CR"}, {"Lost", "none"}};
    writeHardwareIO(image, config);
    // The numbers follow the final order, not the order of insertion: Next is given second but
    // gets 1, which moves Last to 2.
    const Bytes list =
        concat(u32(4), u32(0), text("CR"), u32(1), text("Next"), u32(2), text("Last"), u32(3), text("Lost"));
    EXPECT_TRUE(findBytes(requireBlock(image, ContentType::ioSettings).payload, list));
    EXPECT_THAT(test::ownCheckerFaults(image), ::testing::IsEmpty());
}

}  // namespace
}  // namespace quorvel::ptx::write
