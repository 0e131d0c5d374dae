#include "EditorServer.h"

#include "EditorLink.h"
#include "EditorPage.h"
#include "EditorHttp.h"
#include "EditorStore.h"
#include "scene/NearestName.h"
#include "Numbers.h"
#include "SecureRandom.h"
#include "TrackDump.h"
#include "TrackText.h"

#include <morv/FileAccess.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace kelvane
{

using nlohmann::json;
using namespace editorhttp;

namespace
{

// Requests are a few fields, or the keys of a pasted block: anything
// larger is not from the page.
constexpr size_t kMaxBody = 256 * 1024;
// The text created from the track files when the demo description names none.
const std::string kNewTracksName = "kelvane.tracks";

bool SameSecret(const std::string &given, const std::string &token)
{
    // Every byte compared, so that the time taken tells nothing.
    if (given.size() != token.size())
        return false;
    // Mismatches are OR'ed together rather than ending the loop, so only the length check above
    // can end the comparison early.
    unsigned char difference = 0;
    for (size_t i = 0; i < token.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ token[i]);
    return difference == 0;
}

} // namespace

EditorServer::EditorServer(EditorLink &link, const std::string &tracksPath, const std::string &token)
    : link_(link), token_(token)
{
    // With no path, store_ stays null until CreateTracksText makes one, and editing handlers
    // answer 409 until then.
    if (!tracksPath.empty())
        store_ = std::make_shared<EditorStore>(tracksPath);
}

EditorServer::~EditorServer()
{
    Stop();
}

std::string EditorServer::NewToken()
{
    // 16 random bytes become 32 hex digits, the length Start requires; a failing random source
    // gives an empty token, which Start turns down.
    unsigned char bytes[16];
    if (!SecureRandomBytes(bytes, sizeof(bytes)))
        return std::string();
    std::string hex;
    for (const unsigned char byte : bytes)
    {
        char two[3];
        std::snprintf(two, sizeof(two), "%02x", byte);
        hex += two;
    }
    return hex;
}

std::string EditorServer::Address() const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_;
}

std::shared_ptr<EditorStore> EditorServer::Store()
{
    std::lock_guard<std::mutex> lock(storeMutex_);
    return store_;
}

