/*
 * Takes paths apart and joins them purely as text, without touching the file system or resolving
 * "." and "..".
 */
#include "core/slash_paths.hpp"

namespace webshell {

std::string slash_basename(std::string_view path)
{
    if (path.empty()) return ".";
    const auto last = path.find_last_not_of('/');
    if (last == std::string_view::npos) return "/";
    // In "/a/b//" last is 3 and the slash before it 2, so the result is "b".
    const auto slash = path.find_last_of('/', last);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    return std::string(path.substr(start, last + 1 - start));
}

std::string slash_dirname(std::string_view path)
{
    // Unlike in slash_basename a trailing slash counts: "a/b/" gives "a/b". For "a//b" end moves
    // from 2 to 0, giving "a".
    auto end = path.rfind('/');
    if (end == std::string_view::npos) return ".";
    while (end > 0 && path[end] == '/') --end;
    return std::string(path.substr(0, end + 1));
}

std::string slash_join(std::span<const std::string> parts)
{
    std::string joined;
    bool first = true;
    bool have_leading = false;
    std::string_view single_part; // a first part made only of slashes is the answer by itself
    bool single = false;
    std::string_view trailing;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        const std::string_view whole = part;
        const auto start = whole.find_first_not_of('/');
        const std::string_view inner =
            start == std::string_view::npos ? std::string_view() : whole.substr(start, whole.find_last_not_of('/') + 1 - start);
        const std::size_t inner_start = start == std::string_view::npos ? whole.size() : start;
        // Overwritten by each non-empty part, so only the last one's slashes survive: "/a/" and
        // "//b//" join to "/a/b//".
        trailing = start == std::string_view::npos ? whole : whole.substr(inner_start + inner.size());
        if (!have_leading) {
            if (start == std::string_view::npos) {
                single = true;
                single_part = whole;
            }
            joined.append(whole.substr(0, inner_start));
            have_leading = true;
        } else {
            single = false;
        }
        if (inner.empty()) continue;
        if (!first) joined += '/';
        joined.append(inner);
        first = false;
    }
    // A lone "///" is both leading and trailing and would otherwise come out doubled.
    if (single) return std::string(single_part);
    joined.append(trailing);
    return joined;
}

} // namespace webshell
