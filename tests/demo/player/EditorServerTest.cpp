// The key editor's server over real HTTP on 127.0.0.1: the API, and that
// nobody but the page of this run can use it.
#include "EditorLink.h"
#include "EditorServer.h"
#include "EditorStore.h"
#include "sync/TrackFile.h"

#include "TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace kelvane;
using nlohmann::json;

namespace
{

// Two keys on one track, at b0 and b16, which the show reports as rows 0 and 128.
const std::string kText = "# tracks\n"
                          "track \"[CAMERA] x\"\n"
                          "    b0      -120      linear\n"
                          "    b16     150       hold\n";

// Each test gets a fresh run directory holding kText, a show published at tempo 120 and 10 s long,
// and a server on a free loopback port. The client gives up after 5 s.
class EditorServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        run_ = std::make_unique<morv::test::RunDirectory>("kelvane-editor");
        run_->WriteFile("data/kelvane.tracks", kText);
        // At 8 rows per beat, 10 s at 120 beats a minute is 20 beats, or 160 rows. That is the
        // music's end the row checks below rely on.
        link_.PublishShow(120.0f, 10.0, {"[CAMERA] x", "[SCENEID]", "[intro] moon.alpha"}, {"a finding"});
        // The server is given token_; requests must carry it to be served.
        server_ = std::make_unique<EditorServer>(link_, "data/kelvane.tracks", token_);
        std::string error;
        // Port 0 asks for any free port; Port() then reports the one taken.
        ASSERT_TRUE(server_->Start(0, error)) << error;
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
        client_->set_connection_timeout(5);
        client_->set_read_timeout(5);
    }

    void TearDown() override
    {
        // Torn down in reverse order: the client first, then the server, stopped before the run
        // directory it writes in is removed.
        client_.reset();
        server_.reset();
        run_.reset();
    }

    // Adds the run's token as a bearer header to whatever headers are passed in.
    httplib::Headers Authorised(httplib::Headers headers = {}) const
    {
        headers.emplace("Authorization", "Bearer " + token_);
        return headers;
    }

    // Reads the tracks file as raw bytes so tests can compare it exactly.
    std::string Text() const
    {
        std::ifstream file(run_->Path("data/kelvane.tracks"), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    json Show()
    {
        // Uses EXPECT rather than ASSERT, so a failed request returns an empty json value to the
        // caller.
        const httplib::Result result = client_->Get("/api/show", Authorised());
        EXPECT_TRUE(result);
        if (!result)
            return json();
        EXPECT_EQ(200, result->status) << result->body;
        // With false, a bad body gives a discarded value instead of throwing.
        return json::parse(result->body, nullptr, false);
    }

    int Put(const json &body)
    {
        const httplib::Result result = client_->Put("/api/keys", Authorised(), body.dump(), "application/json");
        // -1 stands for no response at all.
        return result ? result->status : -1;
    }

    // Declared first, so it is set before any other member.
    const std::string token_ = EditorServer::NewToken();
    EditorLink link_;
    std::unique_ptr<morv::test::RunDirectory> run_;
    std::unique_ptr<EditorServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(EditorServerTest, ShowsTheTextAndTheShow)
{
    // The token is 32 characters long, and two calls give different tokens.
    EXPECT_EQ(32u, token_.size());
    EXPECT_NE(token_, EditorServer::NewToken());
    const json show = Show();
    EXPECT_EQ(EditorStore::VersionOf(kText), show["version"]);
    EXPECT_EQ(120.0, show["tempo"]);
    EXPECT_EQ(8, show["rowsPerBeat"]);
    EXPECT_EQ(10.0, show["lengthSeconds"]);
    // Only tracks the text holds are listed; published names not yet in it appear under bindable
    // instead.
    ASSERT_EQ(1u, show["tracks"].size());
    EXPECT_EQ("[CAMERA] x", show["tracks"][0]["name"]);
    EXPECT_EQ(true, show["tracks"][0]["bound"]);
    EXPECT_EQ(json::parse(R"([{"row":0,"value":-120.0,"interpolation":"linear"},
                              {"row":128,"value":150.0,"interpolation":"hold"}])"),
              show["tracks"][0]["keys"]);
    EXPECT_EQ(json::parse(R"(["[SCENEID]", "[intro] moon.alpha"])"), show["bindable"]);
    EXPECT_EQ(json::parse(R"(["a finding"])"), show["findings"]);

    // The page itself, with a policy that keeps other sites out of it.
    const httplib::Result page = client_->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(200, page->status);
    EXPECT_NE(std::string::npos, page->body.find("editor.js"));
    EXPECT_NE(std::string::npos, page->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"));
}

TEST_F(EditorServerTest, SetsRemovesUndoesAndRefusesOldVersions)
{
    const std::string version = Show()["version"];
    // Row 64 is b8 at 8 rows per beat; with no interpolation given, the file gets linear.
    ASSERT_EQ(200, Put({{"version", version}, {"track", "[CAMERA] x"}, {"row", 64}, {"value", 2.5}}));
    const std::string edited = Text();
    EXPECT_NE(std::string::npos, edited.find("    b8      2.5       linear\n")) << edited;
    // A new track's first key, on a name the show binds.
    const std::string next = Show()["version"];
    ASSERT_EQ(200, Put({{"version", next},
                        {"track", "[intro] moon.alpha"},
                        {"row", 8},
                        {"value", 1},
                        {"interpolation", "smoothstep"}}));
    EXPECT_NE(std::string::npos, Text().find("track \"[intro] moon.alpha\"\n    b1      1         smoothstep\n"));

    // The version the first edit was made on is old now: refused, the text stays.
    const std::string before = Text();
    // 409 marks an edit made on a version that is no longer current.
    EXPECT_EQ(409, Put({{"version", version}, {"track", "[CAMERA] x"}, {"row", 0}, {"value", 9}}));
    EXPECT_EQ(before, Text());

    // DELETE takes the version, track and row in its body.
    const httplib::Result removed = client_->Delete(
        "/api/keys", Authorised(), json{{"version", Show()["version"]}, {"track", "[CAMERA] x"}, {"row", 0}}.dump(),
        "application/json");
    ASSERT_TRUE(removed);
    EXPECT_EQ(200, removed->status) << removed->body;
    EXPECT_EQ(std::string::npos, Text().find("-120"));

    // Three steps so far: two puts and one delete.
    EXPECT_EQ(3, Show()["undo"]);
    for (int i = 0; i < 3; ++i)
    {
        // Each undo steps back one edit; after three, the file is byte for byte kText again.
        const httplib::Result undone = client_->Post("/api/undo", Authorised(), "", "application/json");
        ASSERT_TRUE(undone);
        EXPECT_EQ(200, undone->status) << undone->body;
    }
    EXPECT_EQ(kText, Text());
    const json taken = Show();
    EXPECT_EQ(0, taken["undo"]);
    EXPECT_EQ(3, taken["redo"]);
    // One redo reapplies the first edit, so the text equals edited.
    const httplib::Result redone = client_->Post("/api/redo", Authorised(), "{}", "application/json");
    ASSERT_TRUE(redone);
    EXPECT_EQ(edited, Text());
}

TEST_F(EditorServerTest, RefusesWhatIsNotThisRunsPageOrNotAKey)
{
    const std::string version = Show()["version"];
    const std::string port = std::to_string(server_->Port());
    // A valid edit, used as the body for the header cases so that those refusals come from the
    // headers alone.
    const json good = {{"version", version}, {"track", "[CAMERA] x"}, {"row", 8}, {"value", 1}};
    struct Case
    {
        const char *what;
        httplib::Headers headers;
        std::string body;
        int status;
    };
    // A missing or wrong token, or a Host or Origin naming another site, gets 403, and a body of
    // over 300 KiB gets 413. Every other row gets 400: bodies that do not parse, and values
    // outside float (1e39 is above float's maximum of about 3.4e38). The same goes for rows that
    // are fractional, negative or past row 160, unknown interpolations, and track names with
    // quotes, slashes, .., a line end, or no binding in the show.
    const Case cases[] = {
        {"no token", {}, good.dump(), 403},
        {"a wrong token", {{"Authorization", "Bearer " + std::string(32, '0')}}, good.dump(), 403},
        {"another site's name for this address", Authorised({{"Host", "attacker.example:" + port}}), good.dump(), 403},
        {"another origin", Authorised({{"Origin", "http://attacker.example"}}), good.dump(), 403},
        {"a body past the cap", Authorised(), std::string(300 * 1024, ' ') + good.dump(), 413},
        {"malformed JSON", Authorised(), "{\"version\": ", 400},
        {"not an object", Authorised(), "[1, 2]", 400},
        {"NaN", Authorised(), R"({"version":")" + version + R"(","track":"[CAMERA] x","row":8,"value":NaN})", 400},
        {"a value past the float range", Authorised(),
         json{{"version", version}, {"track", "[CAMERA] x"}, {"row", 8}, {"value", 1e39}}.dump(), 400},
        {"a huge number", Authorised(),
         R"({"version":")" + version + R"(","track":"[CAMERA] x","row":8,"value":1e400})", 400},
        {"a value as text", Authorised(),
         json{{"version", version}, {"track", "[CAMERA] x"}, {"row", 8}, {"value", "1"}}.dump(), 400},
        {"a fractional row", Authorised(),
         json{{"version", version}, {"track", "[CAMERA] x"}, {"row", 8.5}, {"value", 1}}.dump(), 400},
        {"a row before 0", Authorised(),
         json{{"version", version}, {"track", "[CAMERA] x"}, {"row", -1}, {"value", 1}}.dump(), 400},
        {"a row past the music", Authorised(),
         json{{"version", version}, {"track", "[CAMERA] x"}, {"row", 100000}, {"value", 1}}.dump(), 400},
        {"an unknown interpolation", Authorised(),
         json{{"version", version}, {"track", "[CAMERA] x"}, {"row", 8}, {"value", 1}, {"interpolation", "cubic"}}
             .dump(),
         400},
        {"no version", Authorised(), json{{"track", "[CAMERA] x"}, {"row", 8}, {"value", 1}}.dump(), 400},
        {"a name with quotes", Authorised(),
         json{{"version", version}, {"track", "[CAMERA] \"x"}, {"row", 8}, {"value", 1}}.dump(), 400},
        {"a name with slashes", Authorised(),
         json{{"version", version}, {"track", "data/../../x"}, {"row", 8}, {"value", 1}}.dump(), 400},
        {"a name with ..", Authorised(), json{{"version", version}, {"track", ".."}, {"row", 8}, {"value", 1}}.dump(),
         400},
        {"a name with a line end", Authorised(),
         json{{"version", version}, {"track", "[CAMERA] x\ntrack \"y\""}, {"row", 8}, {"value", 1}}.dump(), 400},
        {"a name the show does not bind", Authorised(),
         json{{"version", version}, {"track", "[CAMERA] y"}, {"row", 8}, {"value", 1}}.dump(), 400},
    };
    for (const Case &c : cases)
    {
        const httplib::Result result = client_->Put("/api/keys", c.headers, c.body, "application/json");
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(c.status, result->status) << c.what << ": " << result->body;
        const json answer = json::parse(result->body, nullptr, false);
        // Every refusal carries its message as a JSON string under "error".
        EXPECT_TRUE(answer.is_object() && answer.contains("error") && answer["error"].is_string())
            << c.what << ": " << result->body;
    }
    // No refused request touched the file.
    EXPECT_EQ(kText, Text()) << "a refused request changed the text";

    // The token in the query, as EventSource sends it, and the name suggested for a typo.
    const httplib::Result typo = client_->Put(
        ("/api/keys?token=" + token_).c_str(),
        json{{"version", version}, {"track", "[camera] x"}, {"row", 8}, {"value", 1}}.dump(), "application/json");
    ASSERT_TRUE(typo);
    EXPECT_EQ(400, typo->status);
    // Backslashes, because the suggestion's quotes are escaped inside the JSON body.
    EXPECT_NE(std::string::npos, typo->body.find("did you mean \\\"[CAMERA] x\\\"?")) << typo->body;
    // Other requests need the token too; the page does not.
    for (const char *path : {"/api/show", "/api/events"})
    {
        const httplib::Result result = client_->Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(403, result->status) << path;
    }
    // Even the page is refused when the Host names another site.
    const httplib::Result page = client_->Get("/", {{"Host", "attacker.example:" + port}});
    ASSERT_TRUE(page);
    EXPECT_EQ(403, page->status);
}

TEST_F(EditorServerTest, TransportRequestsReachTheFrameLoop)
{
    // A seek and a pause requested over HTTP land in the link, for the frame loop to collect.
    const httplib::Result result =
        client_->Post("/api/transport", Authorised(), R"({"seconds": 4.5, "playing": false})", "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(200, result->status) << result->body;
    const EditorRequests requests = link_.Take();
    ASSERT_TRUE(requests.seek.has_value());
    EXPECT_EQ(4.5, *requests.seek);
    ASSERT_TRUE(requests.playing.has_value());
    EXPECT_FALSE(*requests.playing);
    // Take empties what it hands out, so a second call finds no seek.
    EXPECT_FALSE(link_.Take().seek.has_value());

    // Negative seconds, wrong types, and a body with neither field are all refused.
    for (const char *body : {R"({"seconds": -1})", R"({"seconds": "1"})", R"({"playing": 1})", "{}"})
    {
        const httplib::Result refused = client_->Post("/api/transport", Authorised(), body, "application/json");
        ASSERT_TRUE(refused) << body;
        EXPECT_EQ(400, refused->status) << body;
    }
}

TEST_F(EditorServerTest, EventsTellThePositionAndEveryNewVersion)
{
    std::string received;
    bool sawVersion = false;
    // Runs beside the streaming read below; the sleeps give the stream time to open first.
    std::thread writer([&] {
        // The music moves, then the author saves the text in another editor.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        link_.PublishPosition(3.25, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The file is changed from outside the server, and this must still produce a version
        // event.
        run_->WriteFile("data/kelvane.tracks", kText + "# saved by hand\n");
    });
    // An upper bound on the stream, so a missing event fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Returning false from the receiver closes the stream, either once the new version appears or
    // at the deadline.
    client_->Get(("/api/events?token=" + token_).c_str(), [&](const char *data, size_t size) {
        received.append(data, size);
        sawVersion = received.find(EditorStore::VersionOf(kText + "# saved by hand\n")) != std::string::npos;
        return !sawVersion && std::chrono::steady_clock::now() < deadline;
    });
    // Joined after the stream ends, so both of the writer's steps have finished before the checks.
    writer.join();
    // The stream opens with the version of the text as it was.
    EXPECT_NE(std::string::npos, received.find("event: version\ndata: {\"version\":\"" + EditorStore::VersionOf(kText)))
        << received;
    // The keys appear in the order playing, then seconds.
    EXPECT_NE(std::string::npos, received.find("event: position\ndata: {\"playing\":true,\"seconds\":3.25}"))
        << received;
    EXPECT_TRUE(sawVersion) << received;
}

TEST(EditorServer, CreatesTheTextFromTheTrackFilesWhenTheShowHasNone)
{
    // A show with a demo file but no tracks text, and one track file.
    morv::test::RunDirectory run("kelvane-editor-new");
    run.WriteFile("data/kelvane.demo", "tempo = float(120)");
    const std::vector<unsigned char> bytes =
        WriteTrackFile({{0, 1.5f, KeyInterpolation::Linear}, {32, 2, KeyInterpolation::Hold}});
    run.WriteFile(".-2Fsync-2F_-5BCAMERA-5D-20x.track", std::string(bytes.begin(), bytes.end()));
    EditorLink link;
    link.PublishShow(120.0f, 10.0, {"[CAMERA] x", "[SCENEID]"}, {});
    const std::string token = EditorServer::NewToken();
    // An empty tracks path: the server has no text to edit yet.
    EditorServer server(link, "", token);
    std::string error;
    ASSERT_TRUE(server.Start(0, error)) << error;
    httplib::Client client("127.0.0.1", server.Port());
    const httplib::Headers authorised = {{"Authorization", "Bearer " + token}};

    httplib::Result show = client.Get("/api/show", authorised);
    ASSERT_TRUE(show);
    // tracksText is null while no text exists.
    EXPECT_EQ(nullptr, json::parse(show->body)["tracksText"]);
    const httplib::Result refused = client.Put(
        "/api/keys", authorised, R"({"version":"x","track":"[SCENEID]","row":0,"value":1})", "application/json");
    ASSERT_TRUE(refused);
    // Key edits are refused with 409 until a text exists.
    EXPECT_EQ(409, refused->status);

    const httplib::Result created = client.Post("/api/tracks-text", authorised, "{}", "application/json");
    ASSERT_TRUE(created);
    ASSERT_EQ(200, created->status) << created->body;
    std::ifstream text(run.Path("data/kelvane.tracks"));
    std::ostringstream read;
    read << text.rdbuf();
    // The created text gives rows as plain numbers rather than beats.
    EXPECT_NE(std::string::npos, read.str().find("track \"[CAMERA] x\"\n    0          1.5            linear\n"))
        << read.str();
    std::ifstream demo(run.Path("data/kelvane.demo"));
    std::ostringstream demoText;
    demoText << demo.rdbuf();
    // The demo file keeps its first line at the start and gains a tracks line pointing at the new
    // text.
    EXPECT_EQ(0u, demoText.str().find("tempo = float(120)\n"));
    EXPECT_NE(std::string::npos, demoText.str().find("\ntracks = kelvane.tracks\n")) << demoText.str();
    // The link tells the frame loop where the new text is.
    const EditorRequests requests = link.Take();
    ASSERT_TRUE(requests.tracksText.has_value());
    EXPECT_EQ("data/kelvane.tracks", *requests.tracksText);

    show = client.Get("/api/show", authorised);
    ASSERT_TRUE(show);
    const json answer = json::parse(show->body);
    EXPECT_EQ("data/kelvane.tracks", answer["tracksText"]);
    ASSERT_EQ(1u, answer["tracks"].size());
    // [CAMERA] x is now in the text, so only [SCENEID] is left bindable.
    EXPECT_EQ(json::parse(R"(["[SCENEID]"])"), answer["bindable"]);
    // Once: a second request would overwrite nothing either.
    const httplib::Result again = client.Post("/api/tracks-text", authorised, "{}", "application/json");
    ASSERT_TRUE(again);
    // A second creation is refused because a text already exists.
    EXPECT_EQ(409, again->status);
}

TEST(EditorServer, RefusesABusyPortAndFreesItsOwn)
{
    EditorLink link;
    // Set inside the block so the value outlives the first server.
    int port = 0;
    {
        EditorServer server(link, "", EditorServer::NewToken());
        std::string error;
        ASSERT_TRUE(server.Start(0, error)) << error;
        port = server.Port();
        EditorServer second(link, "", EditorServer::NewToken());
        // A second server on the same port fails, and its error names the address.
        EXPECT_FALSE(second.Start(port, error));
        EXPECT_NE(std::string::npos, error.find("127.0.0.1:" + std::to_string(port))) << error;
    }
    // Stopped with its owner: the port is free again.
    EditorServer again(link, "", EditorServer::NewToken());
    std::string error;
    // The first server's destructor released the port.
    EXPECT_TRUE(again.Start(port, error)) << error;
}

} // namespace

namespace
{

// Edits of many keys: each one step with the version rule, refused whole
// when any part is wrong; the waveform and the player's values.
TEST_F(EditorServerTest, BlocksRepeatsAndPastesAreStepsOnTheVersion)
{
    const std::string version = Show()["version"];
    // Posts with the token and returns the status and the parsed body, or -1 and an empty value if
    // there was no response.
    auto post = [&](const char *path, const json &body) {
        const httplib::Result result = client_->Post(path, Authorised(), body.dump(), "application/json");
        return result ? std::make_pair(result->status, json::parse(result->body, nullptr, false))
                      : std::make_pair(-1, json());
    };
    // Bodies with VERSION for the text's version.
    const struct
    {
        const char *what;
        const char *path;
        const char *body;
        int status;
    } refused[] = {
        {"a repeat on an older version", "/api/repeat",
         R"({"version": "0123456789abcdef", "tracks": ["[CAMERA] x"], "from": 0, "to": 8, "every": 8, "times": 2})",
         409},
        {"a repeat past the music's end (160 rows)", "/api/repeat",
         R"({"version": "VERSION", "tracks": ["[CAMERA] x"], "from": 0, "to": 8, "every": 8, "times": 30})", 400},
        {"an unknown action", "/api/block",
         R"({"version": "VERSION", "tracks": ["[CAMERA] x"], "from": 0, "to": 8, "action": "explode"})", 400},
        {"a block of a track the text does not have", "/api/block",
         R"({"version": "VERSION", "tracks": ["[SCENEID]"], "from": 0, "to": 8, "action": "delete"})", 400},
        {"an edit of a name the show does not bind", "/api/edit",
         R"({"version": "VERSION", "changes": [{"track": "[camera] y", "row": 1, "value": 1}]})", 400},
        {"a paste whose key lies past its rows", "/api/paste",
         R"({"version": "VERSION", "at": 0, "rows": 4,
             "tracks": [{"name": "[CAMERA] x", "keys": [{"row": 4, "value": 1, "interpolation": "hold"}]}]})",
         400},
    };
    // Each body's VERSION is replaced by the current version; the first row keeps a fixed old
    // version and gets 409. Repeating 30 times every 8 rows would reach row 240, past the music's
    // 160 rows.
    for (const auto &c : refused)
    {
        std::string body = c.body;
        const size_t at = body.find("VERSION");
        if (at != std::string::npos)
            body.replace(at, 7, version);
        const auto answer = post(c.path, json::parse(body));
        EXPECT_EQ(c.status, answer.first) << c.what << ": " << answer.second.dump();
    }
    EXPECT_EQ(kText, Text()) << "a refused request changed the text";

    // A repeat and a paste into a bound track the text does not have yet: one undo each.
    auto repeat = post("/api/repeat", json::parse(R"({"version": ")" + version +
                                                  R"(", "tracks": ["[CAMERA] x"], "from": 0, "to": 8, "every": 8,
                                                      "times": 3})"));
    // The repeat copies the key in rows 0 to 8 three more times, every 8 rows. That puts -120 at
    // rows 8, 16 and 24, written b1, b2 and b3.
    ASSERT_EQ(200, repeat.first) << repeat.second.dump();
    EXPECT_EQ("# tracks\ntrack \"[CAMERA] x\"\n    b0      -120      linear\n    b1      -120      linear\n"
              "    b2      -120      linear\n    b3      -120      linear\n    b16     150       hold\n",
              Text());
    // The paste uses the version the repeat returned. Its key at row 0 of the block lands at row 8
    // (b1), in a track the text did not have yet.
    auto paste = post("/api/paste", json::parse(R"({"version": ")" + repeat.second["version"].get<std::string>() +
                                                R"(", "at": 8, "rows": 4, "tracks": [{"name": "[SCENEID]",
                                                    "keys": [{"row": 0, "value": 2, "interpolation": "hold"}]}]})"));
    ASSERT_EQ(200, paste.first) << paste.second.dump();
    EXPECT_NE(std::string::npos, Text().find("track \"[SCENEID]\"\n    b1      2         hold\n")) << Text();
    // Two undos take back the paste and then the repeat, since each was a single step.
    ASSERT_EQ(200, post("/api/undo", json::object()).first);
    ASSERT_EQ(200, post("/api/undo", json::object()).first);
    EXPECT_EQ(kText, Text());

    // The player's values between two keys, and no waveform without a soundtrack.
    const httplib::Result values =
        client_->Get("/api/values?track=%5BCAMERA%5D%20x&from=0&to=129&stepsPerRow=2", Authorised());
    ASSERT_TRUE(values);
    const json read = json::parse(values->body, nullptr, false);
    ASSERT_EQ(200, values->status) << values->body;
    ASSERT_EQ(258u, read["values"].size());
    EXPECT_FLOAT_EQ(-120.0f, read["values"][0].get<float>());
    EXPECT_FLOAT_EQ(15.0f, read["values"][128].get<float>()); // row 64 of 128: half way
    // Index 257 is row 128.5, after the hold key at row 128, so the value stays 150.
    EXPECT_FLOAT_EQ(150.0f, read["values"][257].get<float>());
    const httplib::Result wave = client_->Get("/api/waveform?from=0&to=16", Authorised());
    ASSERT_TRUE(wave);
    // No soundtrack was published, so there is no waveform to return.
    EXPECT_EQ(404, wave->status);
}

} // namespace
