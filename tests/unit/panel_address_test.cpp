#include "main/panel_address.hpp"

#include <gtest/gtest.h>

namespace {

using Kind = webshell::WindowContent::Kind;

TEST(PanelAddress, AddressesNotStartingWithHttpShowTheStartPage)
{
    for (const char* address : {"", "kelva-embedded", "HTTP://x", "ftp://a"}) {
        const auto content = kelva::resolve_panel_address(address);
        ASSERT_TRUE(content) << address;
        EXPECT_EQ(content->kind, Kind::asset) << address;
    }
}

TEST(PanelAddress, WebAddressesAreKeptAsWritten)
{
    for (const char* address :
         {"https://panel.kelva.io/app/workspace-admin?standalone=1", "http://127.0.0.1:8080/", "https://[::1]:443/x",
          "https://[fe80::1%25eth0]/", "https://a:/", "https://u:p@host/", "https://host/a b?q=[#f#g",
          "https://host/%C3%A9", "https://%41/", "http+x:opaque", "https://h:00080/", "https://[::ffff:1.2.3.4]/"}) {
        const auto content = kelva::resolve_panel_address(address);
        ASSERT_TRUE(content) << address << ": " << content.error();
        EXPECT_EQ(content->kind, Kind::external);
        EXPECT_EQ(content->address, address);
    }
}

TEST(PanelAddress, MalformedWebAddressesSayWhy)
{
    struct Case {
        const char* address;
        const char* reason;
    };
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
    };
    for (const Case& c : cases) {
        const auto content = kelva::resolve_panel_address(c.address);
        ASSERT_FALSE(content) << c.address;
        EXPECT_EQ(content.error(), c.reason) << c.address;
    }
}

} // namespace
