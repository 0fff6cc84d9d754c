// Name cleaning of a page-given installer name: an accepted name is one safe
// component of an accepted kind that stays inside the update directory, and the
// refusal is the one that an independent cleaning predicts.

#include "update/installer_name.hpp"

#include "property.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// These two texts are compared with the cleaner's error exactly, so a change of wording there has
// to be made here too.
constexpr std::string_view bad_name = "bad installer name";
constexpr std::string_view bad_kind = "unsupported installer kind";

bool allowed_byte(char c)
{
    static constexpr std::string_view allowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._";
    return allowed.find(c) != std::string_view::npos;
}

// What the page's name becomes, before the length and kind tests.
std::string reference_kept(std::string_view filename)
{
    // Without a separator the whole name is kept. Both slashes count, whichever comes last:
    // "a\b/c.exe" gives "c.exe", and "dir/" gives an empty name.
    std::string_view last = filename;
    for (std::size_t at = filename.size(); at > 0; --at) {
        if (filename[at - 1] == '/' || filename[at - 1] == '\\') {
            last = filename.substr(at);
            break;
        }
    }
    std::string kept;
    // The filter runs before the dots are stripped, because dropping a byte can bring a dot to the
    // front: " .setup.exe" loses its blank first and then its dot.
    std::copy_if(last.begin(), last.end(), std::back_inserter(kept), allowed_byte);
    while (!kept.empty() && kept.front() == '.') kept.erase(kept.begin());
    while (!kept.empty() && kept.back() == '.') kept.pop_back();
    return kept;
}

// Works on its own copy, so lowering the case does not alter the caller's name. A bare ".exe"
// would match here, but reference_kept turns it into "exe", which does not.
bool reference_kind_known(std::string name)
{
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view ending : {".exe", ".msi", ".appimage", ".deb"})
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    return false;
}

// Takes the earliest match for each byte of part, which is enough to find a subsequence if there
// is one.
bool is_subsequence(std::string_view part, std::string_view whole)
{
    std::size_t at = 0;
    for (char c : whole)
        if (at < part.size() && part[at] == c) ++at;
    return at == part.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view filename(reinterpret_cast<const char*>(data), size);
    const auto cleaned = kelva::clean_installer_name(filename);
    const std::string expected = reference_kept(filename);

    if (!cleaned) {
        // Emptiness and length are judged before the kind, so a name of 129 bytes that ends in
        // ".exe" is still a bad name.
        const std::string_view predicted = expected.empty() || expected.size() > 128 ? bad_name : bad_kind;
        fuzz::require(cleaned.error() == predicted, "the refusal is the predicted one");
        fuzz::require(predicted == bad_name || !reference_kind_known(expected), "a known kind is not refused");
        return 0;
    }

    const std::string& name = *cleaned;
    fuzz::require(name == expected, "agrees with the reference cleaning");
    fuzz::require(!name.empty() && name.size() <= 128, "1 to 128 bytes");
    fuzz::require(std::all_of(name.begin(), name.end(), allowed_byte), "only letters, digits, '-', '.', '_'");
    fuzz::require(name.find_first_of("/\\") == std::string::npos, "no separator");
    fuzz::require(name.front() != '.' && name.back() != '.', "no dot at either end");
    fuzz::require(reference_kind_known(name) && kelva::installer_kind_of(name).has_value(), "an accepted kind");
    // Cleaning may only drop bytes. A cleaner that lowered the case or put in a substitute
    // character would fail here.
    fuzz::require(is_subsequence(name, filename), "made only of the page's own bytes, in order");

    // Only path arithmetic is done with this directory, and nothing is looked up on disk.
    const std::filesystem::path directory = "/update-directory";
    const std::filesystem::path joined = directory / name;
    fuzz::require(joined.parent_path() == directory && joined.filename() == name, "stays in the update directory");

    const auto again = kelva::clean_installer_name(name);
    fuzz::require(again && *again == name, "a cleaned name cleans to itself");
    return 0;
}
