#include "app/commands.hpp"
#include "convert/session_files.hpp"
#include "devtools/test_session.hpp"

namespace quorvel {

int runGenerateTestSession(Arguments arguments, Arguments line) {
    // Before the fixture writes its recordings beside the session.
    refuseOutputOfAnotherKind(arguments[1], "ptx");
    return devtools::generateTestSession(arguments[0], arguments[1], line.has("--debug-dump-spec"));
}

}  // namespace quorvel
