/*
 * Runs one blocking HTTP request through libcurl and turns the outcome into a WebReply. The public
 * functions are thin layers over performRequest, which sets up an easy handle, lets libcurl call
 * back into a Transfer on its stack, and copies the collected facts into the reply when the
 * transfer ends. receiveHeader records the status before receiveBody looks at it, so a sink gets
 * only the bytes of a 2xx reply. Without a sink the body is gathered in memory and decoded at the
 * end.
 */
#include "online/web-request.h"

#include "common/text-decoding.h"
#include "online/wiped-transfer-memory.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace
{
struct Transfer
{
    size_t maximumBodyBytes = 0;
    size_t receivedBytes = 0;
    std::string body;
    std::string location;
    int status = 0;
    juce::int64 declaredLength = -1;
    const WebBodySink* sink = nullptr;
    const std::function<bool()>* shouldStop = nullptr;
    bool tooLarge = false;
    bool sinkRefused = false;
};

bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

// libcurl calls this for each piece of body, and a return value other than length fails the
// transfer. The cap is checked before the piece is kept: with a cap of 1000 and 900 bytes
// received, a piece of 200 is refused whole, while one of 100 still fits. Bytes dropped from a
// non-2xx reply count too.
size_t receiveBody(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (transfer.receivedBytes + length > transfer.maximumBodyBytes)
    {
        transfer.tooLarge = true;
        return 0; // stops the transfer
    }
    transfer.receivedBytes += length;
    if (transfer.sink == nullptr)
        transfer.body.append(data, length);
    else if (isSuccessStatus(transfer.status) && !(*transfer.sink)(data, length))
    {
        // Kept apart from tooLarge, so a sink that stops the transfer makes the reply incomplete
        // without marking it as over the limit.
        transfer.sinkRefused = true;
        return 0;
    }
    return length;
}

size_t receiveHeader(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    const std::string line(data, length);
    // A new status line (after an interim 100 reply) starts a new set of headers.
    if (line.rfind("HTTP/", 0) == 0)
    {
        transfer.location.clear();
        transfer.declaredLength = -1;
        const auto space = line.find(' ');
        // atoi stops at the first non-digit, so "HTTP/1.1 200 OK" gives 200. A status line without
        // a space gives 0, which isSuccessStatus rejects.
        transfer.status = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
    }
    constexpr const char* name = "location:";
    if (line.size() > 9 && juce::String(line.substr(0, 9)).equalsIgnoreCase(name))
        transfer.location = line.substr(9);
    constexpr const char* lengthName = "content-length:";
    if (line.size() > 15 && juce::String(line.substr(0, 15)).equalsIgnoreCase(lengthName))
    {
        // Eighteen digits always fit a signed 64-bit integer, whose largest value has nineteen. A
        // longer, signed or otherwise odd value leaves declaredLength as it was.
        const auto digits = juce::String(line.substr(15)).trim();
        if (digits.isNotEmpty() && digits.length() <= 18 && digits.containsOnly("0123456789"))
            transfer.declaredLength = digits.getLargeIntValue();
    }
    return length;
}

int checkStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto& transfer = *static_cast<Transfer*>(user);
    return (*transfer.shouldStop)() ? 1 : 0; // non-zero aborts the transfer
}

// The static initialises the library once per process, on the first request, and the language
// makes that thread-safe. A failure is remembered as well, so later requests return at once with
// status 0.
bool transferLibraryReady()
{
    static const bool ready = initialiseTransferLibraryWithWipedMemory();
    return ready;
}

struct EasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
} // namespace

