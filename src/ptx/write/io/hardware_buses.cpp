/*
 * Turns hardware buses into paths of a session and writes them to an image. hardwareIOConfig
 * builds the blocks without touching an image, so channels that cannot be stored are reported
 * before anything changes. It leaves the device outputs and input paths of the config empty, and
 * writeHardwareIO adds whatever the config holds by then. The definition and the entry of a bus
 * share a random identifier, so both must be made from the same path.
 */
#include "ptx/write/io/hardware_buses.hpp"

#include "platform/random.hpp"
#include "ptx/format/codes.hpp"
#include "ptx/write/image/feature_writer_error.hpp"
#include "ptx/write/io/path_blocks.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

struct HardwareFormatCodes {
    uint8_t ioKind;
    uint8_t format;
    uint8_t height;
    int64_t extraChannels;
};

/// Only 7.1.2 keeps its height channels apart. A format that Pro Tools lacks counts as stereo.
HardwareFormatCodes hardwareFormatCodes(std::string_view format) {
    const uint8_t code = formatCode(format).value_or(*formatCode("stereo"));
    if (format != "7.1.2") return {code, code, code, 0};
    const HeightFormat& height = *findHeightFormat(format);
    return {ioKind(format), code, height.pFlag, height.pCount};
}

PathDefinition hardwarePath(const ZelHardwareBus& bus, const HardwareFormatCodes& codes) {
    // Without this check the split below could start before the first channel. Formats with no
    // extra channels pass with any number of channels.
    if (std::ssize(bus.channels) < codes.extraChannels) {
        throw PTXFeatureWriterError::invalidInput("Hardware bus '{}' has too few channels for {}", bus.name,
                                                  bus.format);
    }
    const Channels all = mapped(bus.channels, [](int64_t each) { return narrow<uint16_t>(each, "hardware channel"); });
    // The heights are the last channels: with 10 channels and 2 extra, the first 8 form the base
    // and the last 2 the heights. With 0 extra, all stay in the base.
    const auto heights = all.end() - codes.extraChannels;
    return {bus.name,
            randomBytes<sizeof(Identifier)>(),
            {{codes.format, {all.begin(), heights}}, {codes.height, {heights, all.end()}}, {codes.height, {}}},
            {},
            DeviceOutput{bus.outputName, randomBytes<sizeof(Identifier)>(), codes.height, codes.format, codes.height}};
}

IOEntry hardwareEntry(const PathDefinition& path, const HardwareFormatCodes& codes) {
    // The last field lists all channels again, heights included, under the height code.
    return {.name = path.name,
            .identifier = path.identifier,
            .ioKind = codes.ioKind,
            .base = path.channels.base,
            .extra = path.channels.first,
            .heightCode = codes.height,
            .whole = {codes.height, path.channels.pool()}};
}

}  // namespace

IOConfigSpec hardwareIOConfig(std::span<const ZelHardwareBus> buses) {
    IOConfigSpec config;
    for (const ZelHardwareBus& bus : buses) {
        const HardwareFormatCodes codes = hardwareFormatCodes(bus.format);
        const PathDefinition path = hardwarePath(bus, codes);
        config.kind2Entries.push_back({makeIOEntryBlock(hardwareEntry(path, codes))});
        config.pathDefinitions.push_back({makePathDefinitionBlock(path)});
    }
    return config;
}

void writeHardwareIO(Bytes& image, const IOConfigSpec& config) {
    IOSetup setup = IOSetup::of(image);
    setup.insertEntries(IOEntryKind::output, std::array{std::string_view(config.kind1Anchor)}, config.kind1Entries);
    setup.insertEntries(IOEntryKind::bus, std::array{std::string_view(config.kind2Anchor)}, config.kind2Entries);
    appendAll(setup.definitions, config.pathDefinitions);
    setup.storeIn(image);
    // Input paths are written to the image itself and not to the setup, so they follow once the
    // setup is stored.
    writeInputPaths(image, config.inputPaths);
}

}  // namespace quorvel::ptx::write
