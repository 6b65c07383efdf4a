#include "instrument-service/built-in-part-voice.h"

#include "instrument-service/render-job.h"

std::unique_ptr<PartVoice> makeBuiltInPartVoice(int slot, double rate, juce::String& failure)
{
    failure = rendermessage::kBuiltInNotInstalled;
    return nullptr;
}
