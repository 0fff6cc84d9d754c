#pragma once
// The words the layer shows the user on its error page, one language at a
// time. An application gives its own through AppContext::page_words; without
// them the page speaks the layer's neutral English.

#include <span>
#include <string_view>

namespace webshell {

// One kind of failure: what the page says, and the failure in a few words
// where the engine's own message is in another language.
struct FailureWords {
    std::string_view heading;
    std::string_view explanation;
    std::string_view cause;
};

// The layer's own reasons for a refused certificate.
struct CertificateWords {
    std::string_view unknown_authority;
    std::string_view wrong_host;
    std::string_view not_yet_valid;
    std::string_view expired;
    std::string_view revoked;
    std::string_view insecure;
    std::string_view unverified; // none of the others, or more than they name
};

struct PageWords {
    std::string_view language; // "en", "fa": the section's lang, and the engine message it takes
    bool right_to_left;
    FailureWords offline;
    FailureWords no_answer;
    FailureWords certificate;
    FailureWords crashed;
    FailureWords other;
    std::string_view retrying;  // under a failure that retries by itself
    std::string_view try_again; // the link that loads the address again
    std::string_view separator; // between two reasons: "; "
    CertificateWords certificate_reasons;
    std::string_view process_crashed;
    std::string_view over_memory_limit;
};

// The layer's own words, in English.
const PageWords& neutral_page_words();

} // namespace webshell
