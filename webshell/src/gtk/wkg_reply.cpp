/*
 * Turns an Outcome into a JSON response and finishes the engine's request with it. The body string
 * is handed to a GBytes, which the stream and response then read without a further copy.
 */
#include "gtk/wkg_reply.hpp"

#include "core/call_reply.hpp"
#include "glib/glib_owned.hpp"

namespace webshell {

SoupMessageHeaders* reply_headers(const std::string& origin, const char* content_type)
{
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The content type is set here as well: these headers replace the response's own.
    for (const auto& [name, value] : call_reply_headers(origin, content_type))
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    return headers;
}

void finish_call(WebKitURISchemeRequest* request, const std::string& origin, const Outcome& outcome,
                 std::uint64_t stream_lines)
{
    // Freed by the GBytes through its free function once the last reader lets go, which may be
    // after this function returns.
    auto* text = new std::string(call_reply_body(outcome, stream_lines));
    const auto bytes = glib::Owned<GBytes>::adopt(
        g_bytes_new_with_free_func(text->data(), text->size(), &glib::delete_owned<std::string>, text));
    const auto stream = glib::Owned<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    const auto response = glib::Owned<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    // A failed call gets 200 as well; the body tells success from error.
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), "application/json");
    // The response takes ownership of the headers, so they are not freed here.
    webkit_uri_scheme_response_set_http_headers(response.get(), reply_headers(origin, "application/json"));
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

} // namespace webshell
