#include "online/wiped-transfer-memory.h"

#include "common/secret-bytes.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
// The block's usable size is asked of the allocator rather than recorded, so a block the
// library frees that another library allocated is still freed correctly.
void wipingFree(void* block)
{
    if (block == nullptr)
        return;
    wipeBytes(block, malloc_usable_size(block));
    std::free(block);
}

void* wipingMalloc(size_t size)
{
    return std::malloc(size);
}

void* wipingCalloc(size_t count, size_t size)
{
    return std::calloc(count, size);
}

// A moving reallocation would free the old block as it is: the move is made here instead.
void* wipingRealloc(void* block, size_t size)
{
    if (block == nullptr)
        return std::malloc(size);
    if (size == 0)
    {
        wipingFree(block);
        return nullptr;
    }
    void* moved = std::malloc(size);
    if (moved == nullptr)
        return nullptr;
    const auto oldSize = malloc_usable_size(block);
    std::memcpy(moved, block, oldSize < size ? oldSize : size);
    wipingFree(block);
    return moved;
}

char* wipingStrdup(const char* text)
{
    const auto length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(length));
    if (copy != nullptr)
        std::memcpy(copy, text, length);
    return copy;
}
} // namespace

bool initialiseTransferLibraryWithWipedMemory()
{
    return curl_global_init_mem(CURL_GLOBAL_DEFAULT, wipingMalloc, wipingFree, wipingRealloc, wipingStrdup,
                                wipingCalloc)
           == CURLE_OK;
}
