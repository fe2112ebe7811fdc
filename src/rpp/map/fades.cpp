#include "rpp/map/fades.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>
#include <span>

#include "model/zel_clip.hpp"
#include "rpp/map/split_mono_pairs.hpp"
#include "rpp/read/reaper_codes.hpp"
#include "support/numbers.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

struct FadeCurve {
    ZelFadeCurve curve;
    int64_t shape;
};

/// `slope` is 1 for a fade-in and -1 for a fade-out.
FadeCurve fadeCurve(const RPPFade& fade, int64_t slope) {
    const FadeShapeRow* row = fadeShapeOf(fade.shape);
    if (row && row->isSCurve) return {ZelFadeCurve::sCurve, sCurveDepthOf(fade.shape)};
    if (row && row->shape != RPPFadeShape::linear) return {ZelFadeCurve::equalGain, row->presetBend * slope};
    return {ZelFadeCurve::equalGain, lineShapeOf(fade.curve)};
}

ZelFade makeFade(const RPPFade& fade, std::string_view direction, int64_t start, int64_t duration) {
    const auto [curve, shape] = fadeCurve(fade, direction == fadeDirection::out ? -1 : 1);
    return {.direction = std::string(direction),
            .start = start,
            .duration = duration,
            .curveSlope = curve,
            .shape = static_cast<double>(shape),
            .curvature = std::isfinite(fade.curve) ? fade.curve : 0};
}

/// What a crossfade takes from a fade that it replaces.
struct ReplacedFade {
    int64_t start = 0;
    bool isSCurve = false;
    double shape = 0;
    double curvature = 0;
};

/// Removes the clip's fade in that direction and returns what a crossfade takes from it.
std::optional<ReplacedFade> takeFade(ZelNestedClip& clip, std::string_view direction) {
    const auto found = std::ranges::find(clip.fades, direction, &ZelFade::direction);
    if (found == clip.fades.end()) return std::nullopt;
    const ReplacedFade fade{found->start, found->curveSlope == ZelFadeCurve::sCurve, found->shape, found->curvature};
    clip.fades.erase(found);
    return fade;
}

/// A later clip whose fade-in starts before it was cut there: the clips meet at the cut, and the crossfade starts with
/// the fade-in. Otherwise it covers the overlap.
void crossfade(ZelNestedClip& earlier, ZelNestedClip& later) {
    const auto fadeOut = takeFade(earlier, fadeDirection::out);
    const auto fadeIn = takeFade(later, fadeDirection::in);
    const auto& model = fadeOut ? fadeOut : fadeIn;
    const bool keepsPower = !model || model->isSCurve;
    const int64_t overlapEnd = earlier.end;
    int64_t start = later.start;
    if (fadeIn && fadeIn->start < later.start && fadeIn->start > earlier.start) {
        start = fadeIn->start;
        earlier.end = later.start;
    }
    // A line keeps the bend of its fade: its curve value, or where its shape is not that of a line of that curve
    // value, the bend of the fade's preset, which its shape holds.
    const bool isPreset = model && !keepsPower && model->shape != static_cast<double>(lineShapeOf(model->curvature));
    const double bend = isPreset ? model->shape : model ? model->curvature : 0;
    earlier.fades.push_back({.direction = fadeDirection::crossfade,
                             .start = start,
                             .duration = overlapEnd - start,
                             .curveSlope = keepsPower ? ZelFadeCurve::equalPower : ZelFadeCurve::equalGain,
                             .shape = isPreset ? model->shape : 0,
                             .curvature = std::clamp(bend, -2.0, 2.0)});
}

