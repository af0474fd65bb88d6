/*
 * Checks JSON decoding and encoding against the engine's global map and list tables, then the maps
 * that finished HTTP requests produce. A nested container is stored as a value with a map or list
 * mark whose real is the handle, and script functions hand that handle out as a plain real. Where
 * the mark itself matters, the tests therefore read or fill g_DSMaps and g_DSLists directly. The
 * HTTP test sends requests to a local server and lets each request's own callback build its map,
 * one request at a time, since the ids are checked in order.
 */
#include "FileFunctionFixture.h"

#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Host/Http/HostHttp.h"
#include "support/HttpServer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using vl_test::Arg;
using Json = vl_test::FileFunctionTest;

// The stored value of a key of a map, kind and real as held.
ScriptValue Held(int32_t map, const char* key)
{
    // The value only borrows the key's text for the lookup; the cast is needed because ScriptValue
    // holds a non-const pointer.
    const ScriptValue k{VALUE_STRING, const_cast<char*>(key), 0};
    const CDS_Map* m = g_DSMaps.Get(map);
    const CDS_MapEntry* e = m ? m->FindValue(&k) : nullptr;
    // A missing map or key gives kind -1, so a caller's kind check fails plainly and no null entry
    // is followed.
    return e ? e->GetValue() : ScriptValue{-1, nullptr, 0};
}

TEST_F(Json, DecodeBuildsNestedMapsAndLists)
{
    const double h = Real("json_decode", {"{ \"a\": 1, \"b\": [true, null, \"x\", {\"z\": false}, [7]], "
                                          "\"c\": {\"d\": 2.5}, \"e\": null, \"f\": 1e3 }"});
    ASSERT_GE(h, 0);
    EXPECT_EQ(Real("ds_map_size", {h}), 4) << "a null member is skipped";
    EXPECT_EQ(Real("ds_map_find_value", {h, "a"}), 1);
    EXPECT_EQ(Real("ds_map_find_value", {h, "f"}), 1000);

    const ScriptValue b = Held(int32_t(h), "b");
    EXPECT_EQ(b.kind, VALUE_LIST_MARK);
    const ScriptValue c = Held(int32_t(h), "c");
    EXPECT_EQ(c.kind, VALUE_MAP_MARK);
    EXPECT_LT(b.real, h);
    EXPECT_LT(c.real, h) << "nested containers take their handles first";
    vl_test::Out found = Call("ds_map_find_value", {h, "b"});
    EXPECT_EQ(found.kind, VALUE_REAL) << "game code reads a reference as its handle";
    EXPECT_EQ(found.real, b.real);

    EXPECT_EQ(Real("ds_list_size", {b.real}), 5);
    EXPECT_EQ(Real("ds_list_find_value", {b.real, 0}), 1);
    EXPECT_EQ(Real("ds_list_find_value", {b.real, 1}), 0) << "a null element is 0";
    EXPECT_EQ(Str("ds_list_find_value", {b.real, 2}), "x");
    // Read from the slot itself, because ds_list_find_value would return the handle without its
    // mark.
    const ScriptValue inner = g_DSLists.Get(int32_t(b.real))->m_pSlots[3];
    EXPECT_EQ(inner.kind, VALUE_MAP_MARK);
    const ScriptValue asReal{VALUE_REAL, nullptr, inner.real};
    EXPECT_EQ(DS_CompareValues(&inner, &asReal), 0) << "a reference compares as its handle";
    const ScriptValue text{VALUE_STRING, const_cast<char*>(""), 0};
    EXPECT_NE(DS_CompareValues(&inner, &text), 0);
    EXPECT_EQ(Real("ds_map_find_value", {inner.real, "z"}), 0);
    EXPECT_EQ(g_DSLists.Get(int32_t(b.real))->m_pSlots[4].kind, VALUE_LIST_MARK);
    EXPECT_EQ(Real("ds_map_find_value", {c.real, "d"}), 2.5);

    // An object whose only member is null is still an object: it gives an empty map, not a
    // refusal.
    const double only = Real("json_decode", {"{\"a\": null}"});
    EXPECT_EQ(Real("ds_map_size", {only}), 0);

    // A map holds the handles of its nested containers and does not own them. Code that destroys
    // only the outer map must destroy the inner ones itself.
    Call("ds_map_destroy", {h});
    EXPECT_EQ(Real("ds_map_find_value", {c.real, "d"}), 2.5)
        << "destroying the outer map keeps the nested ones";
    EXPECT_EQ(LastError(), "");
}

