#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <string>
#include <thread>

// The studio's own local account service (scripts/local-account-service.sh) started by a test
// on a free loopback port. It inherits the sandbox's HOME, so its accounts file lands there.
namespace localaccounts
{
/** A loopback port that nothing listens on at the moment of asking. */
inline int freeLoopbackPort()
{
    juce::StreamingSocket probe;
    if (!probe.createListener(0, "127.0.0.1"))
        return -1;
    return probe.getBoundPort();
}

/** The raw reply to one request: its status code and body. */
struct Reply
{
    int status = 0;
    std::string body;
};

/** Sends the bytes as they are on a new connection and reads the reply until the service
    closes it. status 0 when nothing came back. */
inline Reply sendRaw(int port, const std::string& request)
{
    juce::StreamingSocket socket;
    if (!socket.connect("127.0.0.1", port, 5000))
        return {};
    if (!request.empty() && socket.write(request.data(), (int) request.size()) != (int) request.size())
        return {};
    std::string received;
    char chunk[4096];
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUpAt)
    {
        if (socket.waitUntilReady(true, 1000) <= 0)
            continue;
        const int got = socket.read(chunk, sizeof(chunk), false);
        if (got <= 0)
            break;
        received.append(chunk, (size_t) got);
    }
    Reply reply;
    const auto headerEnd = received.find("\r\n\r\n");
    if (received.rfind("HTTP/1.", 0) != 0 || headerEnd == std::string::npos)
        return reply;
    reply.status = std::atoi(received.c_str() + received.find(' ') + 1);
    reply.body = received.substr(headerEnd + 4);
    return reply;
}

/** A POST of body to path, as a browser or the studio would send it. */
inline Reply post(int port, const std::string& path, const std::string& body,
                  const std::string& type = "application/json")
{
    return sendRaw(port, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                              + "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size())
                              + "\r\nConnection: close\r\n\r\n" + body);
}

inline Reply get(int port, const std::string& path)
{
    return sendRaw(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                              + "\r\nConnection: close\r\n\r\n");
}

/** The service in the foreground of a child process, stopped when this goes. */
class Service
{
public:
    /** With a log file, the service's outcome lines (one per sign-in) go there. */
    explicit Service(const juce::File& sourceTree, const juce::File& log = {})
    {
        port = freeLoopbackPort();
        const auto script = sourceTree.getChildFile("scripts/local-account-service.sh").getFullPathName();
        const auto output = log == juce::File() ? juce::String("/dev/null") : log.getFullPathName();
        if (port <= 0
            || !process.start(juce::StringArray { "/bin/bash", "-c", "exec /bin/bash \"$0\" \"$1\" >\"$2\" 2>&1", script,
                                                  juce::String(port), output },
                              0))
            return;
        // Up once it accepts a connection: bounded far beyond a loaded machine's start.
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < giveUpAt && process.isRunning())
        {
            juce::StreamingSocket probe;
            if (probe.connect("127.0.0.1", port, 200))
            {
                listening = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Service()
    {
        if (process.isRunning())
            process.kill();
        process.waitForProcessToFinish(10000);
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    bool isListening() const { return listening; }
    bool isRunning() { return process.isRunning(); }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }

    int port = -1;

private:
    juce::ChildProcess process;
    bool listening = false;
};
} // namespace localaccounts
