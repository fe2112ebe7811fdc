// A .zel file through both writers, as importing it does, and back to its own form.

#include "model/bridge.hpp"
#include "model/session_forms.hpp"
#include "model/zel/zel_serialization.hpp"
#include "platform/files.hpp"
#include "ptx/write/session_builder.hpp"
#include "rpp/write/composer.hpp"
#include "support/log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvel;
    static const TemporaryDirectory folder;
    const LogCapture quiet;

    ZelSerialization::Document document;
    try {
        document = ZelSerialization::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Error&) {
        return 0;
    }
    // The import refuses these before it writes anything.
    if (document.session.sampleRate < 1) return 0;

    try {
        ZelSerialization::encode(document.session, document.audioDir);
    } catch (const ZelSerialization::ZelError&) {
    }

    const ZelFlatSession flat = inFlatForm(document.session);
    rpp::write::RppComposer composer(flat, {});
    composer.audioDir = document.audioDir;
    composer.outputDir = folder.path();
    composer.convert();

    PTXSessionSpec spec = makePTXSessionSpec(inPooledForm(std::move(document.session), document.audioDir));
    try {
        ptx::write::PTXSessionBuilder::build(std::move(spec), folder.path(), folder / "fuzz.ptx");
    } catch (const Error&) {
        // A value that the format cannot hold.
    }
    return 0;
}
