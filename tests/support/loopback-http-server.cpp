/*
 * Runs a scripted HTTP server on a background thread for tests. The constructor binds a loopback
 * port and then starts the worker; serve waits for a connection and hands it to answer, which
 * reads and parses the request, picks the scripted reply, logs the request and sends. The test's
 * thread and the worker share the routes and the log, and one mutex guards both. A byte through a
 * pipe ends the worker early, otherwise the deadline does.
 */
#include "support/loopback-http-server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace loopback
{
namespace
{
// A request larger than this is cut off; no client of the studio sends anything near it.
constexpr std::size_t kMaximumRequestBytes = 1024 * 1024;
// How long one connection may stay silent before the server gives up on it.
constexpr int kConnectionQuietMs = 5000;

// Lengths are compared first because std::equal walks b for as long as a lasts. The characters are
// taken as unsigned char since std::tolower is undefined for other negative values.
bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y)
                         { return std::tolower(x) == std::tolower(y); });
}

// Strips spaces and tabs at both ends, plus a carriage return at the end. For example " 42 " has
// first 1 and last 2, so substr(1, 2) returns "42".
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

const char* reasonPhrase(int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 202: return "Accepted";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 429: return "Too Many Requests";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

bool waitReadable(int descriptor, int timeoutMs)
{
    pollfd entry { descriptor, POLLIN, 0 };
    return ::poll(&entry, 1, timeoutMs) > 0;
}

// Reads until the headers are complete and then the announced body; false when the client
// went quiet or away first.
bool readRequest(int connection, std::string& head, std::string& body)
{
    std::string data;
    char buffer[16384];
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = 0;
    for (;;)
    {
        if (headEnd == std::string::npos)
        {
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos)
            {
                head = data.substr(0, headEnd);
                std::size_t length = 0;
                // Starting at the first line break skips the request line. Each round takes the
                // text between this break and the next one.
                std::size_t lineStart = head.find("\r\n");
                while (lineStart != std::string::npos)
                {
                    const auto lineEnd = head.find("\r\n", lineStart + 2);
                    const auto line = head.substr(lineStart + 2, lineEnd == std::string::npos ? std::string::npos
                                                                                               : lineEnd - lineStart - 2);
                    const auto colon = line.find(':');
                    if (colon != std::string::npos && equalIgnoringCase(line.substr(0, colon), "content-length"))
                        length = std::strtoul(trimmed(line.substr(colon + 1)).c_str(), nullptr, 10);
                    if (colon != std::string::npos && equalIgnoringCase(line.substr(0, colon), "expect"))
                    {
                        // A client that sent Expect may hold its body back until this interim
                        // reply arrives, so it goes out before the body is awaited.
                        static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                        ::send(connection, kContinue, sizeof(kContinue) - 1, MSG_NOSIGNAL);
                    }
                    lineStart = lineEnd;
                }
                // Without a Content-Length header this stays 0 and the request is complete at the
                // blank line.
                wanted = std::min(length, kMaximumRequestBytes);
            }
        }
        // The 4 skips the blank line's own bytes. With headEnd 100 and wanted 20, the request is
        // complete once data holds 124 bytes.
        if (headEnd != std::string::npos && data.size() - (headEnd + 4) >= wanted)
        {
            body = data.substr(headEnd + 4, wanted);
            return true;
        }
        // The timeout applies to each wait, not to the whole request.
        if (data.size() > kMaximumRequestBytes || !waitReadable(connection, kConnectionQuietMs))
            return false;
        const auto received = ::recv(connection, buffer, sizeof(buffer), 0);
        if (received <= 0)
            return false;
        data.append(buffer, static_cast<std::size_t>(received));
    }
}

// Splits "GET /a?x=1 HTTP/1.1" into method GET, target /a?x=1, path /a and query x=1. A request
// line without spaces becomes the method and leaves the target empty.
Request parseRequest(const std::string& head, std::string body)
{
    Request request;
    const auto firstLineEnd = head.find("\r\n");
    const auto requestLine = head.substr(0, firstLineEnd);
    const auto firstSpace = requestLine.find(' ');
    const auto secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = requestLine.substr(0, firstSpace);
    if (firstSpace != std::string::npos)
        request.target = requestLine.substr(firstSpace + 1, secondSpace == std::string::npos
                                                                ? std::string::npos
                                                                : secondSpace - firstSpace - 1);
    const auto question = request.target.find('?');
    request.path = request.target.substr(0, question);
    if (question != std::string::npos)
        request.query = request.target.substr(question + 1);

    std::size_t lineStart = firstLineEnd;
    while (lineStart != std::string::npos)
    {
        const auto lineEnd = head.find("\r\n", lineStart + 2);
        const auto line = head.substr(lineStart + 2, lineEnd == std::string::npos ? std::string::npos
                                                                                   : lineEnd - lineStart - 2);
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            request.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
        lineStart = lineEnd;
    }
    request.body = std::move(body);
    return request;
}

