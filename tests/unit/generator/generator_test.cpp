// Runs the real context generator on small inputs written to a temporary
// directory, and on the shipped manifest.

#include "webshell/facilities.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Namespace-scope constants of one file are initialised in the order they are written. The fixture
// directory and the PNG constants further down are built from this one, so it has to stay above
// them.
const fs::path source_dir = KELVA_SOURCE_DIR;
const fs::path fixtures = source_dir / "tests/fixtures/generator";

// Reads in binary mode, so PNG data arrives unchanged. A file that cannot be opened comes back as
// an empty string, without a failure of its own.
std::string read_bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

void write_bytes(const fs::path& file, const std::string& bytes)
{
    // Missing parents are made here, so a test can name a nested path such as
    // `web/deep/er/Page.HTML` without preparing its directories.
    fs::create_directories(file.parent_path());
    // The unnamed stream is closed at the end of the statement, so the bytes are in the file
    // before the generator or the compiler is started on it.
    std::ofstream(file, std::ios::binary) << bytes;
}

// Low byte first, as icon files store their numbers. With le32 on top, 100000 (0x186a0) becomes
// the bytes a0 86 01 00.
std::string le16(unsigned value) { return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8 & 0xff)}; }
std::string le32(std::uint32_t value) { return le16(value & 0xffff) + le16(value >> 16); }

// One image of an icon file: the edge written in its directory entry and its data.
struct IcoImage {
    // This is what the directory entry claims. It is not compared with the PNG, which lets a test
    // claim 32 for an image that is really 16x16.
    unsigned edge;
    std::string data;
};

// Builds the header, one directory entry for each image, then the image data in the same order.
// The default arguments give a valid icon header; tests pass others to get a file that must be
// refused.
std::string ico(const std::vector<IcoImage>& images, unsigned reserved = 0, unsigned type = 1)
{
    std::string header = le16(reserved) + le16(type) + le16(static_cast<unsigned>(images.size()));
    std::string data;
    // The first image starts right after the 6-byte header and the 16-byte entries: at 22 for one
    // image, at 38 for two. Each later one starts where the one before it ends.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const auto& image : images) {
        // The edge has a single byte in the entry, so 256 does not fit and is written as 0, as the
        // format lays down.
        const char edge = static_cast<char>(image.edge == 256 ? 0 : image.edge);
        // Width, height, colour count and a reserved byte come first, then one plane and 32 bits
        // per pixel. With the size and offset after them, the entry is exactly 16 bytes.
        header += std::string{edge, edge, 0, 0} + le16(1) + le16(32);
        header += le32(static_cast<std::uint32_t>(image.data.size())) + le32(offset);
        offset += static_cast<std::uint32_t>(image.data.size());
        data += image.data;
    }
    return header + data;
}

// 32x32 without alpha: the upper 16 rows #123456, the lower 16 rows #abcdef.
const std::string two_band_png = read_bytes(fixtures / "two-band-rgb-32.png");
// Serves as the second image of the good icon, as a web asset, and as the wrong-sized first image
// in the refused icons.
const std::string rgba16_png = read_bytes(fixtures / "rgba-16.png");

std::string two_band_rgba()
{
    // The PNG has no alpha, so the expected pixels carry 0xff as their fourth byte. That makes 32
    // * 32 * 4 = 4096 bytes, top row first.
    std::string pixels;
    for (int row = 0; row < 32; ++row)
        for (int column = 0; column < 32; ++column)
            pixels += row < 16 ? std::string("\x12\x34\x56\xff") : std::string("\xab\xcd\xef\xff");
    return pixels;
}

// The valid manifest that tests change one setting at a time. Its names differ from those of the
// shipped manifest, so a name fixed inside the generator would show up as a mismatch.
Json good_manifest()
{
    return Json::parse(R"({
      "productName": "Fixture-app",
      "version": "2.3.4",
      "identifier": "io.example.fixture",
      "programName": "fixture_app",
      "packageDescription": "Fixture — app",
      "frontendDir": "../web",
      "icons": ["icons/icon.ico"],
      "page": {"globalApi": true, "globalName": "fixtureHost", "assetScheme": "fixture-app",
               "callScheme": "fixture-call", "contentSecurityPolicy": null, "freezePrototype": false,
               "localFileProtocol": false},
      "windows": [],
      "tray": null,
      "plugins": null,
      "commands": ["tts_speak", "kelva_update_begin"],
      "accessPolicy": "access-policy.json"
    })");
}

// The valid policy that goes with good_manifest. Each command appears as a permission with dashes
// for underscores: `tts_speak` as `allow-tts-speak`. With the default Inputs the two placeholders
// become `panel.example.test` and `example.test`.
Json good_policy()
{
    return Json::parse(R"({
      "identifier": "fixture",
      "description": "fixture policy",
      "windows": ["main"],
      "local": true,
      "remote": [{"scheme": "https", "host": "$PANEL_HOST"}, {"scheme": "https", "host": "*.$PLATFORM_DOMAIN"}],
      "permissions": ["allow-tts-speak", "allow-kelva-update-begin", "core:app:default"]
    })");
}

