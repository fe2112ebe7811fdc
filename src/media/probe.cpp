/*
 * Finds the format of a file's audio streams, by its own headers where they suffice and else by
 * running ffprobe and parsing its compact output. Two caches shared by the whole process hold the
 * answers by path: one the full list of streams, the other the first stream after its checks. The
 * second fills itself through the first when headers do not settle the matter.
 */
#include "media/probe.hpp"

#include "media/path_cache.hpp"
#include "media/stream_headers.hpp"
#include "media/tools.hpp"
#include "model/audio_file_info.hpp"
#include "platform/files.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

using Streams = std::vector<ProbedAudioFormat>;

constexpr std::string_view lossyCodecs[] = {"mp3", "aac", "vorbis", "opus"};

PathCache<Streams>& probeCache() {
    static PathCache<Streams> cache;
    return cache;
}

PathCache<std::optional<ProbedAudioFormat>>& firstStreamCache() {
    static PathCache<std::optional<ProbedAudioFormat>> cache;
    return cache;
}

/// The value of `key` in a line such as "stream|channels=2|sample_rate=48000".
std::string_view valueOf(std::string_view line, std::string_view key) {
    for (const std::string_view entry : split(line, '|')) {
        // The "=" must follow the key directly, so "channel" does not match "channels=2". The
        // result is a view into `line` and lives no longer than its text.
        if (entry.starts_with(key) && entry.substr(key.size()).starts_with('=')) return entry.substr(key.size() + 1);
    }
    return {};
}

ProbedAudioFormat parseStream(std::string_view line) {
    // A key that is absent or holds no integer, such as "N/A", counts as 0.
    const auto number = [&](std::string_view key) { return parseInteger(valueOf(line, key)).value_or(0); };
    ProbedAudioFormat format;
    format.sampleRate = number("sample_rate");
    format.channels = number("channels");
    const std::string_view codec = valueOf(line, "codec_name");
    format.isFloat = codec.starts_with("pcm_f");
    format.isLossy = isOneOf(codec, lossyCodecs);
    format.seconds = parseReal(valueOf(line, "duration"));
    // The raw depth comes last and wins when it is positive: 32 and 24 give 24, 16 and 0 give 16.
    // If both are 0, the default depth stays.
    for (const std::string_view key : {"bits_per_sample", "bits_per_raw_sample"}) {
        if (number(key) > 0) format.bitsPerSample = number(key);
    }
    return format;
}

Streams probe(const std::string& path) {
    if (!isRegularFile(path)) return {};
    std::string output;
    try {
        output =
            runFFprobe(path, {"-select_streams", "a", "-of", "compact", "-show_entries",
                              "stream=codec_name,sample_rate,channels,bits_per_sample,bits_per_raw_sample,duration"});
    } catch (const ToolError&) {
        // A failed run becomes an empty list, which the cache stores like any other answer, so the
        // file is not tried again until the cache is cleared.
        return {};
    }
    Streams streams;
    for (const std::string_view line : splitLines(output)) {
        if (line.starts_with("stream|")) streams.push_back(parseStream(line));
    }
    return streams;
}

}  // namespace

std::vector<ProbedAudioFormat> probeAudioStreams(const std::string& path) { return probeCache().get(path, probe); }

std::optional<ProbedAudioFormat> probeAudioFormat(const std::string& path) {
    return firstStreamCache().get(path, [](const std::string& file) -> std::optional<ProbedAudioFormat> {
        // Only an answer that ffprobe would give is given without it, so that what is made without ffprobe is as ever.
        auto format = isFFprobeInstalled() ? readStreamHeaders(file) : std::nullopt;
        if (!format) {
            const Streams streams = probeAudioStreams(file);
            if (!streams.empty()) format = streams.front();
        }
        // An unusable sample rate counts as no format, and that answer is cached too.
        if (!format || !isAudioSampleRate(format->sampleRate)) return std::nullopt;
        return format;
    });
}

// Both go together, since an entry left in the second cache would outlive the stream list it came
// from.
void clearProbeCache() {
    probeCache().clear();
    firstStreamCache().clear();
}

}  // namespace quorvel
