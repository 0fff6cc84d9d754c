// The main of every real-view test program: its own private Xvfb while its tests run.

#include "support/xvfb_display.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

// As root, the tests run in a mount namespace of their own with a private X
// socket directory: an X server of another run, in a pid namespace of its own,
// would take our display's lock for stale and replace our socket.
void run_with_private_x_sockets(char** argv)
{
    if (geteuid() != 0 || std::getenv("LAYER_TEST_PRIVATE_X")) return;
    setenv("LAYER_TEST_PRIVATE_X", "1", 1);
    std::vector<char*> command{const_cast<char*>("unshare"), const_cast<char*>("--mount"),
                               const_cast<char*>("--propagation"), const_cast<char*>("private"),
                               const_cast<char*>("sh"), const_cast<char*>("-c"),
                               const_cast<char*>("mkdir -p /tmp/.X11-unix && mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec \"$@\""),
                               const_cast<char*>("sh")};
    for (char** arg = argv; *arg; ++arg) command.push_back(*arg);
    command.push_back(nullptr);
    execvp("unshare", command.data());
    // No unshare: run here, with the shared directory.
}

} // namespace

int main(int argc, char** argv)
{
    run_with_private_x_sockets(argv);
    ::testing::InitGoogleTest(&argc, argv);
    layer_test::XvfbDisplay server;
    layer_test::display = &server;
    const int status = RUN_ALL_TESTS();
    layer_test::display = nullptr;
    return status;
}
