#pragma once
// Throw-away surroundings for tests: environment variables set for a while, a
// fresh directory, and files read and written by hand.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace support {

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str())) previous_ = old;
        set(name_, value.c_str());
    }
    ~ScopedEnv() { set(name_, previous_ ? previous_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // nullptr: unset.
    static void set(const std::string& name, const char* value)
    {
#ifdef _WIN32
        ::_putenv_s(name.c_str(), value ? value : "");
#else
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
#endif
    }

    std::string name_;
    std::optional<std::string> previous_;
};

// A new directory of the owner's alone, under the system's temporary directory,
// removed with everything in it.
class TempDirectory {
public:
    TempDirectory()
    {
        std::random_device seed;
#ifdef _WIN32
        const std::filesystem::path base = std::filesystem::temp_directory_path();
#else
        const std::filesystem::path base = "/tmp"; // not $TMPDIR, which tests set for the code under test
#endif
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path candidate = base / ("webshell-test-" + std::to_string(seed()));
            std::error_code failed;
            // create_directory says false for a name that is taken: never a directory of another run.
            if (std::filesystem::create_directory(candidate, failed)) {
                std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
                path_ = std::move(candidate);
                return;
            }
        }
        throw std::runtime_error("no fresh temporary directory");
    }
    ~TempDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes,
                       std::ios::openmode mode = std::ios::trunc)
{
    std::ofstream out(path, std::ios::binary | mode);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace support