// send may take only part of the data, so the loop goes on from the count already sent.
// MSG_NOSIGNAL turns a client that has gone into a failed call instead of a SIGPIPE.
void sendAll(int connection, const std::string& data)
{
    std::size_t sent = 0;
    while (sent < data.size())
    {
        const auto written = ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (written <= 0)
            return;
        sent += static_cast<std::size_t>(written);
    }
}

// Setup errors end the whole program after printing the errno message, so a test does not go on
// without its server.
[[noreturn]] void fail(const char* what)
{
    std::perror(what);
    std::abort();
}
} // namespace

std::string Request::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (equalIgnoringCase(key, name))
            return value;
    return {};
}

HttpServer::HttpServer(std::chrono::milliseconds lifetime)
{
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        fail("loopback server socket");
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below then reads back which one it
    // was.
    address.sin_port = 0;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(listener, 16) != 0)
        fail("loopback server bind");
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    boundPort = ntohs(address.sin_port);

    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0)
        fail("loopback server pipe");
    wakeRead = wake[0];
    wakeWrite = wake[1];

    // The worker starts last because it uses the listener and the pipe. Clients can connect even
    // before it runs, as listen already queues their connections.
    const auto deadline = std::chrono::steady_clock::now() + lifetime;
    worker = std::thread([this, deadline] { serve(deadline); });
}

// The byte wakes the worker's poll, and join must come before the pipe is closed because the
// worker may still be polling it. A connection being answered is finished first. If the deadline
// already ended the worker, join returns at once. The worker closes the listener itself.
HttpServer::~HttpServer()
{
    const char stop = 1;
    [[maybe_unused]] const auto written = ::write(wakeWrite, &stop, 1);
    worker.join();
    ::close(wakeRead);
    ::close(wakeWrite);
}

std::string HttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(boundPort);
}

void HttpServer::route(const std::string& method, const std::string& target, Reply reply)
{
    route(method, target, std::vector<Reply> { std::move(reply) });
}

void HttpServer::route(const std::string& method, const std::string& target, std::vector<Reply> replies)
{
    const std::lock_guard lock(mutex);
    // Setting a route again replaces its replies and starts the turns from the first.
    routes[{ method, target }] = Script { std::move(replies), 0 };
}

std::vector<Request> HttpServer::requests() const
{
    const std::lock_guard lock(mutex);
    return log;
}

std::vector<Request> HttpServer::requestsTo(const std::string& path) const
{
    std::vector<Request> matching;
    // requests() takes the mutex itself, so it must not be held here. The matches are moved out of
    // that copy, not out of the log.
    for (auto& request : requests())
        if (request.path == path)
            matching.push_back(std::move(request));
    return matching;
}

std::size_t HttpServer::requestCount() const
{
    const std::lock_guard lock(mutex);
    return log.size();
}

void HttpServer::clearLog()
{
    const std::lock_guard lock(mutex);
    log.clear();
}

bool HttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex);
    return logged.wait_for(lock, limit, [&] { return log.size() >= count; });
}

Reply HttpServer::replyFor(const Request& request)
{
    const std::lock_guard lock(mutex);
    // A route with an empty reply list is passed over as if it did not exist, which also keeps
    // size() - 1 below from wrapping.
    for (const auto& target : { request.target, request.path })
        if (auto found = routes.find({ request.method, target }); found != routes.end() && !found->second.replies.empty())
        {
            auto& script = found->second;
            // served counts up with each request while the index stops at the last reply: two
            // replies give turns 0, 1, 1, 1.
            const auto turn = std::min(script.served++, script.replies.size() - 1);
            return script.replies[turn];
        }
    return Reply { 404, {}, {}, true };
}

void HttpServer::serve(std::chrono::steady_clock::time_point deadline)
{
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd entries[2] = { { listener, POLLIN, 0 }, { wakeRead, POLLIN, 0 } };
        // A timeout or an interrupted poll goes back to the top, where the deadline decides.
        if (::poll(entries, 2, static_cast<int>(left.count())) <= 0)
            continue;
        // The stop byte is checked before accepting, so a waiting connection cannot delay the
        // shutdown.
        if ((entries[1].revents & POLLIN) != 0)
            break;
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        answer(connection);
        ::close(connection);
    }
    // Closing the listener makes later connections fail at once instead of waiting unanswered.
    ::close(listener);
}

void HttpServer::answer(int connection)
{
    std::string head, body;
    if (!readRequest(connection, head, body))
        return;
    const auto request = parseRequest(head, std::move(body));
    const auto reply = replyFor(request);
    {
        // The lock ends before the reply is sent, so a slow client does not block the test's calls
        // on the log.
        const std::lock_guard lock(mutex);
        log.push_back(request);
    }
    logged.notify_all();

    std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        response += name + ": " + value + "\r\n";
    if (reply.announceLength)
        response += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    // A HEAD reply keeps the headers, including the body's length, but leaves out the body.
    if (request.method != "HEAD")
        response += reply.body;
    sendAll(connection, response);
    ::shutdown(connection, SHUT_WR);
}
} // namespace loopback
