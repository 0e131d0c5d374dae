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
    // The text's version as it stands on disk (empty without a text), read
    // again only when the file changed.
    std::string DiskVersion();
    std::shared_ptr<EditorStore> Store();

    EditorLink &link_;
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