namespace
{
// A null postBody means GET, whereas a pointer to an empty view still sends a POST. The body, sink
// and stop function are only borrowed, which works because curl_easy_perform blocks until the
// transfer is over.
WebReply performRequest(const juce::String& url, const std::string_view* postBody, const juce::String& headers,
                        const WebTransferLimits& limits, const WebBodySink* sink,
                        const std::function<bool()>* shouldStop = nullptr)
{
    WebReply reply;
    if (!transferLibraryReady())
        return reply;
    const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (handle == nullptr)
        return reply;

    std::unique_ptr<curl_slist, ListDeleter> headerList;
    for (const auto& line : juce::StringArray::fromLines(headers))
    {
        if (line.trim().isEmpty())
            continue;
        auto* appended = curl_slist_append(headerList.get(), line.toRawUTF8());
        if (appended == nullptr)
            return reply;
        // curl_slist_append returns the head of the list, often the very pointer already owned
        // here. Resetting to it without releasing first would free the list in use. After a failed
        // append the old list is still owned and is freed on return.
        headerList.release();
        headerList.reset(appended);
    }

    Transfer transfer;
    transfer.maximumBodyBytes = static_cast<size_t>(juce::jmax<juce::int64>(0, limits.maximumBodyBytes));
    transfer.sink = sink;
    const std::string address = url.toStdString();
    auto* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeoutMs));
    // Lets libcurl give up early when the reply announces a length above the cap. receiveBody
    // still counts, since a reply may announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maximumBodyBytes));
    // Loopback addresses are never sent through a proxy.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receiveBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    if (shouldStop != nullptr && *shouldStop)
    {
        transfer.shouldStop = shouldStop;
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkStop);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    if (postBody != nullptr)
    {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
        // Not copied by the library: the caller's bytes outlive the transfer.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->empty() ? "" : postBody->data());
    }

    const auto result = curl_easy_perform(curl);
    long status = 0;
    // Read after a failed transfer too: a 200 reply whose body passes the cap reports status 200
    // with overLimit set, complete false and an empty body.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    reply.status = static_cast<int>(juce::jlimit(0L, 999L, status));
    reply.declaredLength = transfer.declaredLength;
    reply.location = juce::String::fromUTF8(transfer.location.data(), static_cast<int>(transfer.location.size())).trim();
    reply.complete = result == CURLE_OK && !transfer.tooLarge && !transfer.sinkRefused;
    reply.overLimit = transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED;
    if (reply.complete && sink == nullptr)
        reply.body = textdecoding::decode(transfer.body);
    return reply;
}
} // namespace

WebReply sendWebRequest(const juce::String& url, bool post, const juce::String& postBody,
                        const juce::String& headers, int timeoutMs, int maximumBodyBytes)
{
    return sendWebRequestUntil(url, post, postBody, headers, timeoutMs, maximumBodyBytes, {});
}

WebReply sendSecretPost(const juce::String& url, const SecretBytes& postBody, const juce::String& headers,
                        int timeoutMs, int maximumBodyBytes)
{
    const auto body = postBody.view();
    return performRequest(url, &body, headers, { timeoutMs, timeoutMs, maximumBodyBytes }, nullptr);
}

WebReply streamWebRequest(const juce::String& url, const juce::String& headers, const WebTransferLimits& limits,
                          const WebBodySink& sink)
{
    return streamWebRequestUntil(url, headers, limits, sink, {});
}

WebReply streamWebRequestUntil(const juce::String& url, const juce::String& headers, const WebTransferLimits& limits,
                               const WebBodySink& sink, const std::function<bool()>& shouldStop)
{
    return performRequest(url, nullptr, headers, limits, &sink, &shouldStop);
}

WebReply sendWebRequestUntil(const juce::String& url, bool post, const juce::String& postBody,
                             const juce::String& headers, int timeoutMs, int maximumBodyBytes,
                             const std::function<bool()>& shouldStop)
{
    // Must stay alive and unchanged until performRequest returns, because formView and libcurl
    // both point into it.
    std::string form = post ? postBody.toStdString() : std::string();
    const std::string_view formView(form);
    const WebTransferLimits limits { timeoutMs, timeoutMs, maximumBodyBytes };
    const auto reply = performRequest(url, post ? &formView : nullptr, headers, limits, nullptr, &shouldStop);
    // A posted form may hold a password: this copy does not outlive the request.
    explicit_bzero(form.data(), form.size());
    return reply;
}
