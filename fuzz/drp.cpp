// A Resolve archive through its unpacking, the reading of its project, the making of a session and the REAPER writer.

#include "drp/drp_parser.hpp"
#include "drp/drp_to_timeline.hpp"
#include "platform/files.hpp"
#include "rpp/write/composer.hpp"
#include "support/log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvel;
    static const TemporaryDirectory folder;
    const LogCapture quiet;
    try {
        const drp::ArchiveEntries entries = drp::readZipEntries(ByteView(data, size));
        const ZelFlatSession session =
            drp::DrpToTimeline::bridge(drp::DrpParser::parse(entries, "fuzz.drp"), folder.path(), false);
        rpp::write::RppComposer composer(session, {});
        composer.outputDir = folder.path();
        composer.convert();
    } catch (const Error&) {
    }
    return 0;
}
