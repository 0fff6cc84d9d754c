/*
 * Pins how a panel address becomes window content or an error text. Text that does not begin with
 * lower-case http gives the start page asset and no URL parts. Other text has to parse as a URL,
 * and is then passed on unchanged beside its scheme, host and port, or refused with a reason. An
 * ASSERT ends its test at the first bad row, so later rows of that table go unchecked.
 */
#include "main/panel_address.hpp"

#include <gtest/gtest.h>

namespace {

using Kind = webshell::WindowContent::Kind;

TEST(PanelAddress, AddressesNotStartingWithHttpShowTheStartPage)
{
    for (const char* address : {"", "kelva-embedded", "HTTP://x", "ftp://a"}) {
        const auto read = kelva::read_panel_address(address);
        ASSERT_TRUE(read) << address;
        EXPECT_EQ(read->content.kind, Kind::asset) << address;
        EXPECT_FALSE(read->url) << address;
    }
}

TEST(PanelAddress, WebAddressesAreKeptAsWritten)
{
    // Nothing is normalised: the zero-padded port 00080, the user info and the %41 host come back
    // byte for byte.
    for (const char* address :
         {"https://panel.kelva.io/app/workspace-admin?standalone=1", "http://127.0.0.1:8080/", "https://[::1]:443/x",
          "https://[fe80::1%25eth0]/", "https://a:/", "https://u:p@host/", "https://host/a b?q=[#f#g",
          "https://host/%C3%A9", "https://%41/", "http+x:opaque", "https://h:00080/", "https://[::ffff:1.2.3.4]/"}) {
        const auto read = kelva::read_panel_address(address);
        ASSERT_TRUE(read) << address << ": " << read.error();
        EXPECT_EQ(read->content.kind, Kind::external);
        EXPECT_EQ(read->content.address, address);
        EXPECT_TRUE(read->url) << address;
    }
}

TEST(PanelAddress, WebAddressesGiveTheirSchemeHostAndPortAsWritten)
{
    struct Case {
        const char* address;
        webshell::UrlParts parts;
    };
    const Case cases[] = {
        {"httpS://Admin.Example:8443/x", {"httpS", "Admin.Example", "8443"}},
        {"https://u:p@host/", {"https", "host", ""}},
        {"https://[::1]:443/x", {"https", "[::1]", "443"}},
        {"https://a:/", {"https", "a", ""}},
        {"http+x:opaque", {"http+x", std::nullopt, ""}},
    };
    for (const Case& c : cases) {
        const auto read = kelva::read_panel_address(c.address);
        ASSERT_TRUE(read && read->url) << c.address;
        EXPECT_EQ(read->url->scheme, c.parts.scheme) << c.address;
        EXPECT_EQ(read->url->host, c.parts.host) << c.address;
        EXPECT_EQ(read->url->port, c.parts.port) << c.address;
    }
}

TEST(PanelAddress, MalformedWebAddressesSayWhy)
{
    struct Case {
        const char* address;
        const char* reason;
    };
    // 65536 is one above the highest port, and the twenty-digit port would overflow 64 bits yet
    // must still be reported as out of range. [::1%eth0] fails as percent-encoding because t is no
    // hex digit, while [::1%25] decodes and then fails on its empty zone. https:host lacks the two
    // slashes, so its host counts as empty, though http+x:opaque may go without one.
    const Case cases[] = {
        {"http", "no scheme"},
        {"http_x://a", "no scheme"},
        {"https:", "empty host"},
        {"https://", "empty host"},
        {"http:///path", "empty host"},
        {"https:host", "empty host"},
        {"https://host/%zz", "invalid percent-encoding"},
        {"https://host/%4", "invalid percent-encoding"},
        {"https://host?%", "invalid percent-encoding"},
        {"https://host/%00", "NUL in address"},
        {"https://host/%FF", "not UTF-8 once decoded"},
        {"https://host/\xFF", "not UTF-8 once decoded"},
        {"https://[::1/", "invalid IPv6 address"},
        {"https://[1.2.3.4]/", "invalid IPv6 address"},
        {"https://[1::2::3]/", "invalid IPv6 address"},
        {"https://[1:2:3:4:5:6:7:8:9]/", "invalid IPv6 address"},
        {"https://[::01.2.3.4]/", "invalid IPv6 address"},
        {"https://[::1%eth0]/", "invalid percent-encoding"},
        {"https://[::1%25]/", "invalid IPv6 address"},
        {"https://[::1]x/", "invalid IPv6 address"},
        {"https://host:8x/", "invalid port"},
        {"https://host:1:2/", "invalid port"},
        {"https://host:+80/", "invalid port"},
        {"https://host:65536/", "port out of range"},
        {"https://host:99999999999999999999/", "port out of range"},
        {"https://caf\xC3\xA9.example/", "non-ASCII host name"},
        {"https://caf%C3%A9.example/", "non-ASCII host name"},
        {"https://exa mple.com/", "invalid host name"},
        {"https://host<x>/", "invalid host name"},
        {"https://a\\b/", "invalid host name"},
    };
    for (const Case& c : cases) {
        const auto read = kelva::read_panel_address(c.address);
        ASSERT_FALSE(read) << c.address;
        EXPECT_EQ(read.error(), c.reason) << c.address;
    }
}

} // namespace
