// A session image, without its scrambling, through the whole import.

#include "ptx/read/import.hpp"
#include "support/log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorvel;
    const LogCapture quiet;
    try {
        ptx::read::importPTXSession(ptx::read::PTXParser(Bytes(data, data + size)));
    } catch (const ptx::read::PTXImportError&) {
    }
    return 0;
}
