/*
 * Checks that a device directory counts as having a GPU when it holds a renderD entry, and not for
 * a card entry alone. Each row gets a fresh directory filled with its names.
 */
#include "posix/render_node.hpp"

#include "support/test_surroundings.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(RenderNode, OnlyARenderNodeCountsAsAGpu)
{
    struct Row {
        std::vector<std::string> entries;
        bool gpu;
    };
    const Row rows[] = {
        {{}, false},
        {{"card0"}, false}, // a display-only device
        {{"by-path", "card1"}, false},
        {{"card0", "renderD128"}, true},
        {{"renderD129"}, true},
    };
    for (const auto& row : rows) {
        support::TempDirectory dri;
        // These are ordinary one-byte files, so a check that insisted on real device nodes would
        // fail the true rows.
        for (const auto& entry : row.entries) std::ofstream(dri.path() / entry).put('\n');
        EXPECT_EQ(webshell::has_gpu_render_node(dri.path()), row.gpu) << testing::PrintToString(row.entries);
    }
    support::TempDirectory parent;
    EXPECT_FALSE(webshell::has_gpu_render_node(parent.path() / "dri")) << "no device directory at all";
}

} // namespace