bool EditorServer::Start(int port, std::string &error)
{
    if (token_.size() < 32)
    {
        error = "no random token for the editor could be made";
        return false;
    }
    server_ = std::make_unique<httplib::Server>();
    // Bodies over the limit are answered by the library with 413, which the error handler in Route
    // turns into a JSON error.
    server_->set_payload_max_length(kMaxBody);
    // One request a connection: no connection outlives its request, so that
    // stopping never waits for an idle browser.
    server_->set_keep_alive_max_count(1);
    // Two-second read and write timeouts bound how long a stalled client can hold a connection.
    server_->set_read_timeout(2, 0);
    server_->set_write_timeout(2, 0);
    // The library's default also sets SO_REUSEPORT, which would let a second
    // process listen on the same port and take some of the page's requests.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    Route();
    // Port 0 asks the system for a free port, which bind_to_any_port returns. A fixed port yields
    // itself on success or -1 on failure, so port_ <= 0 means failure either way.
    if (port == 0)
        port_ = server_->bind_to_any_port("127.0.0.1");
    else
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    if (port_ <= 0)
    {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + " (is the port in use?)";
        server_.reset();
        port_ = 0;
        return false;
    }
    // listenEnded_ lets the wait below end if listening fails at once, when is_running would never
    // turn true.
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        listenEnded_ = true;
    });
    // A stop before the server runs would not reach it: wait until it does.
    while (!server_->is_running() && !listenEnded_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void EditorServer::Stop()
{
    if (!server_)
        return;
    // stopping_ is set before stop, so event-stream providers end at their next turn instead of
    // holding their connection open.
    stopping_ = true;
    server_->stop();
    if (thread_.joinable())
        thread_.join();
    server_.reset();
}

bool EditorServer::Allowed(const httplib::Request &request, httplib::Response &response, bool api) const
{
    // A page of another site may reach 127.0.0.1 through a name of its own
    // (DNS rebinding) or send a request from the user's browser: only this
    // server's own names and origin pass.
    const std::string port = std::to_string(port_);
    const std::string host = request.get_header_value("Host");
    if (host != "127.0.0.1:" + port && host != "localhost:" + port)
    {
        Refuse(response, 403, "forbidden: the Host must be 127.0.0.1:" + port + " or localhost:" + port);
        return false;
    }
    // Requests without an Origin header skip this check; only an Origin that is present but
    // foreign is refused.
    if (request.has_header("Origin"))
    {
        const std::string origin = request.get_header_value("Origin");
        if (origin != "http://127.0.0.1:" + port && origin != "http://localhost:" + port)
        {
            Refuse(response, 403, "forbidden: requests from another origin are refused");
            return false;
        }
    }
    if (!api)
        return true;
    std::string given;
    const std::string authorization = request.get_header_value("Authorization");
    const std::string bearer = "Bearer ";
    // An Authorization header starting with "Bearer " takes precedence over the token parameter.
    // With neither, given stays empty and cannot equal a token of 32 or more bytes.
    if (authorization.compare(0, bearer.size(), bearer) == 0)
        given = authorization.substr(bearer.size());
    else if (request.has_param("token"))
        given = request.get_param_value("token");
    if (!SameSecret(given, token_))
    {
        Refuse(response, 403,
               "forbidden: the token of this run is missing or wrong (see the address the player printed)");
        return false;
    }
    return true;
}

void EditorServer::Route()
{
    server_->set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
        // Only paths under /api/ need the token; the page files and the favicon pass on Host and
        // Origin alone.
        const bool api = request.path.compare(0, 5, "/api/") == 0;
        response.set_header("Cache-Control", "no-store");
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("Referrer-Policy", "no-referrer");
        // Unhandled lets routing go on; Handled ends the request with the 403 that Allowed wrote.
        return Allowed(request, response, api) ? httplib::Server::HandlerResponse::Unhandled
                                               : httplib::Server::HandlerResponse::Handled;
    });
    for (const EditorPageFile &file : EditorPageFiles())
    {
        const std::string path = file.path;
        // index.html is served at / rather than at its own path. The lambda copies file, whose
        // pointers refer to the built-in bytes.
        server_->Get(path == "/index.html" ? "/" : path, [file](const httplib::Request &, httplib::Response &response) {
            response.set_header("Content-Security-Policy",
                                "default-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
            response.set_content(std::string(file.bytes, file.size), file.type);
        });
    }
    // Browsers ask for it; the page has none.
    server_->Get("/favicon.ico", [](const httplib::Request &, httplib::Response &response) { response.status = 204; });
    server_->Get("/api/show", [this](const httplib::Request &, httplib::Response &response) { GetShow(response); });
    server_->Put("/api/keys",
                 [this](const httplib::Request &request, httplib::Response &response) { PutKey(request, response); });
    server_->Delete("/api/keys", [this](const httplib::Request &request, httplib::Response &response) {
        DeleteKey(request, response);
    });
    server_->Post("/api/undo", [this](const httplib::Request &request, httplib::Response &response) {
        History(request, response, true);
    });
    server_->Post("/api/redo", [this](const httplib::Request &request, httplib::Response &response) {
        History(request, response, false);
    });
    server_->Post("/api/transport", [this](const httplib::Request &request, httplib::Response &response) {
        Transport(request, response);
    });
    server_->Post("/api/tracks-text",
                  [this](const httplib::Request &, httplib::Response &response) { CreateTracksText(response); });
    server_->Get("/api/events", [this](const httplib::Request &, httplib::Response &response) { Events(response); });
    server_->Post("/api/edit", [this](const httplib::Request &request, httplib::Response &response) {
        EditKeys(request, response);
    });
    server_->Get("/api/block",
                 [this](const httplib::Request &request, httplib::Response &response) { GetBlock(request, response); });
    server_->Post("/api/block", [this](const httplib::Request &request, httplib::Response &response) {
        EditBlockRequest(request, response);
    });
    server_->Post("/api/repeat",
                  [this](const httplib::Request &request, httplib::Response &response) { Repeat(request, response); });
    server_->Post("/api/paste",
                  [this](const httplib::Request &request, httplib::Response &response) { Paste(request, response); });
    server_->Get("/api/waveform",
                 [this](const httplib::Request &request, httplib::Response &response) { Waveform(request, response); });
    server_->Get("/api/values",
                 [this](const httplib::Request &request, httplib::Response &response) { Values(request, response); });
    // This runs for responses with an error status. A body a handler already wrote is kept; only
    // an empty one gets a generic message.
    server_->set_error_handler([](const httplib::Request &, httplib::Response &response) {
        if (response.body.empty())
            Refuse(response, response.status,
                   response.status == 413 ? "the request is too large" : "no such page or operation");
    });
}

