#include "testing/environment.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    // No test may read or change the settings of whoever runs it.
    const quorvel::TemporaryDirectory configuration;
    const quorvel::test::ScopedVariable variable("XDG_CONFIG_HOME", configuration.path());
    return RUN_ALL_TESTS();
}
