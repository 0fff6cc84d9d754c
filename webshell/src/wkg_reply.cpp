/*
 * Turns the outcome of a call into the JSON response that ends its request. Success and failure
 * both travel as status 200, told apart by `ok` and by whether the result stands under `value` or
 * `error`; the stream's line count goes along in either case. The response headers are built
 * separately, because they depend on the caller's origin.
 */
#include "wkg_reply.hpp"

namespace webshell {

SoupMessageHeaders* reply_headers(const std::string& origin, const char* content_type)
{
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Set here as well: these headers replace the response's own content type.
    soup_message_headers_replace(headers, "Content-Type", content_type);
    // A refused caller may read its refusal; it gets nothing else.
    if (!origin.empty()) soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    return headers;
}

void finish_call(WebKitURISchemeRequest* request, const std::string& origin, const Outcome& outcome,
                 std::uint64_t stream_lines)
{
    const Json answer = outcome.ok() ? outcome.value() : Json(outcome.error_text());
    Json reply{{"ok", outcome.ok()}, {outcome.ok() ? "value" : "error", answer}, {"n", stream_lines}};
    // Ill-formed UTF-8 is replaced, as dump would otherwise throw. The bytes below point into this
    // string without a copy, and the free function deletes it when their last reference goes.
    auto* text = new std::string(reply.dump(-1, ' ', false, Json::error_handler_t::replace));
    GBytes* bytes = g_bytes_new_with_free_func(text->data(), text->size(),
                                               [](gpointer owned) { delete static_cast<std::string*>(owned); }, text);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, "application/json");
    // The response takes over the new headers, so they are not released here.
    webkit_uri_scheme_response_set_http_headers(response, reply_headers(origin, "application/json"));
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

} // namespace webshell
