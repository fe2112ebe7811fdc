/*
 * Takes a fixture name through to a finished session file: the table yields the fixture, the
 * fixture builds a spec, the builder turns that into an image, and the scrambled image is written
 * out. The stages run strictly in that order and the spec and image are moved from one to the
 * next, so whatever reports on them has to run before the move. A handled failure is reported and
 * returns 1 before the next stage starts.
 */
#include "devtools/test_session.hpp"

#include <chrono>

#include "devtools/fixture_table.hpp"
#include "devtools/fixtures.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "ptx/write/session_builder.hpp"
#include "ptx/write/spec_dump.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"

namespace quorvel::devtools {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// Names every fixture, in the order of the table, as many to a line as fit.
void listFixtures(std::string_view name) {
    constexpr size_t lineLength = 100;
    constexpr std::string_view head = "Available: ";
    logLine("ERROR: unknown test name '{}'", name);
    std::string line(head);
    // Tracks whether the line holds a name yet, since the head and the indent make it non-empty
    // from the start. A name too long for the limit thus gets a line to itself instead of leaving
    // a bare one before it.
    bool isLineEmpty = true;
    for (const Fixture& fixture : fixtureTable()) {
        // Room for the name behind its separator, and for the comma that ends the line if another follows.
        if (!isLineEmpty && line.size() + 2 + fixture.name.size() + 1 > lineLength) {
            logText(line + ",");
            // Eleven spaces, the width of the head, line the names up and count towards the limit.
            line.assign(head.size(), ' ');
            isLineEmpty = true;
        }
        if (!isLineEmpty) line += ", ";
        line += fixture.name;
        isLineEmpty = false;
    }
    logText(line);
}

}  // namespace

int generateTestSession(const std::string& name, const std::string& outputPath, bool dump) {
    const Fixture* fixture = findFixture(name);
    if (!fixture) {
        listFixtures(name);
        return 1;
    }
    PTXSessionSpec spec;
    try {
        spec = fixture->build(outputPath);
    } catch (const FixtureInputError& error) {
        logToStandardError(error.what());
        return 1;
    }

    logLine("Generating test session: {}", name);
    logLine("  {} tracks, {} buses", spec.tracks.size(), spec.buses.size());
    // The dump has to come before the build, which moves the spec away.
    if (dump) logText(ptx::write::specDump(spec, "gen-test " + name));

    const auto started = Clock::now();
    // Made absolute so that a bare file name still has a parent folder, which the builder and the
    // folder creation below both need.
    const std::string absoluteOutput = absolutePath(outputPath);
    ptx::write::BuiltSession session;
    try {
        session = ptx::write::PTXSessionBuilder::build(std::move(spec), parentPath(absoluteOutput), absoluteOutput);
    } catch (const std::exception& error) {
        logLine("ERROR: {}", error.what());
        return 1;
    }
    // The size is read here because the next step moves the image out of the session.
    logLine("  PTX data: {} bytes (build: {:.2f}s)", session.image.size(), secondsSince(started));

    const auto writing = Clock::now();
    const Bytes file = ptx::write::xorScramble(std::move(session.image), session.seed);
    try {
        createDirectories(parentPath(absoluteOutput));
        writeFileAtomically(outputPath, file);
    } catch (const std::exception& error) {
        logLine("ERROR: {}", error.what());
        return 1;
    }
    // The total counts from the start of the build, so the time the fixture took to make its spec,
    // and any dump, is left out.
    logLine("OK: {} ({} bytes; encrypt+write: {:.2f}s; total: {:.2f}s)", outputPath, file.size(), secondsSince(writing),
            secondsSince(started));
    return 0;
}

}  // namespace quorvel::devtools
