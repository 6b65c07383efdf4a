// The header of a banner picture (PNG, JPEG or GIF), which the banner reads for the image's
// size before any decoder runs: a server's or a shared folder's file of any bytes.
#include "account-ui/picture-header.h"
#include "support/fuzz-files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of its own, so that a read past the input's end is a sanitizer report.
    const std::vector<uint8_t> bytes(data, data + size);
    if (const auto stated = pictureheader::readSize(bytes.data(), bytes.size()))
        juce::ignoreUnused(pictureheader::isSaneSize(*stated));
    return 0;
}
