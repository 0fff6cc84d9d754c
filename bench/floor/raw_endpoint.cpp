/*
 * Answers requests to a custom URI scheme on the main loop. `/echo` reads the body and drops it,
 * `/append` and `/truncate` write it to the configured file, and other paths fail with ENOENT.
 * `serve` chooses the open flags, `receive` puts request, body stream and descriptor into a
 * heap-allocated Upload, and that object alternates between reading and writing until `finish`
 * replies and deletes it.
 */
#include "raw_endpoint.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace {

constexpr gsize read_size = 1024 * 1024;

struct Endpoint {
    std::string file_path;
};

// The errno value becomes a GIO error code, for example ENOENT becomes G_IO_ERROR_NOT_FOUND. The
// error stays ours after the call, hence the free.
void fail(WebKitURISchemeRequest* request, int error_number)
{
    GError* error = g_error_new_literal(G_IO_ERROR, g_io_error_from_errno(error_number), g_strerror(error_number));
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void answer(WebKitURISchemeRequest* request, const std::string& text)
{
    // g_bytes_new copies the text, so the stream can still be read after the caller's string is
    // gone.
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(text.size()));
    webkit_uri_scheme_response_set_content_type(response, "text/plain");
    // The page is on another origin; without this it could not read the reply.
    const char* origin =
        soup_message_headers_get_one(webkit_uri_scheme_request_get_http_headers(request), "Origin");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin ? origin : "*");
    // Ownership of `headers` passes to the response here, which is why it is missing from the
    // releases below.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

bool write_all(int fd, const char* data, gsize size)
{
    while (size > 0) {
        // write may take less than asked: if 4096 bytes of a 1048576-byte piece go out, the next
        // round starts 4096 further on with 1044480 left.
        const ssize_t written = write(fd, data, size);
        // An interrupted call wrote nothing, so the same range is tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<gsize>(written);
    }
    return true;
}

// One request body, read in large pieces without blocking the loop; each piece
// goes to `fd` (or nowhere when it is -1), then the reply is the file's size.
struct Upload {
    WebKitURISchemeRequest* request;
    GInputStream* body;
    int fd;

    void read_more()
    {
        // The callback gets a bare `this`, so the object must stay alive until `on_read` runs. The
        // next read starts only from there, which keeps the pieces in order.
        g_input_stream_read_bytes_async(body, read_size, G_PRIORITY_DEFAULT, nullptr, &Upload::on_read, this);
    }

    static void on_read(GObject* source, GAsyncResult* result, gpointer data)
    {
        auto* upload = static_cast<Upload*>(data);
        // No error details are requested, so a failed read of whatever kind shows up as null and
        // is reported as EIO.
        GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, nullptr);
        if (!bytes) return upload->finish(EIO);
        gsize size = 0;
        const auto* piece = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // An empty piece marks the end of the body and has nothing to write.
        const bool stored = size == 0 || upload->fd < 0 || write_all(upload->fd, piece, size);
        // errno is saved before the release below, which could overwrite it.
        const int write_error = stored ? 0 : errno;
        g_bytes_unref(bytes);
        if (!stored) return upload->finish(write_error);
        if (size == 0) return upload->finish(0);
        upload->read_more();
    }

    // Ends the upload on success and failure alike. It deletes the object, so callers must return
    // without touching it again. Appending 10 bytes to a 90-byte file is answered with "100",
    // provided nothing else writes to it.
    void finish(int error_number)
    {
        struct stat status {};
        // The size has to be read while the descriptor is still open.
        if (error_number == 0 && fd >= 0 && fstat(fd, &status) != 0) error_number = errno;
        if (error_number != 0)
            fail(request, error_number);
        else
            answer(request, fd >= 0 ? std::to_string(status.st_size) : "ok");
        if (fd >= 0) close(fd);
        g_object_unref(body);
        g_object_unref(request);
        delete this;
    }
};

void receive(WebKitURISchemeRequest* request, int fd)
{
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    // A request without a body gets an empty stream, so its first read reports the end and the
    // usual reply follows.
    if (!body) body = g_memory_input_stream_new();
    else g_object_ref(body);
    (new Upload{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), body, fd})->read_more();
}

void serve(WebKitURISchemeRequest* request, gpointer data)
{
    const auto& endpoint = *static_cast<const Endpoint*>(data);
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    if (path == "/echo") return receive(request, -1);
    // `/append` lacks O_CREAT and fails when the file does not exist yet; `/truncate` creates or
    // empties it.
    const int flags = path == "/append" ? O_WRONLY | O_APPEND | O_CLOEXEC
                      : path == "/truncate" ? O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC
                                            : -1;
    if (flags == -1) return fail(request, ENOENT);
    const int fd = open(endpoint.file_path.c_str(), flags, 0600);
    if (fd < 0) return fail(request, errno);
    receive(request, fd);
}

} // namespace

void register_raw_endpoint(WebKitWebContext* context, std::string file_path)
{
    // The registration owns the Endpoint and deletes it through the callback; `serve` only borrows
    // it.
    webkit_web_context_register_uri_scheme(context, raw_scheme, serve, new Endpoint{std::move(file_path)},
                                           [](gpointer data) { delete static_cast<Endpoint*>(data); });
    // Marking the scheme secure lets an https page call it without being stopped as mixed content.
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                          raw_scheme);
}
