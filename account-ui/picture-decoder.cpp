/*
 * Loads banner pictures and delivers them from a background thread. A request is left in a single
 * slot guarded by the lock; the thread takes it out, decodes with the lock released and posts the
 * image to the message thread. The shared alive flag lets a posted result find out whether the
 * decoder still exists.
 */
#include "account-ui/picture-decoder.h"

#include "account-ui/picture-decoding.h"
#include "account-ui/picture-header.h"
#include "common/regular-file.h"
#include "common/thread-stop.h"

#include <juce_events/juce_events.h>

namespace
{
// Larger files are no banner picture; reading them would only cost memory.
constexpr juce::int64 kMaximumPictureBytes = 32 * 1024 * 1024;
// Longer than any picture of the size limit takes to decode; a JPEG decode stops as soon as
// the thread is asked to exit.
constexpr int kLongestStopMs = 10000;
} // namespace

juce::Image loadBannerPicture(const juce::File& file)
{
    const auto bytes = regularfile::readBytes(file, kMaximumPictureBytes);
    if (!bytes || bytes->getSize() == 0)
        return {};
    const auto size = pictureheader::readSize(bytes->getData(), bytes->getSize());
    if (!size || !pictureheader::isSaneSize(*size))
        return {};
    // Only PNG, JPEG and GIF get past readSize, so the first byte is enough to choose between
    // them, and what remains is a GIF.
    const auto* start = static_cast<const juce::uint8*>(bytes->getData());
    if (start[0] == 0x89)
        return picturedecoding::decodePng(bytes->getData(), bytes->getSize());
    if (start[0] == 0xff)
        return picturedecoding::decodeJpeg(bytes->getData(), bytes->getSize());
    // The stream reads the bytes in place without a copy, so they must live until decoding ends.
    juce::MemoryInputStream gif(*bytes, false);
    return juce::GIFImageFormat().decodeImage(gif);
}

PictureDecoder::PictureDecoder() : juce::Thread("Ad pictures") {}

PictureDecoder::~PictureDecoder()
{
    // Cleared before the thread is stopped, so results already queued are dropped too.
    alive->store(false);
    threadstop::stopOrEndProcess(*this, kLongestStopMs);
}

// A request still waiting is overwritten, and its callback is never called.
void PictureDecoder::request(const juce::File& file, Done done)
{
    {
        const juce::ScopedLock hold(lock);
        waitingFile = file;
        waitingDone = std::move(done);
    }
    if (!isThreadRunning())
        startThread();
    // The signal stays set if the thread is not waiting yet, so a request made just before wait()
    // is not missed.
    notify();
}

void PictureDecoder::run()
{
    while (!threadShouldExit())
    {
        juce::File file;
        Done done;
        {
            const juce::ScopedLock hold(lock);
            file = waitingFile;
            done = std::move(waitingDone);
            // A moved-from function has no specified state; clearing it keeps the same request
            // from being taken twice.
            waitingDone = nullptr;
        }
        if (!done)
        {
            wait(-1);
            continue;
        }
        auto image = loadBannerPicture(file);
        if (threadShouldExit())
            return;
        // The lambda owns a share of the flag, so reading it is valid even after the decoder is
        // destroyed.
        juce::MessageManager::callAsync([survives = alive, done = std::move(done), image = std::move(image)] {
            if (survives->load())
                done(image);
        });
    }
}