// Everything one generator run is fed. A default object is valid as it stands, so a test sets only
// the fields it is about and hands the rest to generate() untouched.
struct Inputs {
    Json manifest = good_manifest();
    Json policy = good_policy();
    // Paths relative to the temporary root; the manifest sits in shell/.
    std::map<std::string, std::string> files{
        {"shell/icons/icon.ico", ico({{32, two_band_png}, {16, rgba16_png}})},
        {"web/index.html", "<p>hi</p>\n"},
        {"bridge.js", "const domain = \"@KELVA_PLATFORM_DOMAIN@\";\n// *.@KELVA_PLATFORM_DOMAIN@\n"},
    };
    // When set, this text is written in place of `manifest`, for content that a Json object cannot
    // express, such as JSON cut off in the middle.
    std::optional<std::string> raw_manifest;
    std::string panel_url = "https://panel.example.test/app/x?standalone=1";
    std::string platform_domain = "example.test";
    std::vector<std::string> extra_args; // "{root}" stands for the temporary root
};

// Owns one temporary directory and removes it with all its contents at the end of the scope.
// Copying is ruled out, because the first copy to go would delete the directory under the other.
class TempRoot {
public:
    TempRoot() : path_(make()) {}
    ~TempRoot() { fs::remove_all(path_); }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    const fs::path& path() const { return path_; }

private:
    static fs::path make()
    {
        // GLib replaces the six X's with a unique ending and returns an allocated name. The name
        // is copied into the path before it is freed.
        char* made = g_dir_make_tmp("kelva-generator-XXXXXX", nullptr);
        fs::path path = made ? made : "";
        g_free(made);
        return path;
    }
    fs::path path_;
};

struct ProgramRun {
    // Stays -1 when the program could not be started, and is set to -1 when it did not exit by
    // itself, for example after a signal.
    int status = -1;
    std::string out;
    std::string err;
};

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args)
{
    // GLib wants pointers to writable characters, so the arguments are copied. The pointers are
    // taken only once this vector is complete, because growing it could move the strings and leave
    // earlier pointers dangling.
    std::vector<std::string> copies{program};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : copies) argv.push_back(arg.data());
    // The argument array ends with a null pointer; there is no separate count.
    argv.push_back(nullptr);

    gchar* out = nullptr;
    gchar* err = nullptr;
    gint wait_status = 0;
    GError* error = nullptr;
    ProgramRun run;
    // PATH is not searched with these flags, so the program has to be given as a path. Both output
    // streams are collected until the child ends.
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &wait_status,
                      &error)) {
        ADD_FAILURE() << "cannot start " << program << ": " << error->message;
        g_error_free(error);
        return run;
    }
    // The wait status packs more than the exit code, so it is decoded first. A program killed by a
    // signal must not pass for one that returned 0.
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    // A std::string must not be assigned a null pointer, hence the fallback to empty text.
    run.out = out ? out : "";
    run.err = err ? err : "";
    g_free(out);
    g_free(err);
    return run;
}

// Turns two hexadecimal digits into one byte: `00ff0a22` gives a zero byte, 0xff, a newline and a
// quotation mark. Passing text this way lets bytes that are not valid JSON text come through the
// dump intact.
std::string unhex(const Json& text)
{
    const std::string digits = text.get<std::string>();
    std::string bytes;
    for (std::size_t at = 0; at + 1 < digits.size(); at += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(at, 2), nullptr, 16));
    return bytes;
}

// What a program built from one generated source holds, read back from the program itself.
struct CompiledContext {
    // The defaulted comparison goes member by member, which is what lets whole vectors of these be
    // compared in a single expectation.
    struct Asset {
        std::string path, mime_type, bytes;
        bool operator==(const Asset&) const = default;
    };
    struct Pattern {
        std::string scheme, host;
        // True for a policy host written with a leading `*.`. The host itself is then kept without
        // it: `*.example.test` is held as `example.test` with this set.
        bool subdomains;
        bool operator==(const Pattern&) const = default;
    };
    struct Grant {
        std::string window, context;
        // Position in remote_patterns of the pattern the grant belongs to, or -1 for a local
        // grant.
        int remote_pattern;
        bool operator==(const Grant&) const = default;
    };
    std::vector<std::string> identity; // name, version, identifier
    std::vector<Asset> assets;
    int icon_width = 0, icon_height = 0;
    // Four bytes per pixel, row by row from the top, the layout two_band_rgba() builds for
    // comparison.
    std::string icon_pixels;
    std::vector<Pattern> remote_patterns;
    // A vector of pairs and not a map, so the order of the commands can be checked and a command
    // written twice would be noticed.
    std::vector<std::pair<std::string, std::vector<Grant>>> commands;
    bool global_api = false;
    std::vector<std::string> page_names; // global, asset scheme, call scheme
    std::string bridge, panel_url, platform_domain;

    std::vector<std::string> command_names() const
    {
        std::vector<std::string> names;
        for (const auto& [name, grants] : commands) names.push_back(name);
        return names;
    }
};

