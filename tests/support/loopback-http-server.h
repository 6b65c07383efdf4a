#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for the studio's web clients. It answers scripted
// routes, one connection at a time, and logs every request before it answers, so a test that
// waits for its client call to return finds the request already in the log. It listens on an
// ephemeral port, stops by itself after its lifetime and closes cleanly when destroyed.
namespace loopback
{
using HeaderLines = std::vector<std::pair<std::string, std::string>>;

struct Reply
{
    int status = 200;
    HeaderLines headers;
    std::string body;
    /** Without a Content-Length the body ends when the connection closes. */
    bool announceLength = true;
};

/** A 200 reply with the body and its length. */
inline Reply ok(std::string body)
{
    return { 200, {}, std::move(body), true };
}

struct Request
{
    std::string method;
    std::string target; // path and query as sent
    std::string path;
    std::string query;
    HeaderLines headers;
    std::string body;

    /** The first header of that name, compared ignoring case; empty when absent. */
    std::string header(const std::string& name) const;
};

class HttpServer
{
public:
    static constexpr std::chrono::seconds kDefaultLifetime { 120 };

    explicit HttpServer(std::chrono::milliseconds lifetime = kDefaultLifetime);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return boundPort; }
    /** "http://127.0.0.1:" + the port, without a trailing slash. */
    std::string baseUrl() const;

    /** Answers requests of the method ("GET", "POST", ...) to the target: an exact path and
        query first, then the path alone. Anything else gets 404 with an empty body. */
    void route(const std::string& method, const std::string& target, Reply reply);
    /** Answers that route with the replies in turn; the last one answers every later request. */
    void route(const std::string& method, const std::string& target, std::vector<Reply> replies);

    /** A copy of the log, in arrival order. */
    std::vector<Request> requests() const;
    /** The logged requests whose path is the given one. */
    std::vector<Request> requestsTo(const std::string& path) const;
    std::size_t requestCount() const;
    void clearLog();

    /** Waits until the log holds at least count requests; false when the limit passes first. */
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

private:
    void serve(std::chrono::steady_clock::time_point deadline);
    void answer(int connection);
    Reply replyFor(const Request& request);

    struct Script
    {
        std::vector<Reply> replies;
        std::size_t served = 0;
    };

    int listener = -1;
    int boundPort = 0;
    int wakeRead = -1;
    int wakeWrite = -1;
    mutable std::mutex mutex;
    mutable std::condition_variable logged;
    std::map<std::pair<std::string, std::string>, Script> routes;
    std::vector<Request> log;
    std::thread worker;
};
} // namespace loopback
