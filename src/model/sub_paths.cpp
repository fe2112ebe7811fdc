#include "model/sub_paths.hpp"

#include "model/channel_format.hpp"

namespace quorvel {
namespace {

using SubPaths = std::vector<ZelSubPath>;

/// The format without its height channels, "7.1" for "7.1.4"; nothing for an unknown one.
std::string_view bedOf(std::string_view format) { return isKnownFormat(format) ? format.substr(0, 3) : ""; }

/// Where the speakers of a bed with a centre stand among its channels, behind left, centre and right.
struct ChannelRoles {
    int64_t sideLeft = 0;  ///< 0 without side channels. The right one follows, as with the surrounds.
    int64_t surroundLeft = 0;
    int64_t lfeChannel = 0;  ///< 0 without one.
};

ChannelRoles channelRoles(char bedWidth, bool hasLFE) {
    const int64_t surroundLeft = bedWidth - '2';
    return {bedWidth >= '7' ? surroundLeft - 2 : 0, surroundLeft, hasLFE ? surroundLeft + 2 : 0};
}

/// Every bed from mono to 7.1 that these roles can fill, narrowest first.
SubPaths bedsWithin(const ChannelRoles& roles) {
    const int64_t side = roles.sideLeft;
    const int64_t rear = roles.surroundLeft;
    SubPaths beds{{"Mono", "mono", {1}}, {"Stereo", "stereo", {0, 2}}, {"LCR", "3.0", {0, 1, 2}}};
    if (rear < 3) return beds;
    beds.push_back({"Quad", "4.0", {0, 2, rear, rear + 1}});
    beds.push_back({"5.0", "5.0", {0, 1, 2, rear, rear + 1}});
    if (roles.lfeChannel) beds.push_back({"5.1", "5.1", {0, 1, 2, rear, rear + 1, roles.lfeChannel}});
    if (!side) return beds;
    beds.push_back({"7.0", "7.0", {0, 1, 2, side, side + 1, rear, rear + 1}});
    if (roles.lfeChannel) beds.push_back({"7.1", "7.1", {0, 1, 2, side, side + 1, rear, rear + 1, roles.lfeChannel}});
    return beds;
}

SubPaths bedsWithin(std::string_view bed) {
    if (bed == "4.0") return {{"Mono", "mono", {0}}, {"Stereo", "stereo", {0, 1}}, {"Quad", "4.0", {0, 1, 2, 3}}};
    if (bed.size() != 3 || bed[1] != '.') return {};
    return bedsWithin(channelRoles(bed[0], bed[2] == '1'));
}

}  // namespace

SubPaths defaultSubPaths(std::string_view format) {
    if (format == "7.1.2") return {{"CR.7.1", "7.1", {0, 1, 2, 3, 4, 5, 6, 7}}};

    const std::string_view bed = bedOf(format);
    const bool offersOwnBed = format == "7.1.4" || format == "7.1.6";
    SubPaths subPaths = bedsWithin(bed);
    std::erase_if(subPaths, [&](const ZelSubPath& subPath) {
        return (subPath.format == bed && !offersOwnBed) || (subPath.format == "7.0" && bed.ends_with('1'));
    });
    if (bed == "9.1") subPaths.push_back({"7.1.2", "7.1.2", subPaths.back().channels, {12, 13}});
    return subPaths;
}

SubPaths makeAutoBusSubPaths(std::string_view format) {
    std::string bed(bedOf(format));
    if (bed.starts_with('9')) bed[0] = '7';
    SubPaths subPaths = bedsWithin(bed);
    for (size_t i = 0; i < subPaths.size(); ++i) subPaths[i].name = "Bus " + std::to_string(i + 1);
    return subPaths;
}

}  // namespace quorvel