/// What plays of clips ordered by start, where a playlist plays one clip at a time. As in REAPER's drawing, a clip
/// that starts later, or as late but stands later, lies on top; of a clip under it, only what it does not cover plays.
/// A muted clip lies under every clip that sounds, which REAPER plays whole over it. Where a clip on top starts within
/// the one before and that one ends within it, the two overlap by that much, for a crossfade, unless one of them is
/// muted and the other is not.
class PlayingLayers {
public:
    /// Takes the clips that play whole or in their last piece out of `clips`.
    PlayingLayers(Mapping& mapping, const SharedText& trackName, std::vector<ZelNestedClip>& clips)
        : mapping_(mapping), trackName_(trackName), clips_(clips) {
        findPieces();
        overlapForCrossfades();
    }

    std::vector<ZelNestedClip> clips() {
        // Where each clip plays whole, after the one before, as on most tracks, nothing is hidden or cut.
        if (playsEachWhole()) return std::move(clips_);
        const PiecesByClip byClip(pieces_, clips_.size());
        reportHidden(byClip);
        std::vector<size_t> piecesLeft(clips_.size());
        for (size_t index = 0; index < clips_.size(); ++index) piecesLeft[index] = byClip.of(index).size();
        std::vector<ZelNestedClip> result;
        result.reserve(pieces_.size());
        for (const Piece& piece : pieces_) {
            ZelNestedClip& clip = clips_[piece.clip];
            if (--piecesLeft[piece.clip] == 0) {
                result.push_back(std::move(clip));
            } else {
                result.push_back(clip);
            }
            cutToPiece(piece, result.back());
        }
        return result;
    }

private:
    /// A stretch of one clip that plays.
    struct Piece {
        size_t clip;
        int64_t from;
        int64_t to;
    };

    /// Each stretch between two clip edges belongs to the clip on top of those that cover it.
    void findPieces() {
        std::vector<int64_t> edges;
        for (const ZelNestedClip& clip : clips_) {
            if (clip.end <= clip.start) continue;
            edges.push_back(clip.start);
            edges.push_back(clip.end);
        }
        std::ranges::sort(edges);
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        // Of the clips that cover a stretch, one that sounds lies over one that is muted, and then the later one on
        // top.
        const auto under = [&](size_t a, size_t b) {
            return std::pair(!clips_[a].muted, a) < std::pair(!clips_[b].muted, b);
        };
        std::priority_queue<size_t, std::vector<size_t>, decltype(under)> covering(under);
        size_t next = 0;
        for (size_t edge = 0; edge + 1 < edges.size(); ++edge) {
            const int64_t from = edges[edge];
            for (; next < clips_.size() && clips_[next].start <= from; ++next) {
                if (clips_[next].end > clips_[next].start) covering.push(next);
            }
            while (!covering.empty() && clips_[covering.top()].end <= from) covering.pop();
            if (covering.empty()) continue;
            const size_t top = covering.top();
            if (!pieces_.empty() && pieces_.back().clip == top && pieces_.back().to == from) {
                pieces_.back().to = edges[edge + 1];
            } else {
                pieces_.push_back({top, from, edges[edge + 1]});
            }
        }
    }

    /// A clip that goes on under the start of the next one, and ends before anything covers that one and before that
    /// one ends, plays to its end: the two cross there. One that ends with the clip on it lies under it.
    void overlapForCrossfades() {
        for (size_t i = 1; i < pieces_.size(); ++i) {
            Piece& earlier = pieces_[i - 1];
            const Piece& later = pieces_[i];
            const int64_t earlierEnd = clips_[earlier.clip].end;
            if (later.clip > earlier.clip && clips_[later.clip].muted == clips_[earlier.clip].muted &&
                earlier.to == later.from && later.from == clips_[later.clip].start && earlierEnd > later.from &&
                earlierEnd <= later.to && earlierEnd < clips_[later.clip].end) {
                earlier.to = earlierEnd;
            }
        }
    }

    /// Whether each clip is one piece that plays all of it, in the clips' order.
    bool playsEachWhole() const {
        if (pieces_.size() != clips_.size()) return false;
        for (size_t index = 0; index < pieces_.size(); ++index) {
            const Piece& piece = pieces_[index];
            const ZelNestedClip& clip = clips_[index];
            if (piece.clip != index || piece.from != clip.start || piece.to != clip.end) return false;
        }
        return true;
    }

