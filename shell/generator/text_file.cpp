#include "text_file.hpp"

#include "generator_error.hpp"

#include "webshell/errno_text.hpp"

#include <cerrno>
#include <fstream>
#include <sstream>

namespace kelva::tools {

std::string read_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw GeneratorError(file.string(), "(file)", std::string("cannot read: ") + webshell::errno_text(errno));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw GeneratorError(file.string(), "(file)", "read failed");
    return std::move(bytes).str();
}

void write_file_atomically(const std::filesystem::path& file, std::string_view bytes)
{
    std::filesystem::path partial = file;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) throw GeneratorError(file.string(), "(file)", std::string("cannot write: ") + webshell::errno_text(errno));
    }
    std::error_code error;
    std::filesystem::rename(partial, file, error);
    if (error) throw GeneratorError(file.string(), "(file)", "cannot replace: " + error.message());
}

} // namespace kelva::tools
