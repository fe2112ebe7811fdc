#include "app/commands.hpp"
#include "devtools/test_session.hpp"

namespace quorvel {

int runGenerateTestSession(Arguments arguments, Arguments line) {
    return devtools::generateTestSession(arguments[0], arguments[1], line.has("--debug-dump-spec"));
}

}  // namespace quorvel
