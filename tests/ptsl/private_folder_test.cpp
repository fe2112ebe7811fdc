/*
 * Checks, with TMPDIR aimed at a fresh directory, that privateTemporaryFolder makes a folder of
 * mode 0700 and uses it again, but throws FileError once its mode lets others in or a symbolic
 * link stands in its place; the steps work on one path, so their order matters.
 */
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.hpp"
#include "ptsl/spot/private_folder.hpp"
#include "support/paths.hpp"
#include "testing/environment.hpp"

namespace quorvel::ptsl::spot::SpotMode {
namespace {

TEST(PrivateTemporaryFolder, IsTheUsersAloneOrRefused) {
    const TemporaryDirectory temporary;
    const test::ScopedVariable aim("TMPDIR", temporary.path());
    const std::string folder = temporary / ("quorvel-" + std::to_string(::getuid()));

    EXPECT_EQ(privateTemporaryFolder(), folder);
    struct stat status {};
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(privateTemporaryFolder(), folder) << "a folder of our own is used again";

    // Others could swap its files, or read the thin sessions: the message says which, and once what was asked.
    const std::pair<mode_t, std::string> modes[] = {
        {0777, "Cannot use '" + folder + "': other users may write to it (mode 0777, not 0700)"},
        {0730, "Cannot use '" + folder + "': other users may write to it (mode 0730, not 0700)"},
        {0750, "Cannot use '" + folder + "': other users may read it or reach into it (mode 0750, not 0700)"},
        {0701, "Cannot use '" + folder + "': other users may read it or reach into it (mode 0701, not 0700)"},
    };
    // Mode 0777 opens the folder for reading as well as writing, yet its message names writing
    // alone: that cause goes before the other.
    for (const auto& [mode, message] : modes) {
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
        try {
            privateTemporaryFolder();
            ADD_FAILURE() << "mode " << mode << " is used";
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      message + " — the spot keeps its files there, and wrote and imported nothing");
        }
    }

    // Someone else's folder, put there under our name.
    removeAll(folder);
    // The link's target is the user's own folder with mode 0700, so the link itself is what must
    // be refused: a check that followed it would find the mode it wants.
    const std::string elsewhere = temporary / "elsewhere";
    createDirectories(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    ASSERT_EQ(::symlink(elsewhere.c_str(), folder.c_str()), 0);
    EXPECT_THROW(privateTemporaryFolder(), FileError);
}

}  // namespace
}  // namespace quorvel::ptsl::spot::SpotMode
