// The text of a REAPER project through its mapping onto a session, the bridge and the session builder.

#include "model/bridge.hpp"
#include "platform/files.hpp"
#include "ptx/write/session_builder.hpp"
#include "rpp/map/session.hpp"
#include "support/log.hpp"
#include "support/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvel;
    static const TemporaryDirectory folder;
    const LogCapture quiet;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const rpp::read::RPPProject project = rpp::read::parse(text);
    // The command refuses a file that is not UTF-8 before it maps anything.
    if (!isValidUTF8(text)) return 0;

    RPPPreflightReport report;
    PTXSessionSpec spec;
    try {
        spec = makePTXSessionSpec(rpp::map::makeSession(project, folder.path(), {}, report));
    } catch (const Error&) {
        // Refused as the command refuses it, before any media: a project at a rate or in a meter that no session holds.
        return 0;
    }
    try {
        ptx::write::PTXSessionBuilder::build(std::move(spec), folder.path(), folder / "fuzz.ptx");
    } catch (const Error&) {
        // A value that the format cannot hold.
    }
    return 0;
}
