/*
 * Keeps a secret in one heap block that is wiped before it is freed, whether by wipe(), by
 * destruction or by assigning over it. A move hands the block on and leaves the source empty with
 * both sizes at zero.
 */
#include "common/secret-bytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

void wipeBytes(void* data, size_t size)
{
    if (data != nullptr && size > 0)
        explicit_bzero(data, size);
}

SecretBytes::SecretBytes(size_t capacityToReserve)
    : storage(std::make_unique<char[]>(capacityToReserve)), reserved(capacityToReserve)
{
}

SecretBytes::~SecretBytes()
{
    wipe();
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : storage(std::move(other.storage)), reserved(std::exchange(other.reserved, 0)), used(std::exchange(other.used, 0))
{
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    if (this != &other)
    {
        // The old block must be wiped first, as the move assignment below frees it.
        wipe();
        storage = std::move(other.storage);
        reserved = std::exchange(other.reserved, 0);
        used = std::exchange(other.used, 0);
    }
    return *this;
}

void SecretBytes::setSize(size_t usedBytes)
{
    used = std::min(usedBytes, reserved);
}

void SecretBytes::wipe()
{
    // The whole capacity is wiped, because writes through data() can reach past the size that
    // setSize recorded.
    wipeBytes(storage.get(), reserved);
    storage.reset();
    reserved = 0;
    used = 0;
}
