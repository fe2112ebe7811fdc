/*
 * Plans new tempo and meter maps: each planner checks its points, sorts its own copy by tick,
 * builds one block and puts it in both places that hold the map.
 */
#include "ptx/write/timeline/tempo_maps.hpp"

#include <algorithm>

#include "ptx/write/image/feature_writer_error.hpp"
#include "ptx/write/templates/map_blocks.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// A map lies in its ruler and again at the top level.
void replaceMap(ImageEdits& edits, ByteView image, ContentType ruler, ContentType map, const Bytes& newBlock) {
    edits.replace(requireChild(requireBlock(image, ruler), {map}), newBlock);
    edits.replace(requireBlock(image, map), newBlock);
}

}  // namespace

void planTempoMap(ImageEdits& edits, ByteView image, std::vector<ZelTempoPoint> points, int64_t sampleRate,
                  int64_t originSample) {
    const bool isSteadyFromStart = points.size() == 1 && points.front().bpm == defaultBPM && originSample == 0;
    // The map is built from the sample rate too, so a single default tempo at another rate, such
    // as 44100, is still written.
    if (points.empty() || (isSteadyFromStart && sampleRate == defaultSampleRate)) return;
    // Points at the same tick keep their given order, and the check below needs only the front.
    std::ranges::stable_sort(points, {}, &ZelTempoPoint::tick);
    if (points.front().tick != 0) throw PTXFeatureWriterError::invalidInput("First tempo entry must be at tick=0");
    replaceMap(edits, image, ContentType::tempoRuler, ContentType::tempoMap,
               tempoMapBlock(points, sampleRate, originSample));
}

void planMeterMap(ImageEdits& edits, ByteView image, std::vector<ZelMeterPoint> points) {
    // An empty meter map is an error, whereas an empty tempo map leaves the session unchanged.
    if (points.empty()) throw PTXFeatureWriterError::emptyInput("meterMap");
    if (points.size() == 1 && points.front().num == 4 && points.front().denom == 4) return;
    std::ranges::stable_sort(points, {}, &ZelMeterPoint::tick);
    replaceMap(edits, image, ContentType::meterRuler, ContentType::meterMap, meterMapBlock(points));
}

}  // namespace quorvel::ptx::write
