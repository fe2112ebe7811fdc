/*
 * Builds the clean empty session and logs its image, zlib-wrapped and then in base64, as quoted
 * pieces between two marker lines. The sizes, the seed and the errors go through
 * `logToStandardError`, the pieces themselves through `logLine`. A failed build or compression
 * returns 1 before the first marker is logged.
 */
#include "app/commands.hpp"
#include "ptx/write/session_builder.hpp"
#include "support/base64.hpp"
#include "support/error.hpp"
#include "support/inflate.hpp"
#include "support/log.hpp"

namespace quorvel {

int regenerateCleanTemplate(Arguments) {
    constexpr size_t lineLength = 78;
    const auto before = std::ssize(ptx::write::embeddedEmptySession().image);
    ptx::write::BuiltSession clean;
    try {
        clean = ptx::write::cleanEmptySession();
    } catch (const Error& error) {
        logToStandardError("ERROR: removeCRSubPaths threw: " + error.errorDescription());
        return 1;
    }
    const auto after = std::ssize(clean.image);
    logToStandardError(
        fmt::format("Template size: {} → {} B (Δ {})\nXOR key: {}", before, after, after - before, clean.seed));

    const auto compressed = zlibWrap(clean.image);
    if (!compressed) {
        logToStandardError("ERROR: compression failed");
        return 1;
    }
    const std::string text = encodeBase64(*compressed);
    logToStandardError(fmt::format("Base64 length: {} chars\n---BEGIN B64---", text.size()));
    // `substr` cuts the last piece short: 200 characters give pieces of 78, 78 and 44.
    for (size_t start = 0; start < text.size(); start += lineLength)
        logLine("        \"{}\" +", text.substr(start, lineLength));
    logToStandardError("---END B64---");
    return 0;
}

}  // namespace quorvel
