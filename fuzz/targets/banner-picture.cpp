// A banner picture as the banner's decoder thread reads it: the size its header states first,
// then, for a sane size, its PNG or JPEG pixels through the system's libraries and the error
// handlers that leave them by a jump. (GIFs are decoded by the framework's image formats,
// which are not in this build.)
#include "account-ui/picture-header.h"
#include "account-ui/picture-pixels.h"
#include "support/fuzz-files.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of its own, so that a read past the input's end is a sanitizer report.
    const std::vector<uint8_t> bytes(data, data + size);
    const auto stated = pictureheader::readSize(bytes.data(), bytes.size());
    if (!stated || !pictureheader::isSaneSize(*stated))
        return 0;
    if (bytes[0] == 0x89)
    {
        std::unique_ptr<unsigned char[]> rows;
        juce::ignoreUnused(picturepixels::readPngBgra(bytes.data(), bytes.size(),
                                                      [&rows](int width, int height) -> picturepixels::RowsTarget
                                                      {
                                                          rows.reset(new unsigned char[(size_t) width * (size_t) height * 4]);
                                                          return { rows.get(), (std::ptrdiff_t) width * 4 };
                                                      }));
    }
    else if (bytes[0] == 0xff)
    {
        int width = 0, height = 0;
        std::free(picturepixels::readJpegRgb(bytes.data(), bytes.size(), width, height));
    }
    return 0;
}
