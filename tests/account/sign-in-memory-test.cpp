#include "account/account-manager.h"
#include "message-loop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

// After a sign-in the password must not stay behind in the process: every copy of the request
// body the studio made (the JSON text, the job's copy, the transfer layer's buffers) is wiped,
// also the ones already freed. The test looks through all of its own readable memory for the
// body's password line.
namespace
{
constexpr char kPasswordLineStart[] = "\"password\": \"";

// A one-shot server on 127.0.0.1 that answers a sign-in and wipes what it received, so the only
// copies left in the process are the studio's.
class WipingSignInServer
{
public:
    WipingSignInServer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(listener, 1);
        socklen_t length = sizeof(address);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        worker = std::thread([this] { answerOne(); });
    }

    ~WipingSignInServer()
    {
        ::shutdown(listener, SHUT_RDWR);
        worker.join();
        ::close(listener);
    }

    juce::String baseUrl() const { return "http://127.0.0.1:" + juce::String(port); }

private:
    void answerOne()
    {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        static char received[65536];
        size_t used = 0;
        for (;;)
        {
            const auto got = ::recv(connection, received + used, sizeof(received) - used, 0);
            if (got <= 0)
                break;
            used += static_cast<size_t>(got);
            const auto* headEnd = static_cast<const char*>(memmem(received, used, "\r\n\r\n", 4));
            if (headEnd == nullptr)
                continue;
            const auto* lengthField = static_cast<const char*>(memmem(received, used, "Content-Length: ", 16));
            const auto bodyLength = lengthField == nullptr ? 0 : std::strtoul(lengthField + 16, nullptr, 10);
            if (used >= static_cast<size_t>(headEnd + 4 - received) + bodyLength)
                break;
        }
        explicit_bzero(received, sizeof(received));
        static constexpr char reply[] = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\n"
                                        "Connection: close\r\n\r\n{\"token\":\"tok\"}";
        ::send(connection, reply, sizeof(reply) - 1, MSG_NOSIGNAL);
        ::close(connection);
    }

    int listener = -1;
    int port = 0;
    std::thread worker;
};

// Counts the places in this process's readable memory where the password follows the body's
// "password": " text. The scan buffer lives in a mapping of its own that the scan skips.
int countPasswordLines(const std::string& password)
{
    constexpr size_t kChunk = 1 << 20;
    const size_t overlap = sizeof(kPasswordLineStart) + password.size();
    auto* buffer = static_cast<char*>(::mmap(nullptr, kChunk + overlap, PROT_READ | PROT_WRITE,
                                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (buffer == MAP_FAILED)
        return -1;
    const auto bufferStart = reinterpret_cast<uintptr_t>(buffer);
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int found = 0;
    const size_t prefix = sizeof(kPasswordLineStart) - 1;
    while (std::getline(maps, line))
    {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, name;
        fields >> range >> permissions >> offset >> device >> inode >> name;
        if (permissions.empty() || permissions[0] != 'r' || name == "[vvar]" || name == "[vsyscall]")
            continue;
        const auto dash = range.find('-');
        const uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        // The sanitizer's shadow reservations are terabytes of nothing.
        if (end - start > (size_t(1) << 30) || (bufferStart >= start && bufferStart < end))
            continue;
        for (uintptr_t at = start; at < end; at += kChunk)
        {
            const size_t wanted = std::min<uintptr_t>(kChunk + overlap, end - at);
            const auto got = ::pread(memory, buffer, wanted, static_cast<off_t>(at));
            if (got <= 0)
                break;
            const char* cursor = buffer;
            const char* const limit = buffer + got;
            while (cursor < limit)
            {
                const auto* hit = static_cast<const char*>(memmem(cursor, static_cast<size_t>(limit - cursor),
                                                                  password.data(), password.size()));
                if (hit == nullptr)
                    break;
                // Hits in the overlap are counted by the next chunk.
                if (hit - buffer >= static_cast<ptrdiff_t>(prefix) && hit - buffer < static_cast<ptrdiff_t>(kChunk)
                    && std::memcmp(hit - prefix, kPasswordLineStart, prefix) == 0)
                    ++found;
                cursor = hit + 1;
            }
        }
    }
    ::close(memory);
    explicit_bzero(buffer, kChunk + overlap);
    ::munmap(buffer, kChunk + overlap);
    return found;
}
} // namespace

TEST(SignInMemory, noCopyOfTheRequestBodyOutlivesTheSignIn)
{
    // Made at run time, so the program's own data holds no copy of it.
    const auto password = "pw-" + std::to_string(::getpid() * 7919L) + "-" + std::to_string(::time(nullptr));
    {
        WipingSignInServer server;
        AccountManager session(server.baseUrl());
        std::optional<AccountManager::AuthResult> delivered;
        {
            juce::ThreadPool pool(1);
            session.loginAsync(pool, "me@example.test", juce::String(password),
                               [&](const AccountManager::AuthResult& result) { delivered = result; });
            ASSERT_TRUE(accounttests::dispatchUntil([&] { return delivered.has_value(); }));
        }
        ASSERT_TRUE(delivered->ok) << delivered->message;
    }
    EXPECT_EQ(countPasswordLines(password), 0);
}
