/*
 * Keeps numbered lines and hands them to one poller at a time. append stores a line and completes
 * a held poll; poll drops what was acknowledged, then answers at once or holds its completion;
 * expire answers the held one empty.
 */
#include "win32/w32_polled_stream.hpp"

#include <utility>

namespace webshell {

std::vector<std::string> PolledStream::lines_after(std::uint64_t after) const
{
    std::vector<std::string> lines;
    for (std::uint64_t number = std::max(after + 1, first_kept_); number <= last(); ++number)
        lines.push_back(kept_[number - first_kept_]);
    return lines;
}

bool PolledStream::append(std::string line)
{
    if (closed_) return false;
    kept_.push_back(std::move(line));
    if (kept_.size() > bound_) {
        closed_ = true;
        // Moving past the dropped lines keeps last() steady: 1 with 3 kept becomes 4 with none,
        // and last() stays 3.
        first_kept_ += kept_.size();
        kept_.clear();
        expire();
        return false;
    }
    if (held_) {
        Held held = std::move(*held_);
        // Cleared before the call, since the completion may poll again and be held anew.
        held_.reset();
        held.done(lines_after(held.after), last());
    }
    return true;
}

void PolledStream::poll(std::uint64_t after, Completion done)
{
    while (!kept_.empty() && first_kept_ <= after) {
        kept_.pop_front();
        ++first_kept_;
    }
    auto lines = lines_after(after);
    if (!lines.empty() || closed_) {
        done(std::move(lines), last());
        return;
    }
    expire(); // one poll is held at a time: the newer one takes over
    held_ = Held{after, std::move(done)};
}

void PolledStream::expire()
{
    if (!held_) return;
    Held held = std::move(*held_);
    held_.reset();
    held.done({}, last());
}

std::string poll_answer(const std::vector<std::string>& lines, std::uint64_t last, bool closed)
{
    std::string body = R"({"last":)" + std::to_string(last) + R"(,"closed":)" + (closed ? "true" : "false") + "}\n";
    for (const auto& line : lines) body += line + '\n';
    return body;
}

} // namespace webshell
