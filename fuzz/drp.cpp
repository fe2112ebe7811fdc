// A Resolve archive through its unpacking, the reading of its project and the making of a session.

#include "drp/drp_parser.hpp"
#include "drp/drp_to_timeline.hpp"
#include "platform/files.hpp"
#include "support/log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvel;
    static const TemporaryDirectory folder;
    const LogCapture quiet;
    try {
        const drp::ArchiveEntries entries = drp::readZipEntries(ByteView(data, size));
        drp::DrpToTimeline::bridge(drp::DrpParser::parse(entries, "fuzz.drp"), folder.path(), false);
    } catch (const Error&) {
    }
    return 0;
}