void EditorServer::GetShow(httplib::Response &response)
{
    // The link's state is copied under its lock, and the store pointer is taken once, so a
    // concurrent CreateTracksText cannot change it partway through the answer.
    const EditorShowState state = link_.State();
    const std::shared_ptr<EditorStore> store = Store();
    json show;
    show["tempo"] = state.tempo;
    show["rowsPerBeat"] = kRowsPerBeat;
    show["seconds"] = state.seconds;
    show["playing"] = state.playing;
    show["lengthSeconds"] = state.lengthSeconds;
    show["tracksText"] = store ? json(store->Path()) : json(nullptr);
    json findings = json::array();
    std::set<std::string> named;
    json tracks = json::array();
    if (store)
    {
        std::string text, version, error;
        // An unreadable text fails the whole answer with 500 rather than showing the show without
        // its tracks.
        if (!store->Read(text, version, error))
        {
            Refuse(response, 500, error);
            return;
        }
        show["version"] = version;
        show["undo"] = store->UndoSteps(text);
        show["redo"] = store->RedoSteps(text);
        std::vector<std::string> problems;
        const std::vector<TextTrack> parsed = ParseTrackText(text, problems);
        // Parse problems come first in the findings, each prefixed with the text's path.
        for (const std::string &problem : problems)
            findings.push_back(store->Path() + ":" + problem);
        const std::set<std::string> bound(state.bound.begin(), state.bound.end());
        for (const TextTrack &track : parsed)
        {
            json keys = json::array();
            for (const Keyframe &key : track.keys)
                keys.push_back({{"row", key.row},
                                {"value", JsonValue(key.value)},
                                {"interpolation", InterpolationName(key.interpolation)}});
            // bound tells whether the show uses the track; tracks found only in the text are
            // listed with false.
            tracks.push_back({{"name", track.name}, {"bound", bound.count(track.name) > 0}, {"keys", keys}});
            named.insert(track.name);
        }
    }
    else
    {
        show["version"] = nullptr;
        show["undo"] = 0;
        show["redo"] = 0;
    }
    show["tracks"] = tracks;
    json bindable = json::array();
    // bindable lists names the show binds that have no track in the text yet. Without a store,
    // every bound name is listed.
    for (const std::string &name : state.bound)
        if (named.count(name) == 0)
            bindable.push_back(name);
    show["bindable"] = bindable;
    // The loop's findings follow the parse problems, and only exact duplicates of a line already
    // present are dropped.
    for (const std::string &finding : state.findings)
        if (std::find(findings.begin(), findings.end(), finding) == findings.end())
            findings.push_back(finding);
    show["findings"] = findings;
    Reply(response, 200, show);
}

bool EditorServer::ReadEdit(const httplib::Request &request, httplib::Response &response, json &body,
                            std::shared_ptr<EditorStore> &store, std::string &version, std::string &track)
{
    // The body is checked first, then the store, then the fields, so a request made before any
    // store exists gets 409 even if its fields are wrong.
    if (!ReadBody(request, response, body))
        return false;
    store = Store();
    if (!store)
    {
        Refuse(response, 409, "\"kelvane.demo\" names no tracks' text yet: create it first (POST /api/tracks-text)");
        return false;
    }
    if (!ReadString(body, "version", version, response) || !ReadString(body, "track", track, response))
        return false;
    // An edit without a version is refused, so every edit names the text it was made against. The
    // track is left for each caller to check in its own way.
    if (version.empty())
    {
        Refuse(response, 400, "\"version\" is missing (the text's version from GET /api/show)");
        return false;
    }
    return true;
}

void EditorServer::Answer(httplib::Response &response, const EditorStore::Result &result)
{
    if (result.status != 200)
    {
        Refuse(response, result.status, result.error);
        return;
    }
    // The player reloads the text at its next look at the run directory.
    link_.Wake();
    Reply(response, 200, json{{"version", result.version}});
}

void EditorServer::PutKey(const httplib::Request &request, httplib::Response &response)
{
    json body;
    std::shared_ptr<EditorStore> store;
    std::string version, track, interpolationName;
    if (!ReadEdit(request, response, body, store, version, track) ||
        !ReadString(body, "interpolation", interpolationName, response))
        return;
    // The state is read once and serves both the row limit and the known-track check.
    const EditorShowState state = link_.State();
    // A key past the music's end never plays.
    Keyframe key;
    // Example: tempo 120 and a 90.3-second piece give a last row of 1445, so row 1445 passes and
    // row 1446 gets a 400.
    if (!ReadRowField(body, LastRow(state), key.row, response))
        return;
    const auto value = body.find("value");
    if (value == body.end() || !value->is_number())
    {
        Refuse(response, 400, "\"value\" must be a number");
        return;
    }
    const double number = value->get<double>();
    // Bounding the magnitude by FLT_MAX keeps the cast to float from giving infinity; 1e39 is
    // refused.
    if (!std::isfinite(number) || std::fabs(number) > FLT_MAX)
    {
        Refuse(response, 400, "value " + value->dump() + " is not a finite number that fits a 32-bit float");
        return;
    }
    key.value = static_cast<float>(number);

    std::string text, current, error;
    if (!store->Read(text, current, error))
    {
        Refuse(response, 500, error);
        return;
    }
    std::vector<std::string> problems;
    const std::vector<TextTrack> parsed = ParseTrackText(text, problems);
    // The text is read and parsed here only to check the track and find a default interpolation.
    // The edit itself goes through SetKey with the caller's version.
    if (!KnownTrack(track, parsed, state, response))
        return;
    if (!interpolationName.empty())
    {
        if (!ReadInterpolation(interpolationName, key.interpolation, error))
        {
            Refuse(response, 400, error);
            return;
        }
    }
    else
        key.interpolation = DefaultInterpolation(parsed, track, key.row);
    Answer(response, store->SetKey(version, track, key));
}

