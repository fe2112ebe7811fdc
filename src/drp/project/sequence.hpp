#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#include "drp/project/media_pool.hpp"
#include "support/parallel.hpp"

namespace quorvel::drp {

/// The identifier of the sequence whose tracks a document holds.
std::optional<std::string_view> sequenceReference(std::string_view document);

/// The tracks of a sequence document, with their audio clips in order of time and their crossfades, and whether a
/// track's element opens behind them that does not close.
std::vector<DrpTrack> parseTimelineTracks(std::string_view document, const MediaPoolIndex& pool, bool& tracksEndOpen);

/// Names in the report what elements that do not close hide of a sequence's tracks and clips; `sequence` says which
/// sequence it is.
void warnOfUnclosedElements(const std::vector<DrpTrack>& tracks, bool tracksEndOpen, std::string_view sequence,
                            DrpProject& project);

/// The same for the bodies of a document's tracks as they come: each lot is read side by side, and the tracks are
/// numbered and named in their order once all are read.
class TrackReader {
public:
    explicit TrackReader(const MediaPoolIndex& pool) : pool_(pool) {}
    TrackReader(const TrackReader&) = delete;
    TrackReader& operator=(const TrackReader&) = delete;
    ~TrackReader();

    void read(const std::vector<std::string_view>& bodies);

    /// Reads these bodies on threads of the reader's own while more are found; `text` holds them until they are read.
    /// A few are waiting at most, so that little of the text is held at once.
    void readLater(const std::vector<std::string_view>& bodies, const std::shared_ptr<const void>& text);

    std::vector<DrpTrack> finish() &&;

private:
    static constexpr int64_t audioType = 1;
    struct ReadTrack {
        int64_t type = audioType;
        std::optional<DrpTrack> track;  ///< None without an identifier; such a track still takes its number.
    };
    struct Waiting {
        ReadTrack* entry = nullptr;
        size_t index = 0;
        std::string_view body;
        std::shared_ptr<const void> text;
    };

    void readOne(std::string_view body, ReadTrack& entry) const;
    void work();
    void stopWork();

    const MediaPoolIndex& pool_;
    std::deque<ReadTrack> read_;  ///< A deque, so that entries stay where they are while more are added.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Waiting> waiting_;
    bool isClosing_ = false;
    std::exception_ptr failure_;
    size_t failedIndex_ = 0;
    std::vector<Beside<void>> workers_;
};

}  // namespace quorvel::drp