// Compiles `source` with the probe that prints the context, runs it and reads what it printed.
std::optional<CompiledContext> compile(const std::string& source, const fs::path& scratch)
{
    // Both files go into the caller's temporary root, so they disappear with it.
    const fs::path file = scratch / "compiled_context.cpp";
    const fs::path program = scratch / "context_dump";
    write_bytes(file, source);
    // The generated file is built together with the probe, which supplies the program that prints.
    // `-w` silences warnings, so only real errors fill the text shown on failure.
    const ProgramRun built = run_program(KELVA_CXX_COMPILER,
                                         {"-std=c++23", "-w", "-I" + (source_dir / "webshell/include").string(),
                                          "-I" + (source_dir / "shell/src").string(),
                                          (source_dir / "tests/generator_probe/context_dump.cpp").string(),
                                          file.string(), "-o", program.string()});
    // The failure is recorded here together with the compiler's text. The empty result then stops
    // the calling test at its own check, before it reads a context that does not exist.
    if (built.status != 0) {
        ADD_FAILURE() << "the generated source does not compile:\n" << built.err;
        return std::nullopt;
    }
    const ProgramRun dumped = run_program(program.string(), {});
    if (dumped.status != 0) {
        ADD_FAILURE() << "the context dump failed: " << dumped.err;
        return std::nullopt;
    }
    // The dump is positional: assets, patterns, commands and grants are arrays, and the indexes
    // below must match the order in which the probe prints them. Text is hex-encoded, while
    // numbers, flags and the grant's context word are plain.
    const Json dump = Json::parse(dumped.out);
    CompiledContext context;
    for (const auto& field : dump["identity"]) context.identity.push_back(unhex(field));
    for (const auto& asset : dump["assets"]) context.assets.push_back({unhex(asset[0]), unhex(asset[1]), unhex(asset[2])});
    context.icon_width = dump["window_icon"][0];
    context.icon_height = dump["window_icon"][1];
    context.icon_pixels = unhex(dump["window_icon"][2]);
    for (const auto& pattern : dump["remote_patterns"])
        context.remote_patterns.push_back({unhex(pattern[0]), unhex(pattern[1]), pattern[2].get<bool>()});
    for (const auto& command : dump["commands"]) {
        // A command is its name followed by a list of grants, and a grant is a window, a context
        // and a pattern index.
        std::vector<CompiledContext::Grant> grants;
        for (const auto& grant : command[1]) grants.push_back({unhex(grant[0]), grant[1], grant[2]});
        context.commands.emplace_back(unhex(command[0]), std::move(grants));
    }
    context.global_api = dump["global_api"];
    for (const auto& name : dump["page_names"]) context.page_names.push_back(unhex(name));
    context.bridge = unhex(dump["bridge"]);
    context.panel_url = unhex(dump["panel_url"]);
    context.platform_domain = unhex(dump["platform_domain"]);
    return context;
}

// Result of one run. `source` is set whenever an output file exists, even after a failure, so a
// test can demand that a refused input left nothing behind. `context` is filled only after exit
// code 0.
struct GeneratorRun {
    int status = -1;
    std::string err;
    std::optional<std::string> source;
    std::optional<CompiledContext> context; // the source built and read back
};

GeneratorRun run_generator(const std::vector<std::string>& args)
{
    const ProgramRun run = run_program(KELVA_GENERATOR, args);
    // Source and context stay empty here, because this function does not know where the output
    // goes; generate() fills them in.
    return {run.status, run.err, std::nullopt, std::nullopt};
}

std::string replace_root(std::string text, const fs::path& root)
{
    // Searches again from the start after each replacement. That ends because the temporary path
    // does not itself contain the marker; 6 is the marker's length.
    for (auto at = text.find("{root}"); at != std::string::npos; at = text.find("{root}"))
        text.replace(at, 6, root.string());
    return text;
}

GeneratorRun generate(const Inputs& in)
{
    // Lives until the function returns. What a test needs is therefore read into the result first,
    // and no path below this root may be kept for later.
    TempRoot root;
    const fs::path shell = root.path() / "shell";
    write_bytes(shell / "manifest.json", in.raw_manifest.value_or(in.manifest.dump(2)));
    write_bytes(shell / "access-policy.json", in.policy.dump(2));
    for (const auto& [path, bytes] : in.files) write_bytes(root.path() / path, bytes);
    // The root is new, so this file cannot exist before the run. Finding it afterwards proves that
    // the generator wrote it.
    const fs::path output = root.path() / "out/generated_context.cpp";
    fs::create_directories(output.parent_path());

    std::vector<std::string> args{"--manifest",  (shell / "manifest.json").string(),
                                  "--bridge",    (root.path() / "bridge.js").string(),
                                  "--panel-url", in.panel_url,
                                  "--platform-domain", in.platform_domain,
                                  "--output",    output.string()};
    // Extra arguments go last. That is what leaves a lone `--frontend-dir` without a value, where
    // anywhere else it would swallow the next option.
    for (const auto& arg : in.extra_args) args.push_back(replace_root(arg, root.path()));
    GeneratorRun run = run_generator(args);
    if (fs::exists(output)) {
        run.source = read_bytes(output);
        // Building and running the probe is the costly part, and it makes sense only for a source
        // the generator finished with success.
        if (run.status == 0) run.context = compile(*run.source, root.path());
    }
    return run;
}

// Takes the expected commands from the shell's own facility table, so the tests follow a change
// there without a second list to keep up. The names are copied into strings to compare with the
// dump.
std::vector<std::string> facility_defaults(std::string_view facility)
{
    for (const auto& entry : webshell::builtin_facilities())
        if (entry.name == facility) return {entry.default_commands.begin(), entry.default_commands.end()};
    // A misspelt facility name fails the test here; an empty list alone could pass for a facility
    // without commands.
    ADD_FAILURE() << "no facility " << facility;
    return {};
}

