/*
 * Copies a sample bank's slots while holding the source bank's lock.
 */
#include "project/export-snapshot.h"

std::shared_ptr<SampleBank> copySampleBank(const SampleBank& bank)
{
    auto copy = std::make_shared<SampleBank>();
    const juce::ScopedLock hold(bank.lock);
    copy->slots = bank.slots;
    return copy;
}