void EditorServer::DeleteKey(const httplib::Request &request, httplib::Response &response)
{
    json body;
    std::shared_ptr<EditorStore> store;
    std::string version, track;
    if (!ReadEdit(request, response, body, store, version, track))
        return;
    int32_t row = 0;
    // Removal accepts any row up to INT32_MAX, not only rows within the music, so keys past its
    // end can still be deleted.
    if (!ReadRowField(body, INT32_MAX, row, response))
        return;
    // Only the name's form is checked here; whether a plain name has a track is left to RemoveKey.
    if (!PlainName(track))
    {
        Refuse(response, 400, "\"" + track + "\" is not a track of this show");
        return;
    }
    Answer(response, store->RemoveKey(version, track, row));
}

void EditorServer::History(const httplib::Request &request, httplib::Response &response, bool undo)
{
    std::string version;
    // The body is optional; with none, version stays empty and is passed on as it is.
    if (!request.body.empty())
    {
        json body;
        if (!ReadBody(request, response, body) || !ReadString(body, "version", version, response))
            return;
    }
    const std::shared_ptr<EditorStore> store = Store();
    if (!store)
    {
        // Without a store there is no history, so undo and redo both answer 400.
        Refuse(response, 400, undo ? "nothing to undo" : "nothing to redo");
        return;
    }
    Answer(response, undo ? store->Undo(version) : store->Redo(version));
}

void EditorServer::Transport(const httplib::Request &request, httplib::Response &response)
{
    json body;
    if (!ReadBody(request, response, body))
        return;
    const auto seconds = body.find("seconds");
    const auto playing = body.find("playing");
    if (seconds == body.end() && playing == body.end())
    {
        Refuse(response, 400, "give \"seconds\" (a music position) and/or \"playing\" (true or false)");
        return;
    }
    // Both fields are validated before either is acted on, so a bad "playing" does not leave a
    // seek already requested.
    if (seconds != body.end() && (!seconds->is_number() || !std::isfinite(seconds->get<double>()) ||
                                  seconds->get<double>() < 0.0 || seconds->get<double>() > 86400.0))
    {
        Refuse(response, 400, "\"seconds\" must be a music position in seconds (0 to 86400)");
        return;
    }
    if (playing != body.end() && !playing->is_boolean())
    {
        Refuse(response, 400, "\"playing\" must be true or false");
        return;
    }
    if (seconds != body.end())
        link_.RequestSeek(seconds->get<double>());
    if (playing != body.end())
        link_.RequestPlaying(playing->get<bool>());
    Reply(response, 200, json::object());
}

