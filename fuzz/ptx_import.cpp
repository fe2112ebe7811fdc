// A session image, without its scrambling, through the whole import and on through the REAPER writer, as a conversion
// takes it.

#include "platform/files.hpp"
#include "ptx/read/import.hpp"
#include "rpp/write/composer.hpp"
#include "support/log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvel;
    static const TemporaryDirectory folder;
    const LogCapture quiet;
    ZelFlatSession session;
    try {
        session = ptx::read::importPTXSession(ptx::read::PTXParser(Bytes(data, data + size)));
    } catch (const ptx::read::PTXImportError&) {
        return 0;
    }
    rpp::write::RppComposer composer(session, {});
    composer.outputDir = folder.path();
    try {
        composer.convert();
    } catch (const Error&) {
        // A session without a usable sample rate.
    }
    return 0;
}
