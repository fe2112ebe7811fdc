#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/zel_session.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "support/bytes.hpp"
#include "support/paths.hpp"
#include "testing/wav_files.hpp"

// Files that stand in for the media of a session that the corpus holds without its media.

namespace quorvel::test {

/// 16-bit files of the length (48 kHz where the pool gives none) and channels that the session expects, holding
/// silence, written without their samples, straight into `folder`. Video files are left out.
inline void writeFullLengthStandIns(const ZelSession& session, const std::string& folder) {
    constexpr int64_t unknownLength = 48000;
    for (const ZelPoolFile& file : session.poolFiles) {
        if (file.isVideo()) continue;
        const int channels = static_cast<int>(file.channelsHint.value_or(1));
        writeSilentWav(folder + "/" + file.displayName(), channels, file.durationFrames.value_or(unknownLength));
    }
}

/// A short file of the right width under each name that the session asks for, in the "Audio Files" and "Video Files"
/// folders of `folder`, as a session's own media lie.
inline void writeShortStandIns(const ZelSession& session, const std::string& folder) {
    for (const ZelPoolFile& file : session.poolFiles) {
        const std::string name = file.displayName();
        if (file.isVideo()) {
            createDirectories(joinPath(folder, "Video Files"));
            writeFileAtomically(joinPath(folder, "Video Files/" + name), asBytes("stand-in"));
        } else {
            writeWav(joinPath(folder, "Audio Files/" + name),
                     {.channelValues = std::vector<int32_t>(std::max<int64_t>(file.channelsHint.value_or(1), 1), 1)});
        }
    }
}

}  // namespace quorvel::test
