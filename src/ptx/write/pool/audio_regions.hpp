#pragma once

#include "ptx/write/image/list_members.hpp"
#include "ptx/write/pool/region_entry.hpp"

namespace quorvel::ptx::write {

/// One channel of one file of the audio pool.
struct RegionSource {
    int64_t fileIndex = 0;
    int64_t channel = 0;
};

/// The part of a file that a clip plays, in samples.
struct RegionDerivative {
    std::string_view name;
    int64_t sourceOffset = 0;
    int64_t length = 0;
    int64_t position = 0;  ///< On the timeline.
    std::optional<int64_t> clipGainIndex;
};

/// Regions that are to follow those which an image has. The image must not change until they are planned. A large
/// session's regions are most of its image, so they are kept as records and written only into the grown image.
class AudioRegions {
public:
    explicit AudioRegions(ByteView image);

    // Each returns the index that the region will have.
    int64_t addWholeFile(std::string_view name, int64_t frameCount, RegionSource source);
    int64_t addDerivative(const RegionDerivative& clip, RegionSource source);

    /// Makes room for this many more, so that a long list is not copied as it grows.
    void reserve(size_t count);

    int64_t addedCount() const { return std::ssize(regions_); }

    /// Plans the growth of the list.
    void addTo(ImageEdits& edits) &&;

private:
    /// A region as the block is made from it: a large session has hundreds of thousands, so it is kept small.
    struct Planned {
        int64_t offset = 0;  ///< Where it starts in its file.
        int64_t length = 0;
        int64_t timeStamp = 0;
        std::array<uint8_t, 16> identifier{};
        uint32_t size = 0;        ///< Of its block.
        uint32_t nameLength = 0;  ///< Its name follows those of the regions in front of it in `names_`.
        uint32_t fileIndex = 0;
        int32_t gainIndex = detail::noGain;
        uint16_t channel = 0;
        uint8_t stampWidth = 0;  ///< The least width of its time stamp.
        bool isWholeFile = false;
    };

    int64_t add(Planned region, std::string_view name, RegionSource source);

    /// Writes the blocks of the regions at `at`, where there is room for them.
    void writeInto(Bytes& image, size_t at) const;

    /// Calls `use` with the block of a region as a part.
    template <typename Use>
    static decltype(auto) withRegion(const Planned& region, std::string_view name, int64_t index, Use use);

    format::Block list_;
    int64_t firstIndex_ = 0;  ///< That of the first region added.
    std::vector<Planned> regions_;
    std::string names_;
    size_t size_ = 0;  ///< Of the blocks of `regions_`.
};

}  // namespace quorvel::ptx::write
