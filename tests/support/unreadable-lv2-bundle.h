#pragma once

#include "common/lv2-manifests.h"
#include "support/hostile-files.h"

#include <juce_core/juce_core.h>

#include <unistd.h>

/** An LV2 bundle in the sandbox's ~/.lv2, where the framework's LV2 host reads every bundle,
    whose manifest.ttl never ends (a pipe that no one writes, a link to a device) or is larger
    than any real one (a sparse file). It goes when the object does, so that later tests of
    the program see a clean folder. */
class UnreadableLv2Bundle
{
public:
    enum class Kind
    {
        pipe,
        device,
        oversized
    };

    explicit UnreadableLv2Bundle(Kind kind)
        : folder(juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".lv2/hostile.lv2"))
    {
        make(folder, kind);
    }

    ~UnreadableLv2Bundle() { folder.deleteRecursively(); }

    static constexpr Kind kAllKinds[] { Kind::pipe, Kind::device, Kind::oversized };

    const juce::File folder;

private:
    static void make(const juce::File& folder, Kind kind)
    {
        const auto manifest = folder.getChildFile(lv2manifests::kManifestFile);
        switch (kind)
        {
        case Kind::pipe:
            hostile::makePipe(manifest);
            break;
        case Kind::device:
            hostile::makeEndlessDeviceLink(manifest);
            break;
        case Kind::oversized:
            ASSERT_TRUE(folder.createDirectory().wasOk());
            ASSERT_TRUE(manifest.create().wasOk());
            ASSERT_EQ(::truncate(manifest.getFullPathName().toRawUTF8(), lv2manifests::kMaximumManifestBytes + 1), 0);
            break;
        }
    }

    JUCE_DECLARE_NON_COPYABLE(UnreadableLv2Bundle)
};