void EditorServer::CreateTracksText(httplib::Response &response)
{
    // The store lock is held for the whole creation, so two requests cannot both write the files:
    // the second finds store_ set and gets 409. Store() callers wait meanwhile.
    std::lock_guard<std::mutex> lock(storeMutex_);
    if (store_)
    {
        Refuse(response, 409, "the show already takes its tracks from " + store_->Path());
        return;
    }
    const std::string path = "data/" + kNewTracksName;
    std::error_code exists;
    // An error from exists counts as the file not existing, and the file is then written.
    if (std::filesystem::exists(path, exists))
    {
        Refuse(response, 409,
               path + " exists but \"kelvane.demo\" does not name it: add the line \"tracks = " + kNewTracksName +
                   "\" to data/kelvane.demo to edit it");
        return;
    }
    std::vector<std::string> problems;
    std::string text = "# Sync tracks: the text the key editor edits and the player compiles.\n"
                       "# Written from the track files; see docs/tracks.md.\n\n" +
                       DumpTrackFiles(".", problems);
    std::string error;
    if (!morv::ReplaceFileAtomically(path, text, error))
    {
        Refuse(response, 500, error);
        return;
    }
    // A description that cannot be opened reads as empty, so the new file holds just the comment
    // and the tracks line.
    std::ifstream demoFile("data/kelvane.demo", std::ios::binary);
    std::ostringstream demoBytes;
    demoBytes << demoFile.rdbuf();
    std::string demo = demoBytes.str();
    // A final newline is added first, so the appended comment starts on a line of its own.
    if (!demo.empty() && demo.back() != '\n')
        demo += "\n";
    demo += "; The sync tracks' text, which the player compiles and the key editor edits.\ntracks = " + kNewTracksName +
            "\n";
    if (!morv::ReplaceFileAtomically("data/kelvane.demo", demo, error))
    {
        Refuse(response, 500, error);
        return;
    }
    // The store is set and the loop told only once both writes succeed. If the description's write
    // fails, the text file stays on disk and a later call meets the exists check above.
    store_ = std::make_shared<EditorStore>(path);
    link_.RequestTracksText(path);
    Reply(response, 200, json{{"version", EditorStore::VersionOf(text)}, {"problems", problems}});
}

std::string EditorServer::DiskVersion()
{
    const std::shared_ptr<EditorStore> store = Store();
    // No store gives an empty version, which equals the stream's starting value, so no version
    // event goes out until a store exists.
    if (!store)
        return std::string();
    std::error_code error;
    const auto status = std::filesystem::status(store->Path(), error);
    const auto size = std::filesystem::file_size(store->Path(), error);
    const auto time = std::filesystem::last_write_time(store->Path(), error);
    // Size, time and type together say whether the file may have changed.
    const std::string key = std::to_string(static_cast<int>(status.type())) + ":" + std::to_string(size) + ":" +
                            std::to_string(time.time_since_epoch().count());
    // versionMutex_ serialises the event streams, so they share one cached version and only one of
    // them reads the file when the key changes.
    std::lock_guard<std::mutex> lock(versionMutex_);
    if (key != versionKey_ || version_.empty())
    {
        std::string text, version, unread;
        // A failed read caches "unreadable" under the current key, so the read is retried only
        // when the file's size, time or type changes.
        if (!store->Read(text, version, unread))
            version = "unreadable";
        versionKey_ = key;
        version_ = version;
    }
    return version_;
}

void EditorServer::Events(httplib::Response &response)
{
    // Sent starts with values no real state has (UINT64_MAX, -1 seconds), so the first wait
    // returns at once and the first call sends the show and position events.
    struct Sent
    {
        uint64_t changes = UINT64_MAX;
        std::string version;
        uint64_t generation = UINT64_MAX;
        double seconds = -1.0;
        bool playing = false;
        int quiet = 0;
    };
    // The record is held by shared_ptr, so every copy of the provider updates the same one.
    auto sent = std::make_shared<Sent>();
    // The header asks proxies such as nginx not to buffer, so each event leaves at once.
    response.set_header("X-Accel-Buffering", "no");
    // The library calls the provider again for as long as it returns true; it returns false when
    // the server stops or a write fails, which ends the stream.
    response.set_chunked_content_provider("text/event-stream", [this, sent](size_t, httplib::DataSink &sink) {
        if (stopping_)
            return false;
        // About 25 positions a second while the music plays; less when nothing changes.
        sent->changes = link_.WaitForChange(sent->changes, 40);
        // Checked again because the wait may have lasted up to 40 ms while Stop was running.
        if (stopping_)
            return false;
        std::string out;
        const std::string version = DiskVersion();
        if (version != sent->version)
        {
            sent->version = version;
            out += "event: version\ndata: " + json{{"version", version}}.dump() + "\n\n";
        }
        const EditorShowState state = link_.State();
        if (state.generation != sent->generation)
        {
            sent->generation = state.generation;
            out += "event: show\ndata: {}\n\n";
        }
        if (state.seconds != sent->seconds || state.playing != sent->playing)
        {
            sent->seconds = state.seconds;
            sent->playing = state.playing;
            out += "event: position\ndata: " + json{{"seconds", state.seconds}, {"playing", state.playing}}.dump() +
                   "\n\n";
        }
        // A comment now and then finds a closed connection.
        if (out.empty() && ++sent->quiet >= 50)
            out = ": still here\n\n";
        // quiet counts silent rounds. While nothing changes, each wait runs its full 40 ms, so the
        // 50th round sends the comment about every two seconds.
        if (!out.empty())
        {
            sent->quiet = 0;
            if (!sink.write(out.data(), out.size()))
                return false;
        }
        return true;
    });
}

} // namespace kelvane
