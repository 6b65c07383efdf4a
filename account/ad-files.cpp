/*
 * Turns a path from the remote manifest into a file inside the Ads folder and into the address it
 * is fetched from, then streams the body into place. targetWithin judges the text first and asks
 * the file system afterwards, because its last check needs canonical paths. fileUrl refuses
 * nothing, so a path has to pass targetWithin before its address is used. bytesBelow measures the
 * folder, and download holds to the byte limit its caller worked out.
 */
#include "account/ad-files.h"

#include "account/ad-sync-settings.h"
#include "common/atomic-file.h"
#include "online/web-fetch.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
// The studio's own files in the Ads folder: the banner's catalogue and the sync's state.
constexpr const char* kRefusedNames[] = { "ads.json", "push_state.json" };

juce::String withForwardSlashes(const juce::String& path)
{
    return path.replaceCharacter('\\', '/');
}

bool isRefusedName(const juce::String& name)
{
    for (const auto* refused : kRefusedNames)
        if (name.equalsIgnoreCase(refused))
            return true;
    return false;
}

bool holdsControlCharacter(const juce::String& text)
{
    for (const auto character : text)
        if (character < 0x20 || character == 0x7f)
            return true;
    return false;
}

// lstat looks at the link itself, so a link whose target is missing still counts as existing.
// targetWithin depends on this: it stops at such a link, canonicalPath then fails on it, and the
// path is refused.
bool existsWithoutFollowing(const juce::File& file)
{
    struct stat status {};
    return ::lstat(file.getFullPathName().toRawUTF8(), &status) == 0;
}

std::optional<juce::String> canonicalPath(const juce::File& file)
{
    char resolved[PATH_MAX];
    if (::realpath(file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return std::nullopt;
    return juce::String::fromUTF8(resolved);
}

// The added "/" makes the prefix end at a folder boundary: with the folder "/x/Ads",
// "/x/Ads/a.png" is inside but "/x/Ads2/a.png" is not.
bool isWithin(const juce::String& path, const juce::String& folder)
{
    return path == folder || path.startsWith(folder.endsWithChar('/') ? folder : folder + "/");
}

// Every character a URL path may hold as it is; the rest is escaped byte by byte. "%" stays,
// so a path that a manifest already escaped is sent unchanged.
bool standsInUrlPath(juce::juce_wchar character)
{
    // isLetterOrDigit also accepts letters outside ASCII, so the bound of 0x80 sends "é" to the
    // escaping.
    return juce::CharacterFunctions::isLetterOrDigit(character) && character < 0x80
           ? true
           : juce::String("-._~!$&'()*+,;=:@/%").containsChar(character);
}
} // namespace

namespace adfiles
{
juce::int64 bytesBelow(const juce::File& folder)
{
    constexpr int kMostEntries = 100000;
    juce::int64 total = 0;
    int entries = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFilesAndDirectories,
                                                           juce::File::FollowSymlinks::no))
    {
        // The bound keeps a huge tree from stalling a sync; entries past it are not added to the
        // total.
        if (++entries > kMostEntries)
            break;
        struct stat status {};
        if (::lstat(entry.getFile().getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG(status.st_mode))
            total += static_cast<juce::int64>(status.st_size);
    }
    return total;
}

std::optional<juce::File> targetWithin(const juce::File& adsFolder, const juce::String& manifestPath)
{
    const auto path = withForwardSlashes(manifestPath);
    if (path.isEmpty() || path.startsWithChar('/') || path.endsWithChar('/') || path.startsWithChar('~')
        || holdsControlCharacter(path))
        return std::nullopt;
    juce::StringArray parts;
    for (const auto& part : juce::StringArray::fromTokens(path, "/", ""))
    {
        if (part == "..")
            return std::nullopt;
        // Empty and "." parts drop out, so "Pictures//./a.png" becomes "Pictures/a.png".
        if (part.isNotEmpty() && part != ".")
            parts.add(part);
    }
    // The last part alone is compared, whatever folder it is in and whatever its case:
    // "Videos/ADS.JSON" is refused too.
    if (parts.isEmpty() || isRefusedName(parts[parts.size() - 1]))
        return std::nullopt;

    const auto folder = canonicalPath(adsFolder);
    if (!folder)
        return std::nullopt;
    const auto target = adsFolder.getChildFile(parts.joinIntoString("/"));
    // The nearest part of the path that exists decides where the rest will be created; a link
    // among them is followed, so one that leads outside the folder is caught here.
    auto existing = target;
    // Ends at adsFolder at the latest for a path below it, since canonicalPath has just shown that
    // this folder exists.
    while (!existsWithoutFollowing(existing))
        existing = existing.getParentDirectory();
    const auto resolved = canonicalPath(existing);
    if (!resolved || !isWithin(*resolved, *folder))
        return std::nullopt;
    // A target that is already there has to be a file; a folder of that name cannot be replaced by
    // a download.
    if (existing == target && !juce::File(*resolved).existsAsFile())
        return std::nullopt;
    return target;
}

juce::String fileUrl(const juce::String& base, const juce::String& manifestPath)
{
    auto start = base;
    while (start.endsWithChar('/'))
        start = start.dropLastCharacters(1);
    auto path = withForwardSlashes(manifestPath);
    while (path.startsWithChar('/'))
        path = path.substring(1);

    juce::String escaped;
    for (const auto character : path)
    {
        if (standsInUrlPath(character))
        {
            escaped << juce::String::charToString(character);
            continue;
        }
        // Escapes each UTF-8 byte by itself, padded to two digits: a space gives "%20" and "é"
        // gives "%C3%A9". "?" and "#" are escaped as well, so they stay part of the path instead
        // of starting a query or fragment.
        const auto bytes = juce::String::charToString(character).toStdString();
        for (const auto byte : bytes)
            escaped << "%" << juce::String::toHexString(static_cast<unsigned char>(byte)).paddedLeft('0', 2).toUpperCase();
    }
    return start + "/" + escaped;
}

bool download(const juce::String& url, const juce::File& target, juce::int64 listedSize, juce::int64 maximumBytes)
{
    // A listed size tightens the limit: 500 listed with 1000 allowed caps the transfer at 500.
    // Below 1 it means unknown, and the caller's maximum applies.
    const auto cap = listedSize >= 1 ? juce::jmin(listedSize, maximumBytes) : maximumBytes;
    if (listedSize > maximumBytes || !isPermittedUrl(url))
        return false;
    return atomicfile::replaceWith(
        target,
        [&](juce::OutputStream& out)
        {
            juce::int64 written = 0;
            const WebTransferLimits limits { adsyncsettings::kConnectTimeoutMs, adsyncsettings::kFileTimeoutMs, cap };
            const auto intoFile = [&](const char* data, size_t size)
            {
                written += static_cast<juce::int64>(size);
                return out.write(data, size);
            };
            const auto response =
                fetchIntoSink(url, adsyncsettings::kHeaderBlock, limits, adsyncsettings::kRedirects, intoFile);
            // The cap deals with bodies that are too long; the count of written bytes catches
            // short ones, such as 499 bytes where 500 were listed.
            const bool arrived = response.complete && response.status >= 200 && response.status <= 299;
            return arrived && written >= 1 && (listedSize < 1 || written == listedSize);
        });
}
} // namespace adfiles