    /// The pieces of each clip, in time.
    class PiecesByClip {
    public:
        PiecesByClip(const std::vector<Piece>& pieces, size_t clipCount) : firsts_(clipCount + 1) {
            for (const Piece& piece : pieces) ++firsts_[piece.clip + 1];
            std::partial_sum(firsts_.begin(), firsts_.end(), firsts_.begin());
            std::vector<size_t> next(firsts_.begin(), firsts_.end() - 1);
            pieces_.resize(pieces.size());
            for (const Piece& piece : pieces) pieces_[next[piece.clip]++] = &piece;
        }

        std::span<const Piece* const> of(size_t clip) const {
            return std::span(pieces_).subspan(firsts_[clip], firsts_[clip + 1] - firsts_[clip]);
        }

    private:
        std::vector<size_t> firsts_;  ///< Where the pieces of each clip begin in `pieces_`, and where they end.
        std::vector<const Piece*> pieces_;
    };

    /// Leaves of `clip`, the piece's clip, the stretch that the piece plays.
    void cutToPiece(const Piece& piece, ZelNestedClip& clip) const {
        const bool keepsStart = piece.from == clip.start;
        const bool keepsEnd = piece.to == clip.end;
        if (keepsStart && keepsEnd) return;
        const int64_t skipped = piece.from - clip.start;
        const auto cut = [&](ZelNestedClip& part) {
            part.sourceIn = saturatingAdd(part.sourceIn, skipped);
            part.start = piece.from;
            part.end = piece.to;
        };
        cut(clip);
        if (clip.extras.isMade()) {
            for (ZelNestedClip& take : clip.extras.edit().takes) cut(take);
        }
        clip.fades.eraseIf([&](const ZelFade& fade) {
            return (fade.direction == fadeDirection::in && !keepsStart) ||
                   (fade.direction == fadeDirection::out && !keepsEnd);
        });
        // What is left of the clip holds its fades, and keeps them from touching.
        int64_t room = clip.end - clip.start - 1;
        for (ZelFade& fade : clip.fades) {
            fade.duration = std::min(fade.duration, std::max<int64_t>(room, 0));
            room -= fade.duration;
        }
        clip.fades.eraseIf([](const ZelFade& fade) { return fade.duration <= 0; });
    }

    /// Names each stretch of a clip that does not play, and the clip on top of it.
    void reportHidden(const PiecesByClip& piecesOf) const {
        const double rate = static_cast<double>(mapping_.time.sampleRate());
        const auto nameOf = [](const ZelNestedClip& clip) { return clip.name.value_or(clip.sourceFile.value_or("")); };
        for (size_t index = 0; index < clips_.size(); ++index) {
            const ZelNestedClip& clip = clips_[index];
            if (clip.end <= clip.start) {
                mapping_.report.addWarning(
                    "Item skipped", {trackName_, nameOf(clip), static_cast<double>(clip.start) / rate},
                    "Item dropped — it is shorter than one sample, and a Pro Tools clip cannot be");
                continue;
            }
            int64_t at = clip.start;
            const auto hide = [&](int64_t until) {
                if (until <= at) return;
                // Pieces follow one another in time, so those that cover `at` lie together: at most the two that
                // cross there.
                const auto first =
                    std::ranges::partition_point(pieces_, [&](const Piece& piece) { return piece.to <= at; });
                const auto last =
                    std::ranges::partition_point(pieces_, [&](const Piece& piece) { return piece.from <= at; });
                auto top =
                    std::find_if(first, std::max(first, last), [&](const Piece& piece) { return piece.clip != index; });
                if (top == std::max(first, last)) top = pieces_.end();
                const std::string over = top == pieces_.end() ? std::string() : nameOf(clips_[top->clip]);
                const RPPPreflightReport::Subject subject{trackName_, nameOf(clip), static_cast<double>(at) / rate};
                const double seconds = static_cast<double>(until - at) / rate;
                // A muted item, or one at no volume, plays nothing there in REAPER either.
                if (clip.muted) {
                    mapping_.report.addInfo("Hidden audio", subject,
                                            fmt::format("{:.3f}s of the silent item lie under '{}' and are left out — "
                                                        "REAPER plays nothing of it there either",
                                                        seconds, over));
                    return;
                }
                mapping_.report.addWarning(
                    "Hidden audio", subject,
                    fmt::format("{:.3f}s of the item lie under '{}' and are dropped — a Pro Tools playlist plays one "
                                "clip at a time, where REAPER plays both; move one of them to a track of its own in "
                                "Reaper",
                                seconds, over));
            };
            for (const Piece* piece : piecesOf.of(index)) {
                hide(piece->from);
                at = std::max(at, piece->to);
            }
            hide(clip.end);
        }
    }

