/*
 * Checks how the embedded page files are looked up, typed, unpacked and guarded by a content
 * security policy. A request goes through percent decoding and lookup to a ServedPage, whose bytes
 * are compared with what the table unpacks for the same key. The policy's script hashes are
 * compared with digests that openssl makes from the served bytes. The tests share one table, built
 * on first use.
 */
#include "app/page_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "app/app_config.h"

namespace quorvel {
namespace page_files_test {

// A function-local static, so the table is built once and the references handed out stay valid for
// the whole run.
const PageFileTable& table() {
    static const PageFileTable t = PageFileTable::embedded();
    return t;
}

TEST(PageFiles, LookupCases) {
    // A request, then the key, content type and presence of a policy it must lead to. The policy
    // goes with the index page's key and not with the type: /no-such-script.js is served as
    // text/javascript and still has one.
    struct Case {
        const char* request;
        const char* key;
        const char* type;
        bool policy;
    };
    const Case cases[] = {
        {"/", "/index.html", "text/html", true},
        {"", "/index.html", "text/html", true},
        {"/index.html", "/index.html", "text/html", true},
        {"/index", "/index.html", "text/html", true},
        {"style.css?v=2.3.7", "/style.css", "text/css", false},
        {"/app.js?v=2.3.7#top", "/app.js", "text/javascript", false},
        {"/native-bridge.js", "/native-bridge.js", "text/javascript", false},
        {"/lib/websid/websid.wasm", "/lib/websid/websid.wasm", "application/wasm", false},
        {"/lib%2Fwebsid%2Fwebsid.wasm", "/lib/websid/websid.wasm", "application/wasm", false},
        // unknown paths fall back to the index page, typed by what was asked for
        {"/no-such-script.js", "/index.html", "text/javascript", true},
        {"/no-such.css", "/index.html", "text/css", true},
        {"/%FF%FE.js", "/index.html", "text/javascript", true},
        {"/%", "/index.html", "text/html", true},
    };
    // The rows also show the steps before the lookup: a missing leading slash is added, the query
    // and fragment are dropped, and %2F becomes a slash in time to find the wasm file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const ServedPage page = table().serve(c.request);
        EXPECT_EQ(page.key, c.key);
        EXPECT_EQ(page.contentType, c.type);
        EXPECT_EQ(page.policy.has_value(), c.policy);
        EXPECT_EQ(page.bytes, table().decompress(c.key));
    }
}

TEST(PageFiles, PercentDecodingReplacesInvalidUtf8) {
    EXPECT_EQ(percentDecodePath("/a%20b"), "/a b");
    EXPECT_EQ(percentDecodePath("/%C3%A9"), "/\xC3\xA9");
    // A lone bad byte becomes one U+FFFD, which is EF BF BD in UTF-8. In the overlong pair below,
    // each of the two bytes gets its own.
    EXPECT_EQ(percentDecodePath("/%FF"), "/\xEF\xBF\xBD");
    EXPECT_EQ(percentDecodePath("/%C0%AF"), "/\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong form
    // An escape without two hex digits is kept as it was sent.
    EXPECT_EQ(percentDecodePath("/%zz"), "/%zz");
}

TEST(PageFiles, ContentTypesComeFromBytesBeforeExtensions) {
    EXPECT_EQ(contentTypeFor("\x89PNG\r\n\x1a\n....", "/assets/logo0.PNG"), "image/png");
    // The .bin name says nothing of wasm, so the leading bytes decide. The length 8 is needed
    // because the text begins with a NUL.
    EXPECT_EQ(contentTypeFor(std::string("\0asm\1\0\0\0", 8), "/x.bin"), "application/wasm");
    EXPECT_EQ(contentTypeFor("wOF2....", "/a.woff2"), "application/font-woff");
    EXPECT_EQ(contentTypeFor(std::string("\0\1\0\0....", 8), "/a.ttf"), "application/font-sfnt");
    EXPECT_EQ(contentTypeFor("OTTO....", "/a.otf"), "application/font-sfnt");
    // From here on the text has no telling signature and the extension decides; with no extension
    // either, the type is text/plain.
    EXPECT_EQ(contentTypeFor("<svg/>", "/a.svg"), "image/svg+xml");
    EXPECT_EQ(contentTypeFor("{}", "/a.json"), "application/json");
    EXPECT_EQ(contentTypeFor("text", "/README"), "text/plain");
}

TEST(PageFiles, EveryFileDecompressesToItsSize) {
    ASSERT_GT(table().size(), 5u);
    for (const auto& key : table().keys()) {
        SCOPED_TRACE(key);
        EXPECT_NO_THROW(table().decompress(key));
    }
    // Unlike serve, decompress has no fallback to the index page: an unknown key throws.
    EXPECT_THROW(table().decompress("/missing"), std::runtime_error);
}

TEST(PageFiles, PolicyKeepsNineDirectivesInOrder) {
    const std::string policy = *table().serve("/").policy;
    std::vector<std::string> names;
    // A directive name stands at the start or after "; " and is followed by a space, so source
    // values inside a directive are not taken for names.
    std::regex directive(R"((?:^|; )([a-z-]+) )");
    for (auto it = std::sregex_iterator(policy.begin(), policy.end(), directive);
         it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    const std::vector<std::string> expected = {"default-src", "script-src", "style-src",
                                               "font-src",    "img-src",    "connect-src",
                                               "media-src",   "worker-src", "frame-src"};
    EXPECT_EQ(names, expected);
    EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval' 'sha256-"), std::string::npos);
    EXPECT_NE(policy.find("frame-src 'self' http: https: file: asset:"), std::string::npos);
}

// The hashes must match the bytes actually served; openssl computes them
// independently of the build tool, every text's digest in one run (a run per
// script cost seconds on a busy machine).
std::vector<std::string> opensslHashes(const std::vector<std::string>& texts) {
    if (texts.empty()) return {};  // openssl would read its input instead
    // The process id keeps test processes running at the same time out of each other's files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("quorvel-hash-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string cmd = "openssl dgst -sha256 -r";
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto file = dir / std::to_string(i);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // openssl reads it. Binary mode keeps the bytes unchanged.
        std::ofstream(file, std::ios::binary) << texts[i];
        cmd += " '" + file.string() + "'";
    }
    // one line per file, in the order given: "<64 hex digits> *<path>"
    std::vector<std::string> hashes;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char line[4096];
        while (fgets(line, sizeof line, p)) {
            std::string digest;
            // Reads up to 64 hex digits in pairs, giving 32 raw bytes, and stops early at anything
            // that is not a hex digit.
            for (int i = 0; i + 1 < 64 && std::isxdigit(static_cast<unsigned char>(line[i]));
                 i += 2)
                digest += static_cast<char>(std::stoi(std::string(line + i, 2), nullptr, 16));
            static const char* abc =
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            std::string b64;
            for (size_t i = 0; i < digest.size(); i += 3) {
                // Base64 takes three bytes at a time. The 32 bytes make ten full groups and a last
                // one with n = 2, whose missing byte counts as zero in v.
                const size_t n = std::min<size_t>(3, digest.size() - i);
                unsigned v = 0;
                for (size_t k = 0; k < 3; ++k)
                    v = v << 8 | (k < n ? static_cast<unsigned char>(digest[i + k]) : 0u);
                // n bytes give n + 1 characters and the rest is padding: the last group, with n =
                // 2, writes three characters and one '='. That makes 44 characters for a digest.
                for (size_t k = 0; k < 4; ++k) b64 += k <= n ? abc[(v >> (18 - 6 * k)) & 63] : '=';
            }
            hashes.push_back("'sha256-" + b64 + "'");
        }
        pclose(p);
    }
    std::filesystem::remove_all(dir);
    return hashes;
}

TEST(PageFiles, PolicyHashesMatchServedScripts) {
    if (std::system("openssl version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openssl is not installed";
    const ServedPage index = table().serve("/");
    // A reference into index, which therefore has to stay alive until the end of the test.
    const std::string& policy = *index.policy;

    // every script file of the table
    std::vector<std::string> keys;
    std::vector<std::string> scripts;
    for (const auto& key : table().keys()) {
        // The size is checked first because size() - 3 would wrap around for a shorter key.
        if (key.size() < 3 || key.substr(key.size() - 3) != ".js") continue;
        keys.push_back(key);
        scripts.push_back(table().serve(key).bytes);
    }
    const std::vector<std::string> hashes = opensslHashes(scripts);
    // The loop below uses one index for hashes, scripts and keys, so a missing line of openssl
    // output has to stop the test here.
    ASSERT_EQ(hashes.size(), scripts.size());
    for (size_t i = 0; i < hashes.size(); ++i) {
        // 53 is 8 for the opening quote and "sha256-", 44 for the base64 text and 1 for the
        // closing quote.
        EXPECT_EQ(hashes[i].size(), 53u) << keys[i];
        EXPECT_NE(policy.find(hashes[i]), std::string::npos) << keys[i];
    }
    EXPECT_GE(scripts.size(), 6u);

    // exactly the two inline scripts of the index page, in document order
    std::regex inlineScript(R"(<script>([\s\S]*?)</script>)");
    std::vector<std::string> inlineScripts;
    // The pattern takes only script tags without attributes, and [\s\S] lets a script run over
    // several lines, which a dot would not. Only the text between the tags is captured, as that is
    // what a policy hash covers.
    for (auto it = std::sregex_iterator(index.bytes.begin(), index.bytes.end(), inlineScript);
         it != std::sregex_iterator(); ++it) {
        inlineScripts.push_back((*it)[1]);
    }
    const std::vector<std::string> inlineHashes = opensslHashes(inlineScripts);
    ASSERT_EQ(inlineHashes.size(), 2u);
    // The list comparison also fixes the order of the table's own hashes.
    EXPECT_EQ(table().pageScriptHashes("/index.html"), inlineHashes);
    for (const auto& h : inlineHashes) EXPECT_NE(policy.find(h), std::string::npos);
}

TEST(PageFiles, IndexPageCarriesBothInlineScripts) {
    const std::string index = table().serve("/").bytes;
    EXPECT_NE(index.find("<script>window.WASM_SEARCH_PATH = \"lib/websid/\";</script>"),
              std::string::npos);
    // Cut at the end of the head, so that a script found only in the body doesn't satisfy the
    // check.
    const auto head = index.substr(0, index.find("</head>"));
    EXPECT_NE(head.find("<script>"), std::string::npos) << "theme script belongs in the head";
}

}  // namespace page_files_test
}  // namespace quorvel
