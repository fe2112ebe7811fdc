#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.hpp"
#include "ptsl/spot/private_folder.hpp"
#include "support/paths.hpp"
#include "testing/environment.hpp"

namespace quorvel::SpotMode {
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

    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    EXPECT_THROW(privateTemporaryFolder(), FileError) << "others could swap its files";

    // Someone else's folder, put there under our name.
    removeAll(folder);
    const std::string elsewhere = temporary / "elsewhere";
    createDirectories(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    ASSERT_EQ(::symlink(elsewhere.c_str(), folder.c_str()), 0);
    EXPECT_THROW(privateTemporaryFolder(), FileError);
}

}  // namespace
}  // namespace quorvel::SpotMode
