#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>

/** A banner picture read from its file: only a regular file of at most 32 MB whose header
    states a sane size (see pictureheader) reaches the decoder. Invalid when refused. */
juce::Image loadBannerPicture(const juce::File& file);

/** Decodes pictures on a thread of its own, so a large or slow picture never holds up the
    window. One request waits at a time: a newer one replaces it. The result goes to the
    request's callback on the message thread, unless the decoder is gone by then. */
class PictureDecoder : private juce::Thread
{
public:
    using Done = std::function<void(const juce::Image&)>;

    PictureDecoder();
    ~PictureDecoder() override;

    void request(const juce::File& file, Done done);

private:
    void run() override;

    juce::CriticalSection lock;
    juce::File waitingFile;
    Done waitingDone;
    /** Cleared as the decoder goes; results that arrive later are dropped. */
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    JUCE_DECLARE_NON_COPYABLE(PictureDecoder)
};