TEST(Generator, WritesTheContextOfAGoodInput)
{
    Inputs in;
    struct AssetRow {
        std::string key;
        std::string mime_type;
        std::string bytes;
    };
    // Every key starts with a slash, so it is both the expected asset path and, after `web`, the
    // place of the file. The rows include an upper-case extension, unknown extensions, an empty
    // file and a name with a quotation mark and a backslash. The last content starts with a zero
    // byte, so its length is given explicitly.
    const AssetRow assets[] = {
        {"/index.html", "text/html", "<p>hi</p>\n"},
        {"/js/main.js", "text/javascript", "console.log(1);\n"},
        {"/css/site.css", "text/css", "body{}"},
        {"/img/logo.svg", "image/svg+xml", "<svg/>"},
        {"/img/dot.png", "image/png", rgba16_png},
        {"/data/conf.json", "application/json", "{\"a\":1}"},
        {"/favicon.ico", "image/vnd.microsoft.icon", ico({{16, rgba16_png}})},
        {"/deep/er/Page.HTML", "text/html", "<b>x</b>"},
        {"/notes.txt", "application/octet-stream", "plain"},
        {"/empty.bin", "application/octet-stream", ""},
        {"/quote\"and\\slash.js", "text/javascript", std::string("\0\xff\n\"", 4)},
    };
    for (const auto& asset : assets) in.files["web" + asset.key] = asset.bytes;

    const GeneratorRun run = generate(in);
    ASSERT_EQ(run.status, 0) << run.err;
    // Success must be silent: any text on the error stream fails the test, even with exit code 0.
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(run.context);
    const CompiledContext& context = *run.context;

    std::vector<CompiledContext::Asset> expected_assets;
    for (const auto& asset : assets) expected_assets.push_back({asset.key, asset.mime_type, asset.bytes});
    auto compiled_assets = context.assets;
    const auto by_path = [](const auto& a, const auto& b) { return a.path < b.path; };
    // Both lists are sorted by path, so the test demands the same assets but not a particular
    // order of them.
    std::ranges::sort(expected_assets, by_path);
    std::ranges::sort(compiled_assets, by_path);
    EXPECT_EQ(compiled_assets, expected_assets);

    EXPECT_EQ(context.icon_width, 32);
    EXPECT_EQ(context.icon_height, 32);
    // Compares every pixel, so swapped colour channels, flipped rows or a missing alpha byte would
    // all be caught.
    EXPECT_EQ(context.icon_pixels, two_band_rgba());

    EXPECT_EQ(context.identity, (std::vector<std::string>{"Fixture-app", "2.3.4", "io.example.fixture"}));
    EXPECT_TRUE(context.global_api);
    EXPECT_EQ(context.page_names, (std::vector<std::string>{"fixtureHost", "fixture-app", "fixture-call"}));

    // The first host is taken from the panel address. The second is the platform domain with its
    // `*.` turned into the subdomain flag.
    EXPECT_EQ(context.remote_patterns, (std::vector<CompiledContext::Pattern>{{"https", "panel.example.test", false},
                                                                              {"https", "example.test", true}}));
    // The manifest's commands come first, in their order, followed by the default set of `app`,
    // the one facility the policy names.
    std::vector<std::string> admitted{"tts_speak", "kelva_update_begin"};
    for (const auto& command : facility_defaults("app")) admitted.push_back(command);
    EXPECT_EQ(context.command_names(), admitted);
    // Each command gets one grant for local pages, since the policy says `local: true`, and one
    // for each of the two remote patterns, by index.
    const std::vector<CompiledContext::Grant> grants{{"main", "local", -1}, {"main", "remote", 0}, {"main", "remote", 1}};
    for (const auto& [name, command_grants] : context.commands) EXPECT_EQ(command_grants, grants) << name;

    // The token stands in the script twice, once inside a comment, and both places must be
    // replaced.
    EXPECT_EQ(context.bridge, "const domain = \"example.test\";\n// *.example.test\n");
    EXPECT_EQ(context.panel_url, "https://panel.example.test/app/x?standalone=1");
    EXPECT_EQ(context.platform_domain, "example.test");
}

// Checks what `$PANEL_HOST` stands for. An https address gives its own host, in lower case and
// without user name or default port. The other rows here fall back to `panel.` in front of the
// platform domain.
TEST(Generator, PanelHostComesFromThePanelAddressOrTheDomain)
{
    struct Row {
        std::string panel_url;
        std::string host;
    };
    const Row rows[] = {
        {"https://admin.example.test/app?standalone=1", "admin.example.test"},
        {"httpS://Admin.Example.TEST/x", "admin.example.test"},
        {"https://admin.example.test:443/x", "admin.example.test"},
        {"https://admin.example.test:0443/x", "admin.example.test"},
        {"https://admin.example.test:/x", "admin.example.test"},
        {"https://user@admin.example.test/", "admin.example.test"},
        // Not loaded from the network: the embedded start page.
        {"HTTPS://Admin.Example.TEST:8443/x", "panel.example.test"},
        {"file:///srv/panel/index.html", "panel.example.test"},
        {"kelva-app://localhost/index.html", "panel.example.test"},
        {"not an address", "panel.example.test"},
        // Another scheme that merely starts with "http": loaded, never trusted.
        {"http+x:opaque", "panel.example.test"},
        // Builds, and start-up stops with "invalid KELVA_PANEL_URL".
        {"https:///no-host", "panel.example.test"},
        {"https://", "panel.example.test"},
        {"https://exa mple.com/", "panel.example.test"},
        {"http", "panel.example.test"},
        {"", "panel.example.test"},
    };
    for (const auto& row : rows) {
        Inputs in;
        in.panel_url = row.panel_url;
        const GeneratorRun run = generate(in);
        ASSERT_EQ(run.status, 0) << row.panel_url << ": " << run.err;
        ASSERT_TRUE(run.context) << row.panel_url;
        // Checked before front() is called, which is undefined on an empty vector.
        ASSERT_FALSE(run.context->remote_patterns.empty()) << row.panel_url;
        EXPECT_EQ(run.context->remote_patterns.front(), (CompiledContext::Pattern{"https", row.host, false}))
            << row.panel_url;
    }
}

