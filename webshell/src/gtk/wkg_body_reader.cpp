#include "gtk/wkg_body_reader.hpp"

#include "core/callback_guard.hpp"
#include "glib/glib_owned.hpp"

#include "webshell/call_request.hpp"

#include <algorithm>

namespace webshell {
namespace {

// Most bodies are small; a large one's buffer doubles, by at most 4 MiB at a
// time. Reads may return less than asked: the buffer grows only once it is
// full, so that each byte of it is allocated and cleared once.
constexpr std::size_t first_buffer_size = 16 * 1024;
constexpr std::size_t largest_growth = 4 * 1024 * 1024;

} // namespace

// Reads straight into the body's own buffer (bodies are megabytes during a
// hand-off) and stops one read past the size limit, so that the parser can
// refuse the body without holding all of it.
class BodyReader {
public:
    BodyReader(BodyReads& reads, GInputStream* stream, BodyBudget::Ticket ticket, BodyReads::Done done)
        : reads_(reads), stream_(glib::Owned<GInputStream>::ref(stream)), ticket_(ticket), done_(std::move(done))
    {
    }
    BodyReader(const BodyReader&) = delete;
    BodyReader& operator=(const BodyReader&) = delete;

    // Reads on, or waits in the budget's queue; on failure the call learns why.
    void read_more() noexcept
    {
        try {
            if (filled_ == data_.size()) {
                const std::size_t growth = std::clamp(data_.size(), first_buffer_size, largest_growth);
                if (!reads_.budget_.try_grow(ticket_, growth)) {
                    reads_.waiting_.push_back(this);
                    return;
                }
                data_.resize(data_.size() + growth);
            }
            g_input_stream_read_async(stream_.get(), data_.data() + filled_, data_.size() - filled_, G_PRIORITY_DEFAULT,
                                      nullptr, &BodyReader::on_read, this);
        } catch (const std::exception& error) {
            finish(std::unexpected(std::string("internal error: ") + error.what()));
        }
    }

private:
    static void on_read(GObject* source, GAsyncResult* result, gpointer data) noexcept
    {
        auto* reader = static_cast<BodyReader*>(data);
        GError* error = nullptr;
        const gssize size = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
        try {
            if (size < 0) {
                std::string reason = malformed_call(std::string("body could not be read: ") + error->message);
                g_clear_error(&error);
                reader->finish(std::unexpected(std::move(reason)));
                return;
            }
            reader->filled_ += static_cast<std::size_t>(size);
            if (size == 0 || reader->filled_ > max_call_body_bytes) {
                reader->data_.resize(reader->filled_);
                reader->finish(std::move(reader->data_));
                return;
            }
        } catch (const std::exception& failure) {
            g_clear_error(&error);
            reader->finish(std::unexpected(std::string("internal error: ") + failure.what()));
            return;
        }
        reader->read_more();
    }

    void finish(BodyReads::Body body) noexcept
    {
        guard_callback("call body", [&] { done_(std::move(body)); });
        delete this;
    }

    BodyReads& reads_;
    glib::Owned<GInputStream> stream_;
    BodyBudget::Ticket ticket_;
    BodyReads::Done done_;
    std::string data_;
    std::size_t filled_ = 0;
};

void BodyReads::read(GInputStream* body, BodyBudget::Ticket ticket, Done done)
{
    if (!body) {
        done(std::string());
        return;
    }
    (new BodyReader(*this, body, ticket, std::move(done)))->read_more();
}

void BodyReads::leave(BodyBudget::Ticket ticket)
{
    budget_.leave(ticket);
    queue_.post([this] { resume_waiting(); });
}

void BodyReads::resume_waiting()
{
    std::vector<BodyReader*> waiting;
    waiting.swap(waiting_);
    // Each goes back to the queue's end if there is still no room for it.
    for (BodyReader* reader : waiting) reader->read_more();
}

} // namespace webshell
