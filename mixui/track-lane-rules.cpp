/*
 * Works out a track lane's geometry, alphas and mouse and drop decisions from plain values, with
 * no component involved. bodyBounds and headerLayout walk the same row from left to right with a
 * shrinking count of free pixels, both starting from headerStart and reading kHeaderChildren, so
 * they must agree on what each child takes. Each step takes at most what is left, so a narrow lane
 * squeezes its later parts to zero width instead of producing negative sizes. The other functions
 * keep no state.
 */
#include "mixui/track-lane-rules.h"

#include <algorithm>
#include <utility>

namespace tracklane
{
namespace
{
constexpr int kLongSongBarLineStep = 8;
constexpr int kLongSongBars = 16;
constexpr const char* kAudioExtensions = "wav;aif;aiff;flac";

constexpr int kHeaderLeft = 10;
constexpr int kHeaderRightMargin = 20;
constexpr int kPartsArrowIndent = 14;
constexpr int kChipTop = 14;
constexpr int kVolumeTop = 12;
constexpr int kHeaderGap = 4;
constexpr int kRightChipWidth = 52;
constexpr int kSampleChipWidth = 64;
constexpr int kRightChipGap = 5;
constexpr int kChipInnerMargin = 4;

// What the body leaves for the header's children and the right-hand chips (gap plus width).
constexpr int kMuteSpan = 32;
constexpr int kSoloSpan = 32;
constexpr int kFxSpan = 36;
constexpr int kVolumeSpan = 134;
// Chips of 52, 52 and 64 with two gaps of 5 make 178, and 6 more hold the body off the chips.
// Without the sample chip, 52 + 5 + 52 + 6 gives 115. Changing a chip width or gap means changing
// these sums too.
constexpr int kRightChipsSpanWithSample = 184;
constexpr int kRightChipsSpan = 115;

// The span must equal kHeaderGap plus widthLimit, as 4 + 28 = 32 for mute: headerLayout advances
// by gap and width, bodyBounds by span, and a mismatch would part the body from the header.
struct HeaderChild
{
    bool HeaderContent::*visible;
    juce::Rectangle<int> HeaderLayout::*bounds;
    int widthLimit;
    int span;
    bool isVolume;
};

constexpr HeaderChild kHeaderChildren[] {
    { &HeaderContent::mute, &HeaderLayout::mute, 28, kMuteSpan, false },
    { &HeaderContent::solo, &HeaderLayout::solo, 28, kSoloSpan, false },
    { &HeaderContent::fx, &HeaderLayout::fx, 32, kFxSpan, false },
    { &HeaderContent::volume, &HeaderLayout::volume, 130, kVolumeSpan, true },
};

// The header's start and the room left after the parts arrow's indent.
std::pair<int, int> headerStart(int width, const HeaderContent& header)
{
    int free = std::max(width - kHeaderRightMargin, 0);
    int x = kHeaderLeft;
    if (header.partsIndicator != 0 || header.alignedColumns)
    {
        const int indent = std::min(free, kPartsArrowIndent);
        x += indent;
        free -= indent;
    }
    return { x, free };
}
} // namespace

std::vector<int> barLineBars(int bars)
{
    const int step = bars > kLongSongBars ? kLongSongBarLineStep : 1;
    std::vector<int> lines;
    // Starts at step, so the body's left edge gets no line: 16 bars give 1 to 15, 17 bars give 8
    // and 16, and 0 bars give none.
    for (int bar = step; bar < bars; bar += step)
        lines.push_back(bar);
    return lines;
}

juce::uint8 noteAlpha(bool muted)
{
    return muted ? kMutedNoteAlpha : kNoteAlpha;
}

juce::uint8 accentAlpha(bool muted)
{
    return muted ? kMutedAccentAlpha : kAccentAlpha;
}

bool isInterestedInDroppedPaths(const juce::StringArray& paths, bool transcribed)
{
    if (transcribed || paths.isEmpty())
        return false;
    // Judges by the name alone, without touching the disk, and accepts a relative path without the
    // assertion that the File constructor raises.
    return juce::File::createFileWithoutCheckingPath(paths[0]).hasFileExtension(kAudioExtensions);
}

std::optional<juce::File> droppedSampleFile(const juce::StringArray& paths, bool transcribed)
{
    if (!isInterestedInDroppedPaths(paths, transcribed) || !juce::File::isAbsolutePath(paths[0]))
        return std::nullopt;
    const juce::File file(paths[0]);
    if (!file.existsAsFile())
        return std::nullopt;
    return file;
}

double draggedClipOffset(double dragStartOffset, int dragPixels, int bodyWidth, double songSeconds, double takeSeconds)
{
    // Dragging 50 pixels on a 600 pixel body of a 180 second song moves the take by 15 seconds.
    const double offset = dragStartOffset + songSeconds * dragPixels / std::max(bodyWidth, 1);
    // Written as a negated test so that a NaN also ends at 0.
    if (!(offset >= 0.0))
        return 0.0;
    return std::min(offset, std::max(songSeconds - takeSeconds, 0.0));
}

// With the default content and a 1000 by 64 lane, the body is x 278, width 528: 10 + 70 + 32 + 32
// + 134 on the left, 184 for the chips on the right.
juce::Rectangle<int> bodyBounds(int width, int height, const HeaderContent& header)
{
    auto [x, left] = headerStart(width, header);
    const int nameWidth = std::min(left, std::max(header.nameWidth, 0));
    x += nameWidth;
    left -= nameWidth;
    for (const auto& child : kHeaderChildren)
        if (header.*(child.visible) || header.alignedColumns)
        {
            const int taken = std::min(left, child.span);
            x += taken;
            left -= taken;
        }
    const bool sampleColumn = header.sample || header.alignedColumns;
    const int chips = std::min(left, sampleColumn ? kRightChipsSpanWithSample : kRightChipsSpan);
    return { x, 8, left - chips, std::max(height - 16, 0) };
}

HeaderLayout headerLayout(int width, int height, const HeaderContent& header)
{
    HeaderLayout layout;
    auto [x, free] = headerStart(width, header);
    const int nameWidth = std::min(free, std::max(header.nameWidth, 0));
    layout.name = { x, 8, nameWidth, std::max(height - 16, 0) };
    x += nameWidth;
    free -= nameWidth;

    for (const auto& child : kHeaderChildren)
        if (header.*(child.visible))
        {
            const int gap = std::min(free, kHeaderGap);
            const int childWidth = std::min(free - gap, child.widthLimit);
            const int top = child.isVolume ? kVolumeTop : kChipTop;
            layout.*(child.bounds) = { x + gap, top, std::max(childWidth, 0), std::max(height - 2 * top, 0) };
            x += gap + childWidth;
            free -= gap + childWidth;
        }
        else if (header.alignedColumns)
        {
            // A hidden child gets no bounds but uses up its whole span, so what follows stays in
            // its column.
            const int kept = std::min(free, child.span);
            x += kept;
            free -= kept;
        }

    const int chipHeight = std::max(height - 2 * kChipTop, 0);
    // Each call takes its slot off the right end of the free room, so the order of calls is the
    // order from the right. The sample chip comes last, and hiding it moves neither of the others.
    const auto placeFromRight = [&](int limit) {
        const int span = std::min(free, limit);
        const juce::Rectangle<int> bounds { x + 2 + free - span, kChipTop, std::max(span - kChipInnerMargin, 0), chipHeight };
        free -= span;
        return bounds;
    };
    layout.wav = placeFromRight(kRightChipWidth);
    free -= std::min(free, kRightChipGap);
    layout.midi = placeFromRight(kRightChipWidth);
    if (header.sample)
    {
        free -= std::min(free, kRightChipGap);
        layout.sample = placeFromRight(kSampleChipWidth);
    }
    return layout;
}

float beatX(double beats, double spanBeats, const juce::Rectangle<int>& body)
{
    // The floor on the span keeps a zero span from dividing by zero.
    const double share = std::clamp(beats / std::max(spanBeats, 1.0e-9), 0.0, 1.0);
    return static_cast<float>(body.getX() + share * body.getWidth());
}

bool isSecondaryClick(const juce::ModifierKeys& modifiers)
{
    return modifiers.isPopupMenu() || (modifiers.isLeftButtonDown() && modifiers.isCtrlDown());
}
} // namespace tracklane
