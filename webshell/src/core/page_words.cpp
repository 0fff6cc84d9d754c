/*
 * Supplies the built-in English wording for error pages as one constant table, handed out by
 * reference.
 */
#include "webshell/page_words.hpp"

namespace webshell {

const PageWords& neutral_page_words()
{
    // The values are matched to PageWords by position, so a field added or moved there must be
    // moved here too. Being static, the table outlives every caller's reference.
    static constexpr PageWords words{
        "en",
        false,
        {"No network connection", "This computer is not connected to a network.", "no network"},
        {"The server did not answer", "The server cannot be reached or did not answer the request.",
         "the server could not be reached"},
        {"The server's certificate is not trusted",
         "The connection was refused to keep you safe; nothing was sent to the server.", "the certificate was refused"},
        {"The page stopped working several times in a row",
         "The page ended three times within a minute, so it is not opened again by itself.", "the page's process ended"},
        {"The page could not be loaded", "Loading the page failed.", "the page could not be loaded"},
        "The page opens again by itself as soon as it can be reached.",
        "Try again",
        "; ",
        {"the certificate was not issued by a trusted authority", "the certificate does not belong to this host",
         "the certificate is not valid yet", "the certificate has expired", "the certificate has been revoked",
         "the certificate uses an insecure algorithm", "the certificate could not be verified"},
        "the page's process crashed",
        "the page used more memory than it may",
    };
    return words;
}

} // namespace webshell