    Mapping& mapping_;
    const SharedText& trackName_;
    std::vector<ZelNestedClip>& clips_;
    std::vector<Piece> pieces_;
};

/// A fade of an item that runs on into the silence that the item plays before or after its audio is cut to the clip,
/// which fades all the way over what it plays where REAPER's fade goes only part of the way there. So is one that
/// starts in that silence: the clip's fade starts from silence where REAPER's has gone part of its way.
void reportFadesPastAudio(RPPPreflightReport& report, const RPPItem& item, const RPPPreflightReport::Subject& subject,
                          double lead, double tail, double sample) {
    const double length = item.length - lead - tail;
    const double fadeIn = std::min(item.fadeIn.length, item.length);
    const double fadeOut = std::min(item.fadeOut.length, item.length);
    const struct {
        double silence;  ///< At the end of the clip that the fade reaches.
        const char* name;
        double seconds;
        double beyond;  ///< How far the fade reaches into the silence.
        const char* goes;
        const char* past;
        const char* fades;
        const char* level;
    } fades[] = {
        {tail, "Fade-in", fadeIn, fadeIn - lead - length, "runs on", "past the end of the take's audio", "fades in",
         "reaches"},
        {lead, "Fade-out", fadeOut, fadeOut - tail - length, "starts", "before the take's audio does", "fades out",
         "starts at"},
    };
    for (const auto& fade : fades) {
        if (fade.silence <= 0 || fade.beyond <= sample) continue;
        report.addWarning(
            "Fade past audio", subject,
            fmt::format("{} of {:.3f}s {} {:.3f}s {}, where the item plays silence — the clip {} over "
                        "the {:.3f}s of audio, so it {} full level where REAPER's fade does not; glue "
                        "the item in Reaper before convert",
                        fade.name, fade.seconds, fade.goes, fade.beyond, fade.past, fade.fades, length, fade.level));
    }
    const struct {
        double silence;  ///< At the end of the clip where the fade starts.
        const char* name;
        double seconds;
        double through;  ///< How far through REAPER's fade is where the audio starts or ends.
        const char* goes;
        const char* past;
        const char* fades;
        const char* edge;
    } mirrors[] = {
        {lead, "Fade-in", fadeIn, lead / fadeIn, "starts", "before the take's audio does", "fades in from", "starts"},
        {tail, "Fade-out", fadeOut, 1 - tail / fadeOut, "runs on", "past the end of the take's audio", "fades out to",
         "ends"},
    };
    for (const auto& fade : mirrors) {
        if (fade.silence <= sample || fade.seconds - fade.silence <= sample) continue;
        report.addWarning(
            "Fade past audio", subject,
            fmt::format("{} of {:.3f}s {} {:.3f}s {}, where the item plays silence — the clip {} silence over the "
                        "{:.3f}s of it that play audio, where REAPER's fade is {:.0f}% of its way through as the "
                        "audio {}; glue the item in Reaper before convert",
                        fade.name, fade.seconds, fade.goes, fade.silence, fade.past, fade.fades,
                        std::min(fade.seconds - fade.silence, length), 100 * fade.through, fade.edge));
    }
}

}  // namespace

