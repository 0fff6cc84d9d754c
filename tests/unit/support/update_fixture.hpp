#pragma once
// A test with its own update directory: a fresh TMPDIR, an empty download
// slot and a recording application handle.

#include "fake_app_handle.hpp"
#include "scratch.hpp"

#include "update/download_slot.hpp"
#include "update/update_commands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace support {

class UpdateFixture : public ::testing::Test {
protected:
    TempDirectory tmp;
    ScopedEnv tmpdir{"TMPDIR", tmp.path().string()};
    kelva::DownloadSlot slot;
    FakeAppHandle app;

    std::filesystem::path update_dir() const { return tmp.path() / "kelva-update"; }

    webshell::Outcome begin(const std::string& filename, std::uint64_t total = 0)
    {
        return kelva::kelva_update_begin(slot, filename, total);
    }
    webshell::Outcome chunk_text(const std::string& data) { return kelva::kelva_update_chunk(app, slot, data); }
    webshell::Outcome chunk(const std::string& bytes) { return chunk_text(encode_base64(bytes)); }
};

} // namespace support
