#pragma once

#include "EditorStore.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json_fwd.hpp>

namespace httplib
{
class Server;
class Request;
class Response;
} // namespace httplib

namespace kelvane
{

class EditorLink;
struct BlockEdit;
struct KeyBlock;
class SoundtrackLevels;

// The key editor's HTTP server: the page, and the API it and scripts use
// (docs/editor.md). It listens on 127.0.0.1 only, answers only requests that
// carry the run's token, name this server as their Host and come from no
// other site, and writes only the tracks' text through its store.
class EditorServer
{
public:
    // tracksPath: the tracks' text that "kelvane.demo" names ("data/NAME"),
    // or empty when it names none: the page then offers to create one from
    // the track files ("data/kelvane.tracks"). token: the secret every API
    // request must carry.
    EditorServer(EditorLink &link, const std::string &tracksPath, const std::string &token);
    // Stops the server first.
    ~EditorServer();
    EditorServer(const EditorServer &) = delete;
    EditorServer &operator=(const EditorServer &) = delete;

    // Listens on 127.0.0.1:port (0: a free port) in threads of its own;
    // false with error saying why.
    bool Start(int port, std::string &error);
    // Closes the port and ends every connection; waits for its threads.
    void Stop();

    int Port() const { return port_; }
    // The page's address with the token: http://127.0.0.1:PORT/?token=TOKEN
    std::string Address() const;

    // A random 128-bit token in hex.
    static std::string NewToken();

    // The soundtrack's levels for the waveform (not owned; null: none).
    // Set before Start.
    void UseLevels(const SoundtrackLevels *levels) { levels_ = levels; }

private:
    void Route();
    // The request's Host, Origin and token; false with the response made.
    bool Allowed(const httplib::Request &request, httplib::Response &response, bool api) const;
    // The body of an edit, the store and the fields every edit has; false
    // with the response made.
    bool ReadEdit(const httplib::Request &request, httplib::Response &response, nlohmann::json &body,
                  std::shared_ptr<EditorStore> &store, std::string &version, std::string &track);
    // The outcome of an edit: its new version, or why it was refused.
    void Answer(httplib::Response &response, const EditorStore::Result &result);
    void GetShow(httplib::Response &response);
    void PutKey(const httplib::Request &request, httplib::Response &response);
    void DeleteKey(const httplib::Request &request, httplib::Response &response);
    void History(const httplib::Request &request, httplib::Response &response, bool undo);
    void Transport(const httplib::Request &request, httplib::Response &response);
    void CreateTracksText(httplib::Response &response);
    void Events(httplib::Response &response);
    // Many keys at once (EditorServerBlocks.cpp).
    void EditKeys(const httplib::Request &request, httplib::Response &response);
    void GetBlock(const httplib::Request &request, httplib::Response &response);
    void EditBlockRequest(const httplib::Request &request, httplib::Response &response);
    void Repeat(const httplib::Request &request, httplib::Response &response);
    void Paste(const httplib::Request &request, httplib::Response &response);
    // What the page draws beside the keys.
    void Waveform(const httplib::Request &request, httplib::Response &response);
    void Values(const httplib::Request &request, httplib::Response &response);
    // Makes a change of the text as one step and answers with its version;
    // the text is read first for the checks that need it (read: false with
    // the response made).
    void Change(httplib::Response &response, const std::shared_ptr<EditorStore> &store, const std::string &version,
                const EditorStore::Edit &edit);
    void ChangeBlock(httplib::Response &response, const std::string &version, const KeyBlock &block,
                     const BlockEdit &edit, int64_t lastRow);
    // The text's version as it stands on disk (empty without a text), read
    // again only when the file changed.
    std::string DiskVersion();
    std::shared_ptr<EditorStore> Store();

    EditorLink &link_;
    const SoundtrackLevels *levels_ = nullptr;
    std::string token_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> listenEnded_{false};
    int port_ = 0;

    std::mutex storeMutex_;
    std::shared_ptr<EditorStore> store_;
    // What the last look at the file found, to read it only when it changed.
    std::mutex versionMutex_;
    std::string versionKey_;
    std::string version_;
};

} // namespace kelvane