TEST_F(Json, TextThatIsNoObjectIsWrappedOrRefused)
{
    // Text that is not taken as an object is stored whole under the key "default", arrays
    // included, and with its spaces. Braces alone do not decide: {oops} is wrapped, while the
    // unfinished { "a": is refused with -1. Reals arrive with two decimals, so 3 becomes "3.00".
    struct Row
    {
        Arg text;
        const char* defaultValue; // nullptr: refused
    };
    const Row rows[] = {
        {"hello", "hello"},      {"[1,2]", "[1,2]"},           {3, "3.00"},
        {-0.125, "-0.12"},       {"  {oops}  ", "  {oops}  "}, {"", ""},
        {"say \"hi\"", nullptr}, {"{ \"a\": ", nullptr},       {Arg::NoText(), ""},
    };
    for (const Row& r : rows)
    {
        const double h = Real("json_decode", {r.text});
        if (!r.defaultValue)
        {
            EXPECT_EQ(h, -1) << (r.text.text ? r.text.text : "");
            continue;
        }
        ASSERT_GE(h, 0) << r.defaultValue;
        EXPECT_EQ(Str("ds_map_find_value", {h, "default"}), r.defaultValue);
    }
    EXPECT_EQ(Str("ds_map_find_value", {Real("json_decode"), "default"}), "0.00") << "no argument reads as 0";
}

TEST_F(Json, EncodePrintsTheExactForm)
{
    const double m = Real("ds_map_create");
    Call("ds_map_add", {m, "a", 1});
    Call("ds_map_add", {m, "b", "x"});
    const std::string text = Str("json_encode", {m});
    // The order of keys in a map is not promised, so the expected text follows whichever key came
    // out first.
    const bool aFirst = text.find("\"a\"") < text.find("\"b\"");
    EXPECT_EQ(text, aFirst ? "{ \"a\": 1.000000, \"b\": \"x\" }" : "{ \"b\": \"x\", \"a\": 1.000000 }");

    const double keys = Real("ds_map_create");
    Call("ds_map_add", {keys, 2.7, 0.25});
    // A real key is written as a whole number in quotes with its fraction cut off: 2.7 gives "2",
    // not "3".
    EXPECT_EQ(Str("json_encode", {keys}), "{ \"2\": 0.250000 }");
    EXPECT_EQ(Str("json_encode", {Real("ds_map_create")}), "{ }");

    const double esc = Real("ds_map_create");
    Call("ds_map_add", {esc, "s", "t\tab/\\ \"q\" \x01\n\xC3\xA9"});
    EXPECT_EQ(Str("json_encode", {esc}), "{ \"s\": \"t\\tab\\/\\\\ \\\"q\\\" \\u0001\\n\xC3\xA9\" }");

    // Handles that name no map give an empty text and, as the check below shows, no error report.
    EXPECT_EQ(Str("json_encode", {999}), "");
    EXPECT_EQ(Str("json_encode", {-1}), "");
    EXPECT_EQ(LastError(), "");
}

TEST_F(Json, EncodeWalksReferencesAndStopsOnCycles)
{
    const int32_t outer = int32_t(Real("ds_map_create"));
    const int32_t list = int32_t(Real("ds_list_create"));
    const int32_t empty = int32_t(Real("ds_list_create"));
    Call("ds_list_add", {list, 1.5});
    Call("ds_list_add", {list, "s"});
    // References are built by hand and added straight to the tables. A handle added as an ordinary
    // real would be encoded as a number.
    const ScriptValue emptyRef{VALUE_LIST_MARK, nullptr, double(empty)};
    g_DSLists.Get(list)->Add(&emptyRef);
    const ScriptValue listRef{VALUE_LIST_MARK, nullptr, double(list)};
    const ScriptValue k{VALUE_STRING, const_cast<char*>("l"), 0};
    g_DSMaps.Get(outer)->Add(&k, &listRef);
    EXPECT_EQ(Str("json_encode", {outer}), "{ \"l\": [ 1.500000, \"s\", [ ] ] }");

    // A reference to nothing, and a map that holds itself, become null.
    const ScriptValue dangling{VALUE_MAP_MARK, nullptr, 4000};
    const ScriptValue self{VALUE_MAP_MARK, nullptr, double(outer)};
    const ScriptValue k2{VALUE_STRING, const_cast<char*>("me"), 0};
    const ScriptValue k3{VALUE_STRING, const_cast<char*>("none"), 0};
    g_DSMaps.Get(outer)->Add(&k2, &self);
    g_DSMaps.Get(outer)->Add(&k3, &dangling);
    // With three keys in no fixed order, only the two members of interest are searched for.
    const std::string text = Str("json_encode", {outer});
    EXPECT_NE(text.find("\"me\": null"), std::string::npos) << text;
    EXPECT_NE(text.find("\"none\": null"), std::string::npos) << text;

    // Two maps that hold each other twice over: bounded however it branches.
    const int32_t a = int32_t(Real("ds_map_create"));
    const int32_t b = int32_t(Real("ds_map_create"));
    const ScriptValue refA{VALUE_MAP_MARK, nullptr, double(a)}, refB{VALUE_MAP_MARK, nullptr, double(b)};
    // Each map holds the other under both keys. Encoding goes from a into b and writes null where
    // it would enter a again, so the two keys of a give two nulls each, four in all.
    for (const char* key : {"x", "y"})
    {
        const ScriptValue kk{VALUE_STRING, const_cast<char*>(key), 0};
        g_DSMaps.Get(a)->Add(&kk, &refB);
        g_DSMaps.Get(b)->Add(&kk, &refA);
    }
    // Only the length is compared: x and y may come out in either order, but the number of
    // characters stays the same.
    EXPECT_EQ(Str("json_encode", {a}).size(), std::string("{ \"x\": { \"x\": null, \"y\": null }, "
                                                          "\"y\": { \"x\": null, \"y\": null } }")
                                                  .size());
}

