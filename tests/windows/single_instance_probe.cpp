// A later start of a program: claims the instance of its first argument and
// says by its exit code what happened (0 handed over, 3 became the first).

#include "win32/w32_single_instance.hpp"

#include "webshell/wide_text_win32.hpp"

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) return 2;
    const auto instance = webshell::SingleInstance::claim(webshell::narrow(argv[1]), [] {});
    return instance ? 3 : 0;
}