TEST(Generator, AReferenceBuildMayLoadAPanelThatIsNeverAdmitted)
{
    // A page served from loopback for comparison: it builds, and the policy trusts the
    // platform's panel host, never the address loaded.
    for (const char* panel_url : {"http://127.0.0.1:47621/index.html", "https://panel.example.test:8443/app"}) {
        Inputs in;
        in.panel_url = panel_url;
        // Without this option such addresses stop the generator: plain http and port 8443 both
        // have rows in StopsOnBrokenInputNamingFileAndKey.
        in.extra_args = {"--panel-never-admitted"};
        const GeneratorRun run = generate(in);
        ASSERT_EQ(run.status, 0) << panel_url << ": " << run.err;
        ASSERT_TRUE(run.context) << panel_url;
        ASSERT_FALSE(run.context->remote_patterns.empty()) << panel_url;
        EXPECT_EQ(run.context->remote_patterns.front(), (CompiledContext::Pattern{"https", "panel.example.test", false}))
            << panel_url;
    }
}

TEST(Generator, FrontendDirectoryCanBeGivenInstead)
{
    Inputs in;
    // The manifest points at a directory that does not exist, so the run can succeed only if the
    // option really replaces it. `web/index.html` is still written as well, and must not turn up
    // among the assets.
    in.manifest["frontendDir"] = "../absent";
    in.files["demo/index.html"] = "<i>demo</i>";
    in.extra_args = {"--frontend-dir", "{root}/demo"};
    const GeneratorRun run = generate(in);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(run.context);
    EXPECT_EQ(run.context->assets, (std::vector<CompiledContext::Asset>{{"/index.html", "text/html", "<i>demo</i>"}}));
}

