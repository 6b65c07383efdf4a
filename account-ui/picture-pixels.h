#pragma once

#include <cstddef>
#include <functional>

// The pixels of the banner's PNG and JPEG pictures, read by the system's libraries through
// their safe entry points into plain bytes. The framework's own readers do not survive
// damaged files: their error handlers return where the libraries require a jump. A picture
// whose header states a size beyond pictureheader's limits is refused before any row is read.
namespace picturepixels
{
/** The most scans a JPEG may hold. A progressive picture needs about ten; each scan is read
    over the whole image, so thousands of them in a small file would hold the decoder for
    hours. */
inline constexpr int kMostJpegScans = 100;

/** Where decoded rows go: the first row and the bytes from one row to the next. */
struct RowsTarget
{
    unsigned char* rows = nullptr;
    std::ptrdiff_t lineStride = 0;
};
using MakeRowsTarget = std::function<RowsTarget(int width, int height)>;

/** Reads a PNG as blue, green, red, alpha rows (alpha not premultiplied) into the target made
    for its size; false when the file is damaged or refused, or the target has no rows. */
bool readPngBgra(const void* data, size_t size, const MakeRowsTarget& makeTarget);

/** The RGB rows of a JPEG, three bytes a pixel without padding, in a buffer of malloc's that
    the caller frees (std::free); null when the file is damaged or refused, holds more than
    kMostJpegScans scans, or the reading thread is asked to exit. */
unsigned char* readJpegRgb(const void* data, size_t size, int& width, int& height);
} // namespace picturepixels