TEST_F(Json, DecodeThenEncodeKeepsTheStructure)
{
    const double h = Real("json_decode", {"{\"list\": [1, {\"k\": \"v\"}, []]}"});
    EXPECT_EQ(Str("json_encode", {h}), "{ \"list\": [ 1.000000, { \"k\": \"v\" }, [ ] ] }");
    // The same round trip from game code, where the handle found under 'n' goes straight into
    // ds_list_find_value. The outer single quotes belong to the way Run shows a string result.
    EXPECT_EQ(Run("var m; m = json_decode('{\"n\": [2, \"t\"]}');"
                  "return json_encode(m) + string(ds_list_find_value(ds_map_find_value(m, 'n'), 1));"),
              "'{ \"n\": [ 2.000000, \"t\" ] }t'");
}

// The map a finished request hands to its event, made by the request's own callback.
int32_t ResultMap(int32_t id)
{
    HTTP_REQ_CONTEXT* r = Http_TakeFinished(Http_NextId());
    EXPECT_NE(r, nullptr);
    // EXPECT_NE does not leave the function, and ASSERT cannot be used in one that returns a
    // value, so the null case needs its own way out.
    if (!r) return -1;
    EXPECT_EQ(r->id, id);
    int32_t map = -1;
    // The callback creates the map and stores its handle in map. The request taken from the
    // finished ones is deleted here, while the map stays for the test to read.
    EXPECT_EQ(r->process(r, r->userData, &map), 62);
    delete r;
    return map;
}

TEST_F(Json, HttpAnswersBecomeResultMaps)
{
    // Starts the ids at 0, which the expected 0, 1 and 2 below rely on.
    Http_Reset();
    // The server echoes the method, a space and the body, so a GET without a body answers "GET "
    // with the space at its end. Only /missing gets a 404 with nothing in it.
    vl_test::TestHttpServer server(
        [](const vl_test::HttpRequestSeen& q)
        {
            if (q.target == "/missing") return vl_test::HttpReply{vl_test::HttpAnswer(404, "")};
            return vl_test::HttpReply{vl_test::HttpAnswer(200, q.method + " " + q.body)};
        });
    const std::string get = server.Url("/get?x=1"), post = server.Url("/post"),
                      missing = server.Url("/missing");
    EXPECT_EQ(Real("http_get", {get.c_str()}), 0);
    int32_t m = ResultMap(0);
    EXPECT_EQ(Real("ds_map_find_value", {m, "id"}), 0);
    EXPECT_EQ(Str("ds_map_find_value", {m, "url"}), get);
    EXPECT_EQ(Str("ds_map_find_value", {m, "result"}), "GET ");
    EXPECT_EQ(Real("ds_map_find_value", {m, "http_status"}), 200);
    EXPECT_EQ(Real("ds_map_find_value", {m, "status"}), 0);
    EXPECT_EQ(Real("http_post_string", {post.c_str(), "a=1&b=2"}), 1);
    m = ResultMap(1);
    EXPECT_EQ(Str("ds_map_find_value", {m, "result"}), "POST a=1&b=2");
    // An empty body is a failed answer that still carries its status.
    EXPECT_EQ(Real("http_get", {missing.c_str()}), 2);
    m = ResultMap(2);
    EXPECT_EQ(Real("ds_map_find_value", {m, "http_status"}), 404);
    EXPECT_EQ(Real("ds_map_find_value", {m, "status"}), -1);
    EXPECT_EQ(Str("ds_map_find_value", {m, "result"}), "");
    // Other schemes, capitals and missing addresses start nothing and take no id.
    for (const char* bad : {"ftp://127.0.0.1/", "HTTP://127.0.0.1/", ""})
        EXPECT_EQ(Real("http_get", {bad}), -1) << bad;
    EXPECT_EQ(Real("http_post_string", {"file:///etc/passwd", "a"}), -1);
    EXPECT_EQ(Real("http_get"), -1);
    // Three requests were started, with ids 0 to 2, and the five refused calls used up none, so
    // the next id is still 3.
    EXPECT_EQ(Http_NextId(), 3);
    Http_Reset();
}
} // namespace