TEST(Generator, StopsOnBrokenInputNamingFileAndKey)
{
    using Change = std::function<void(Inputs&)>;
    // These helpers return a change to apply later. They capture their text by value, because the
    // arguments are gone by the time a row is run.
    const auto host = [](std::string text) {
        return Change([text](Inputs& in) { in.policy["remote"][0]["host"] = text; });
    };
    const auto permission = [](std::size_t index, std::string name) {
        return Change([index, name](Inputs& in) { in.policy["permissions"][index] = name; });
    };
    const auto icon = [](std::string bytes) {
        return Change([bytes](Inputs& in) { in.files["shell/icons/icon.ico"] = bytes; });
    };
    const auto panel = [](std::string url) { return Change([url](Inputs& in) { in.panel_url = url; }); };
    const std::string good_ico = ico({{32, two_band_png}});
    std::string far_offset = good_ico;
    // Byte 18 is the offset field of the first entry: 6 bytes of header plus 12 into the entry.
    // The size stays correct, so only the position of the data is wrong.
    far_offset.replace(18, 4, le32(100000));
    std::string broken_png = two_band_png;
    // In a PNG the signature and the header chunk take the first 33 bytes. Overwriting from byte
    // 40 leaves the 32x32 size readable, so the file gets past the size check and fails only when
    // decoded.
    broken_png.replace(40, 20, std::string(20, 'x'));

    // `what` labels a row in failure messages. `fragment` has to occur somewhere in the error
    // text, so a row may leave out the file name at its front.
    struct Row {
        std::string what;
        Change change;
        std::string fragment;
    };
    // Each row breaks one thing in an otherwise valid input, so the message can be tied to that
    // change. Positions in messages count from 0: a change to the second permission must be
    // reported as `permissions[1]`.
    const Row rows[] = {
        {"missing frontend directory", [](Inputs& in) { in.manifest["frontendDir"] = "../gone"; },
         "manifest.json: frontendDir: no such directory"},
        {"frontend without index.html", [](Inputs& in) { in.files.erase("web/index.html"); in.files["web/a.js"] = ""; },
         "manifest.json: frontendDir: no index.html"},
        {"missing frontend override", [](Inputs& in) { in.extra_args = {"--frontend-dir", "{root}/gone"}; },
         "command line: --frontend-dir: no such directory"},
        {"misspelt permission", permission(1, "allow-tts-spaek"),
         "access-policy.json: permissions[1]: unknown permission `allow-tts-spaek`"},
        {"deny permission", permission(0, "deny-tts-speak"),
         "access-policy.json: permissions[0]: `deny-tts-speak` is a deny permission"},
        {"permission of an undeclared command", permission(0, "allow-tts-stop"),
         "permissions[0]: unknown permission `allow-tts-stop`"},
        {"unknown facility", permission(2, "core:clipboard:default"),
         "permissions[2]: unknown permission `core:clipboard:default`"},
        {"facility permission outside its default set", permission(2, "core:app:allow-name"),
         "permissions[2]: unknown permission `core:app:allow-name`"},
        {"facility without a set", permission(2, "core::default"),
         "permissions[2]: unknown permission `core::default`"},
        {"permission twice", permission(1, "allow-tts-speak"), "permissions[1]: `allow-tts-speak` is listed twice"},
        {"scheme other than http(s)", [](Inputs& in) { in.policy["remote"][1]["scheme"] = "ftp"; },
         "access-policy.json: remote[1].scheme: expected \"https\" or \"http\""},
        {"scheme with separator", [](Inputs& in) { in.policy["remote"][0]["scheme"] = "https:"; },
         "remote[0].scheme: expected"},
        {"host with port", host("panel.example.test:8443"), "remote[0].host: a pattern host takes no port"},
        {"host with path", host("panel.example.test/app"), "remote[0].host: a pattern host takes no path"},
        {"host with userinfo", host("me@panel.example.test"), "remote[0].host: a pattern host takes no user name"},
        {"star without dot", host("*example.test"), "remote[0].host: `*` stands only for a leading `*.`"},
        {"star inside", host("a.*.example.test"), "remote[0].host: `*` stands only for a leading `*.`"},
        {"bare star", host("*"), "remote[0].host: `*` stands only for a leading `*.`"},
        {"empty host", host(""), "remote[0].host: empty host"},
        {"star and nothing", host("*."), "remote[0].host: empty host"},
        {"empty label", host("panel..example.test"), "remote[0].host: not a host name"},
        {"trailing dot", host("panel.example.test."), "remote[0].host: not a host name"},
        {"placeholder with a tail", host("$PANEL_HOSTS"), "remote[0].host: unknown placeholder"},
        {"placeholder inside a name", host("x.$PLATFORM_DOMAIN"), "remote[0].host: unknown placeholder"},
        {"panel over plain http", panel("http://panel.example.test/app"),
         "KELVA_PANEL_URL: `http://panel.example.test/app`: plain http: the access policy admits https pages only"},
        {"panel on another port", panel("https://panel.example.test:8443/app"),
         "KELVA_PANEL_URL: `https://panel.example.test:8443/app`: port 8443: the access policy admits pages on the "
         "default https port only"},
        {"panel on port 80 over https", panel("https://panel.example.test:80/"), "KELVA_PANEL_URL: `https://panel.example.test:80/`: port 80"},
        {"panel host that is no host name", panel("https://[::1]/app"),
         "KELVA_PANEL_URL: `https://[::1]/app`: host `[::1]`: the access policy trusts host names only"},
        {"panel host with an underscore", panel("https://pa_nel.example.test/"), "KELVA_PANEL_URL: `https://pa_nel"},
        {"panel host with an escape", panel("https://p%61nel.example.test/"), "host `p%61nel.example.test`"},
        {"unknown key in the policy", [](Inputs& in) { in.policy["scopes"] = Json::array(); },
         "access-policy.json: scopes: unknown key"},
        {"unknown key in a pattern", [](Inputs& in) { in.policy["remote"][0]["port"] = 8443; },
         "access-policy.json: remote[0].port: unknown key"},
        {"policy without windows", [](Inputs& in) { in.policy["windows"] = Json::array(); },
         "access-policy.json: windows: must name at least one window"},
        {"policy field missing", [](Inputs& in) { in.policy.erase("local"); }, "access-policy.json: local: missing"},
        {"permissions not strings", [](Inputs& in) { in.policy["permissions"][0] = 7; },
         "access-policy.json: permissions[0]: expected a non-empty string"},
        {"manifest field missing", [](Inputs& in) { in.manifest.erase("identifier"); },
         "manifest.json: identifier: missing"},
        {"page setting missing", [](Inputs& in) { in.manifest["page"].erase("globalApi"); },
         "manifest.json: page.globalApi: missing"},
        {"page global not an identifier", [](Inputs& in) { in.manifest["page"]["globalName"] = "fixture-host"; },
         "manifest.json: page.globalName: `fixture-host` is not a JavaScript identifier"},
        {"page global a reserved word", [](Inputs& in) { in.manifest["page"]["globalName"] = "class"; },
         "manifest.json: page.globalName: `class` is not a JavaScript identifier"},
        {"page global that closes the script", [](Inputs& in) { in.manifest["page"]["globalName"] = "a'];alert(1);//"; },
         "manifest.json: page.globalName: `a'];alert(1);//` is not a JavaScript identifier"},
        {"asset scheme with upper case", [](Inputs& in) { in.manifest["page"]["assetScheme"] = "Fixture-app"; },
         "manifest.json: page.assetScheme: `Fixture-app` is not a URI scheme of lower-case ASCII"},
        {"call scheme with a colon", [](Inputs& in) { in.manifest["page"]["callScheme"] = "fixture:call"; },
         "manifest.json: page.callScheme: `fixture:call` is not a URI scheme of lower-case ASCII"},
        {"call scheme of the engine", [](Inputs& in) { in.manifest["page"]["callScheme"] = "blob"; },
         "manifest.json: page.callScheme: `blob` is a scheme of the web engine"},
        {"one scheme for assets and calls", [](Inputs& in) { in.manifest["page"]["callScheme"] = "fixture-app"; },
         "manifest.json: page.callScheme: is also the asset scheme"},
        {"page global missing", [](Inputs& in) { in.manifest["page"].erase("globalName"); },
         "manifest.json: page.globalName: missing"},
        {"unknown key in the manifest", [](Inputs& in) { in.manifest["devtools"] = true; },
         "manifest.json: devtools: unknown key"},
        {"unknown page setting", [](Inputs& in) { in.manifest["page"]["zoom"] = 2; },
         "manifest.json: page.zoom: unknown key"},
        {"content security policy",
         [](Inputs& in) { in.manifest["page"]["contentSecurityPolicy"] = "default-src 'self'"; },
         "manifest.json: page.contentSecurityPolicy: must be null"},
        {"frozen prototypes", [](Inputs& in) { in.manifest["page"]["freezePrototype"] = true; },
         "manifest.json: page.freezePrototype: must be false"},
        {"declared window", [](Inputs& in) { in.manifest["windows"] = Json::parse(R"([{"label":"main"}])"); },
         "manifest.json: windows: must be []"},
        {"tray", [](Inputs& in) { in.manifest["tray"] = Json::object(); }, "manifest.json: tray: must be null"},
        {"wrong type", [](Inputs& in) { in.manifest["version"] = 1; }, "manifest.json: version: expected a string"},
        {"manifest not JSON", [](Inputs& in) { in.raw_manifest = "{\"productName\": "; },
         "manifest.json: (top level): not valid JSON"},
        {"command not a name", [](Inputs& in) { in.manifest["commands"][1] = "Kelva_update_begin"; },
         "manifest.json: commands[1]: `Kelva_update_begin` is not a command name"},
        {"command twice", [](Inputs& in) { in.manifest["commands"][1] = "tts_speak"; },
         "manifest.json: commands[1]: `tts_speak` is listed twice"},
        {"icon list without .ico", [](Inputs& in) { in.manifest["icons"] = Json::array(); },
         "manifest.json: icons: no .ico file"},
        {"listed icon missing",
         [](Inputs& in) { in.manifest["icons"] = Json::parse(R"(["icons/32x32.png", "icons/icon.ico"])"); },
         "manifest.json: icons[0]: no such file"},
        {"first image 16x16", icon(ico({{16, rgba16_png}, {32, two_band_png}})),
         "icon.ico: first image: is 16x16, expected 32x32"},
        {"first image 256x256", icon(ico({{256, two_band_png}})), "icon.ico: first image: is 256x256, expected 32x32"},
        {"first image not PNG", icon(ico({{32, "BM" + std::string(60, '\0')}})),
         "icon.ico: first image: not PNG-compressed"},
        {"PNG smaller than its entry says", icon(ico({{32, rgba16_png}})),
         "icon.ico: first image: the PNG inside is not 32x32"},
        {"PNG that does not decode", icon(ico({{32, broken_png}})), "icon.ico: first image: PNG does not decode"},
        {"image outside the file", icon(far_offset), "icon.ico: first image: data lies outside the file"},
        {"reserved field set", icon(ico({{32, two_band_png}}, 1)), "icon.ico: header: not an icon file"},
        {"cursor, not icon", icon(ico({{32, two_band_png}}, 0, 2)), "icon.ico: header: not an icon file"},
        {"no image", icon(ico({})), "icon.ico: header: holds no image"},
        {"directory cut short", icon(good_ico.substr(0, 12)), "icon.ico: header: directory runs past the end"},
        {"shorter than a header", icon(std::string("\0\0\1", 3)),
         "icon.ico: header: shorter than the 6-byte icon header"},
        {"bridge without token", [](Inputs& in) { in.files["bridge.js"] = "const domain = 'kelva.io';\n"; },
         "bridge.js: @KELVA_PLATFORM_DOMAIN@: token not found"},
        {"missing bridge", [](Inputs& in) { in.files.erase("bridge.js"); }, "bridge.js: (file): cannot read"},
        {"domain that would break the script", [](Inputs& in) { in.platform_domain = "x.io\";alert(1);//"; },
         "command line: --platform-domain: not a lower-case host name"},
        {"empty domain", [](Inputs& in) { in.platform_domain = ""; },
         "command line: --platform-domain: not a lower-case host name"},
        {"unknown option", [](Inputs& in) { in.extra_args = {"--verbose", "1"}; },
         "command line: --verbose: unknown option"},
        {"option without value", [](Inputs& in) { in.extra_args = {"--frontend-dir"}; },
         "command line: --frontend-dir: needs a value"},
    };
    for (const auto& row : rows) {
        // A new set of inputs for each row, so the changes do not add up from one row to the next.
        Inputs in;
        row.change(in);
        const GeneratorRun run = generate(in);
        // A crash would pass this line too, as its status is -1. The expected fragment in the next
        // check is what tells a proper refusal from a crash.
        EXPECT_NE(run.status, 0) << row.what;
        EXPECT_NE(run.err.find(row.fragment), std::string::npos) << row.what << ": " << run.err;
        // The first newline must also be the last character, which means exactly one line of
        // output. Empty output fails as well.
        EXPECT_TRUE(run.err.ends_with('\n') && run.err.find('\n') == run.err.size() - 1)
            << row.what << ": not one line: " << run.err;
        // `source` is set if the output file exists at all, so this demands that a refused input
        // leave no file, not even a partial one.
        EXPECT_FALSE(run.source) << row.what << ": wrote an output";
    }
}

