#include "gtk/wkg_cookie_store.hpp"

#include "posix/data_directory.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace webshell {
namespace {

// The engine's database takes the mode of an existing file, and its journal
// takes the database's: made 0600 here first, nothing of it is open to others.
bool prepare_private_file(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat status {};
    const bool usable = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
                        ((status.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0);
    ::close(fd);
    return usable;
}

} // namespace

// Without a store the engine keeps cookies in memory only: a restart, or a
// restart of its network process, signs the user out. Session cookies are
// never written, so they still end with the program.
void keep_cookies(WebKitWebContext* context, const AppContext& app)
{
    const auto directory = ensure_data_directory(app.identity.identifier);
    if (!directory) return;
    const std::filesystem::path store = *directory / "cookies.sqlite";
    if (!prepare_private_file(store)) return;
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context), store.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

} // namespace webshell
