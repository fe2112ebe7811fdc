#pragma once

#include "model/zel_session.hpp"
#include "ptx/read/session_info.hpp"
#include "ptx/read/values.hpp"

namespace quorvel::ptx::read {

std::vector<ZelTempoPoint> readTempoMap(const PTXParser& parser);
std::vector<ZelMeterPoint> readMeterMap(const PTXParser& parser);

/// The sample where tick 0 lies: bar 1 need not lie at the start of the session.
int64_t sampleOfTickZero(const PTXParser& parser);

/// Turns the ticks and video frames of one session into samples.
class SessionClock {
public:
    SessionClock(const PTXParser& parser, const PTXSessionInfo& info);

    int64_t sampleRate() const { return sampleRate_; }
    int64_t ticksToSamples(int64_t tick) const { return timeline_.ticksToSamples(tick); }
    int64_t framesToSamples(int64_t frames) const;
    int64_t toSamples(Position position) const;

private:
    int64_t sampleRate_;
    double framesPerSecond_;
    TempoTimeline timeline_;
};

std::vector<ZelMarker> readMarkers(const PTXParser& parser, const SessionClock& clock);

}  // namespace quorvel::ptx::read