void addFades(Mapping& mapping, const RPPItem& item, const RPPPreflightReport::Subject& subject, double lead,
              double tail, ZelNestedClip& clip) {
    const double sample = 1 / static_cast<double>(mapping.time.sampleRate());
    reportFadesPastAudio(mapping.report, item, subject, lead, tail, sample);
    const double length = item.length - lead - tail;
    const auto secondsOf = [&](double seconds) { return seconds >= sample ? std::min(seconds, length) : 0; };
    double in = secondsOf(item.fadeIn.length - lead);
    double out = secondsOf(item.fadeOut.length - tail);
    if (in > 0 && out > 0 && length < in + out) {
        const double meet = (length - out + in) / 2;
        mapping.report.addWarning(
            "Overlapping fades", subject,
            fmt::format("Fade-in {:.3f}s + fade-out {:.3f}s exceed the clip length {:.3f}s — Pro Tools cannot "
                        "represent overlapping (or even touching) fades and would DROP the clip on open. Clamped to "
                        "just under the meeting point {:.3f}s.",
                        in, out, length, meet));
        in = std::max(sample, meet - sample);
        out = std::max(sample, length - meet - sample);
    }
    const auto samples = [&](double seconds) { return mapping.time.samples(seconds).value_or(0); };
    // Rounded on its own, a fade as long as its item can come out a sample longer than the clip, which holds it.
    const int64_t clipLength = std::max<int64_t>(clip.end - clip.start, 1);
    const int64_t inSamples = in > 0 ? std::clamp<int64_t>(samples(in), 1, clipLength) : 0;
    int64_t outSamples = out > 0 ? std::clamp<int64_t>(samples(out), 1, clipLength) : 0;
    // Rounded apart, two fades that were kept from meeting could touch again.
    if (inSamples > 0 && outSamples > 0) outSamples = std::min(outSamples, clip.end - clip.start - inSamples - 1);
    clip.fades.reserve(clip.fades.size() + (inSamples > 0 ? 1 : 0) + (outSamples > 0 ? 1 : 0));
    if (inSamples > 0) clip.fades.push_back(makeFade(item.fadeIn, fadeDirection::in, clip.start, inSamples));
    if (outSamples > 0) clip.fades.push_back(makeFade(item.fadeOut, fadeDirection::out, clip.end, outSamples));
}

std::vector<ZelNestedClip> reconcilingCrossfades(std::vector<ZelNestedClip> clips, Mapping& mapping,
                                                 const SharedText& trackName) {
    // The two sides of a split-mono pair overlap as a whole, but they are one clip.
    clips = joiningSplitMonoPairs(std::move(clips));
    if (!std::ranges::is_sorted(clips, {}, &ZelNestedClip::start)) {
        std::ranges::stable_sort(clips, {}, &ZelNestedClip::start);
    }
    clips = PlayingLayers(mapping, trackName, clips).clips();
    for (size_t i = 1; i < clips.size(); ++i) {
        if (clips[i - 1].end > clips[i].start) crossfade(clips[i - 1], clips[i]);
    }
    // A clip that was cut for a crossfade with no clip before it plays from where its item starts.
    for (ZelNestedClip& clip : clips) {
        const auto fadeIn = std::ranges::find(clip.fades, fadeDirection::in, &ZelFade::direction);
        if (fadeIn == clip.fades.end() || fadeIn->start >= clip.start) continue;
        clip.sourceIn = std::max<int64_t>(clip.sourceIn - (clip.start - fadeIn->start), 0);
        clip.start = fadeIn->start;
    }
    return clips;
}

}  // namespace quorvel::rpp::map
