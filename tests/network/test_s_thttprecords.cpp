// The request and result records on their own: URL building, bodies and their ownership, and
// the result rule with no network check present (which counts as full access).
#include "s_thttprequest.h"
#include "s_thttpresult.h"
#include "tapihostpool.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

// The pool is cut down to a single host so that the case with an empty host has one possible
// outcome. Pool state outlives a request, hence the reset at both ends.
TEST(S_THttpRequest, TheUrlIsSchemeHostApiPathAndForAGetTheQuery)
{
    ResetApiHostsToDefaults();
    ASSERT_TRUE(SetApiHosts({"pool.example:8443"}));
    // For a GET the raw body is appended as it stands, including its own question mark and the
    // encoded %2F. For a POST the same field is the body and must not leak into the URL.
    const struct
    {
        const char* name;
        int method;
        bool https;
        QString host;
        QByteArray raw;
        QString url;
    } cases[] = {
        {"GET with its query", s_THttpRequest::kGet, true, "h.example", "?auth_token=t&x=%2F",
         "https://h.example/api/p/q?auth_token=t&x=%2F"},
        {"POST: the raw body is no query", s_THttpRequest::kPost, true, "h.example", "?a=1", "https://h.example/api/p/q"},
        {"plain HTTP", s_THttpRequest::kPut, false, "h.example", "", "http://h.example/api/p/q"},
        {"the pool's host", s_THttpRequest::kDelete, true, "", "", "https://pool.example:8443/api/p/q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_THttpRequest request;
        // A request built without arguments starts with HTTPS off, unlike the constructors that
        // take a path, which turn it on.
        EXPECT_FALSE(request.IsHttps());
        request.SetMethod(c.method);
        request.SetPath("p/q");
        request.SetHttps(c.https);
        request.SetHost(c.host);
        request.SetRawBody(c.raw);
        EXPECT_EQ(request.BuildUrl(), c.url);
        EXPECT_EQ(request.GetNetworkRequest().url().toString(QUrl::FullyEncoded), c.url);
        EXPECT_FALSE(request.GetHost().isEmpty());  // the chosen host is kept
    }
    EXPECT_EQ(GetCurrentApiHostIndex(), 0);
    // The cut is made at the first question mark, so a second one inside the query goes with it
    // and no part of the token remains.
    EXPECT_EQ(s_THttpRequest::WithoutQuery("https://h/api/x?auth_token=secret?more"), "https://h/api/x");
    EXPECT_EQ(s_THttpRequest::WithoutQuery("https://h/api/x"), "https://h/api/x");
    ResetApiHostsToDefaults();
}

// A request holds either raw bytes or a JSON tree. Setting one drops the other, and GetBodyBytes
// returns whichever is present, printing a tree without spaces.
TEST(S_THttpRequest, OneBodyAtATime)
{
    s_THttpRequest get("users/readaccount", "?auth_token=t");
    EXPECT_EQ(get.GetMethod(), s_THttpRequest::kGet);
    EXPECT_TRUE(get.IsHttps());
    EXPECT_EQ(get.GetBodyBytes(), "?auth_token=t");

    // The request takes over the parsed tree. The caller must not delete it or use it after the
    // body has been replaced.
    s_THttpRequest post(s_THttpRequest::kPost, "x", cJSON_Parse(R"({ "a" : [1, 2], "b" : { "c" : "d" } })"));
    EXPECT_TRUE(post.IsHttps());
    EXPECT_EQ(post.GetBodyBytes(), R"({"a":[1,2],"b":{"c":"d"}})");
    post.SetRawBody("raw");
    EXPECT_EQ(post.GetJSON(), nullptr);
    EXPECT_EQ(post.GetBodyBytes(), "raw");
    post.SetJSON(cJSON_Parse(R"({"k":"v"})"));
    EXPECT_TRUE(post.GetRawBody().isEmpty());
    EXPECT_EQ(post.GetBodyBytes(), R"({"k":"v"})");
    post.SetJSON(cJSON_Parse("{}"));  // the replaced tree is freed (leak checkers see it)
    EXPECT_EQ(post.GetBodyBytes(), "{}");
    // A null tree leaves the request with no body at all; the earlier raw text does not come back.
    post.SetJSON(nullptr);
    EXPECT_EQ(post.GetBodyBytes(), "");
}

// 200 and 201 become 0, the success code, and 0 and 1 both become 1. Other codes stay as they are.
// The host is marked as failed for 0, 1, 2 and 501, but not for 500 or 503, where the code is just
// passed on.
TEST(S_THttpResult, TheResultRule)
{
    const struct
    {
        int incoming;
        int code;
        bool marksTheHost;
    } cases[] = {
        {0, 1, true},     {1, 1, true},     {2, 2, true},     {501, 501, true},  {200, 0, false},
        {201, 0, false},  {204, 204, false}, {401, 401, false}, {404, 404, false}, {500, 500, false},
        {666, 666, false}, {503, 503, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.incoming);
        // A failed mark stays in the pool, so each result starts from a reset pool. CurrentHost
        // has to run before the result is built, because constructing the result is what marks the
        // current host.
        ResetApiHostsToDefaults();
        CurrentHost();
        const int current = GetCurrentApiHostIndex();
        const s_THttpResult text(c.incoming, QString());
        EXPECT_EQ(text.GetCode(), c.code);
        EXPECT_EQ(IsApiHostFailed(current), c.marksTheHost);

        ResetApiHostsToDefaults();
        CurrentHost();
        const s_THttpResult bytes(c.incoming, QByteArray("b"));
        EXPECT_EQ(bytes.GetCode(), c.code);
        EXPECT_EQ(IsApiHostFailed(GetCurrentApiHostIndex()), c.marksTheHost);
    }
    ResetApiHostsToDefaults();
}

// The argument type selects the treatment: a QString is parsed and its text is not kept, a
// QByteArray is kept and not parsed, even if it holds valid JSON. cJSON refuses nesting beyond
// 1000 levels by default, so 5000 gives no tree and 500 does.
TEST(S_THttpResult, TheBodyIsParsedOrKept)
{
    const struct
    {
        const char* name;
        QString body;
        bool tree;
    } cases[] = {
        {"an object", R"({"a":"b"})", true},
        {"an array", "[1,2]", true},
        {"empty", "", false},
        {"html", "<html>", false},
        {"cut short", R"({"a":)", false},
        {"nested past the limit", QString(5000, '[') + QString(5000, ']'), false},
        {"nested within the limit", QString(500, '[') + QString(500, ']'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const s_THttpResult parsed(200, c.body);
        EXPECT_EQ(parsed.GetJSON() != nullptr, c.tree);
        EXPECT_TRUE(parsed.GetBytes().isEmpty());
        const s_THttpResult raw(200, c.body.toUtf8());
        EXPECT_EQ(raw.GetJSON(), nullptr);
        EXPECT_EQ(raw.GetBytes(), c.body.toUtf8());
    }
}