// Uses the real manifest with the policy, icon and page it names. Only the bridge script is made
// here, and the address and domain are fixed, so the expected values below have to change together
// with the shipped files.
TEST(Generator, ShippedManifestCompilesToTheMainWindowPolicy)
{
    TempRoot root;
    write_bytes(root.path() / "bridge.js", "const d = '@KELVA_PLATFORM_DOMAIN@';\n");
    const fs::path output = root.path() / "generated_context.cpp";
    // Calls the generator directly, since generate() would write a manifest of its own.
    const GeneratorRun run = run_generator({"--manifest", (source_dir / "shell/manifest.json").string(), "--bridge",
                                   (root.path() / "bridge.js").string(), "--panel-url",
                                   "https://panel.kelva.io/app/workspace-admin?standalone=1", "--platform-domain",
                                   "kelva.io", "--output", output.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The compiled program is written to the temporary root, next to the generated source, and not
    // into the source tree.
    const auto context = compile(read_bytes(output), root.path());
    ASSERT_TRUE(context);

    EXPECT_EQ(context->identity,
              (std::vector<std::string>{"Kelva-workspace-admin", "1.0.0", "io.kelva.desktop.workspace-admin"}));
    // The names the panel's pages and the remote panel rely on.
    EXPECT_EQ(context->page_names, (std::vector<std::string>{"kelvaShell", "kelva-app", "kelva-ipc"}));
    // The exact panel host comes first and the domain with its subdomains second. The pattern
    // indexes 0 and 1 in the grants below refer to this order.
    EXPECT_EQ(context->remote_patterns, (std::vector<CompiledContext::Pattern>{{"https", "panel.kelva.io", false},
                                                                               {"https", "kelva.io", true}}));
    // The comparison is by order: first the manifest's six commands, then the default set of each
    // facility in the sequence of the loop. Moving a facility in the policy would therefore fail
    // here too.
    std::vector<std::string> admitted{"tts_available",      "tts_speak",          "tts_stop",
                                      "kelva_update_begin", "kelva_update_chunk", "kelva_update_install"};
    for (const auto facility : {"app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"})
        for (const auto& command : facility_defaults(facility)) admitted.push_back(command);
    EXPECT_EQ(context->command_names(), admitted);
    const std::vector<CompiledContext::Grant> grants{{"main", "local", -1}, {"main", "remote", 0}, {"main", "remote", 1}};
    // Checked for each command by name, so a failure tells which one is reachable from too many or
    // too few places.
    for (const auto& [name, command_grants] : context->commands) EXPECT_EQ(command_grants, grants) << name;

    // The start page is the only asset.
    EXPECT_EQ(context->assets, (std::vector<CompiledContext::Asset>{
                                   {"/index.html", "text/html", read_bytes(source_dir / "dist-stub/index.html")}}));
}

TEST(ShippedFiles, StartPageIsAnEmptyDocumentWithANote)
{
    const std::string page = read_bytes(source_dir / "dist-stub/index.html");
    // Stops the test if the opening differs, because the text up to the end of the note is
    // examined next.
    ASSERT_TRUE(page.starts_with("<!doctype html>\n<!--"));
    const auto comment_end = page.find("-->\n");
    ASSERT_NE(comment_end, std::string::npos);
    // The 4 skips the `-->` and its newline. What follows must match to the last byte, so nothing
    // can be added to the page after the note.
    EXPECT_EQ(page.substr(comment_end + 4), "<html><body></body></html>\n");
    const std::string comment = page.substr(0, comment_end);
    // The count covers the text before the end of the note, including the newline after the
    // doctype, so the note itself must contain at least two more.
    EXPECT_GT(std::count(comment.begin(), comment.end(), '\n'), 2) << "the note spans several lines";
    EXPECT_EQ(comment.find("<script"), std::string::npos);
}

TEST(ShippedFiles, IconFileHoldsSixPngImagesInOrder)
{
    const std::string bytes = read_bytes(source_dir / "shell/icons/icon.ico");
    // Reads two bytes, low one first. The casts keep a byte such as 0x89 from turning negative.
    // at() throws beyond the end, so a file cut short fails the test and is not read out of
    // bounds.
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned char>(bytes.at(at)) | static_cast<unsigned char>(bytes.at(at + 1)) << 8;
    };
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
    };
    ASSERT_EQ(u16(0), 0);
    ASSERT_EQ(u16(2), 1);
    // The 32-pixel image has to stay first: the generator refuses an icon whose first image has
    // another size. The rest of the order is fixed by this list alone.
    const unsigned edges[] = {32, 16, 24, 48, 64, 256};
    // Stops on a different count, because the loop below reads one directory entry for each
    // expected edge.
    ASSERT_EQ(static_cast<std::size_t>(u16(4)), std::size(edges));
    for (std::size_t i = 0; i < std::size(edges); ++i) {
        // Entries are 16 bytes each after the 6-byte header, so the one for image 2 starts at 38.
        const std::size_t entry = 6 + 16 * i;
        const unsigned edge = static_cast<unsigned char>(bytes.at(entry));
        // A stored 0 means 256, the one edge in the list that does not fit into a byte.
        EXPECT_EQ(edge == 0 ? 256 : edge, edges[i]) << "image " << i;
        EXPECT_EQ(u16(entry + 6), 32) << "image " << i << " bits per pixel";
        // The entry holds the size of the data at byte 8 and its place in the file at byte 12, so
        // the arguments are position first, then length.
        const std::string png = bytes.substr(u32(entry + 12), u32(entry + 8));
        ASSERT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n")) << "image " << i;
        // IHDR: width and height (big-endian), bit depth 8, colour type 6 (RGBA).
        const auto be32 = [&](std::size_t at) {
            // PNG numbers have their high byte first, the reverse of the icon directory. Each byte
            // is widened to 32 unsigned bits before the shift, so a high bit does not land in a
            // sign.
            return static_cast<std::uint32_t>(static_cast<unsigned char>(png.at(at))) << 24 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(png.at(at + 1))) << 16 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(png.at(at + 2))) << 8 |
                   static_cast<unsigned char>(png.at(at + 3));
        };
        // The width is at byte 16: 8 bytes of signature, 4 of chunk length and 4 of chunk type
        // come before it. Together with the height it must agree with the directory entry's edge.
        EXPECT_EQ(be32(16), edges[i]) << "image " << i;
        EXPECT_EQ(be32(20), edges[i]) << "image " << i;
        EXPECT_EQ(png.at(24), 8) << "image " << i;
        EXPECT_EQ(png.at(25), 6) << "image " << i;
    }
}

} // namespace
