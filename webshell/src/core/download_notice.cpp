#include "core/download_notice.hpp"

namespace webshell {

std::optional<DownloadNotice> download_notice(const DialogWords& words, const DownloadEnd& end)
{
    if (end.failure) return DownloadNotice{true, dialog_text(words.not_downloaded, end.chosen), *end.failure};
    if (end.unplaced)
        return DownloadNotice{true, dialog_text(words.not_downloaded, end.chosen),
                              *end.unplaced + ". " + dialog_text(words.kept_as, end.partial)};
    if (end.placed != end.chosen)
        return DownloadNotice{false, dialog_text(words.saved_as, end.chosen, end.placed), std::string(words.name_taken)};
    return std::nullopt;
}

} // namespace webshell
