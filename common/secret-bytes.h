#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

// Bytes that hold a secret (a request body with a password in it). The storage is allocated
// once at its full size and never grows, so no copy is left behind by a reallocation, and it
// is wiped before it is freed. Move-only: a copy would be one more place to wipe.
class SecretBytes
{
public:
    SecretBytes() = default;
    explicit SecretBytes(size_t capacityToReserve);
    ~SecretBytes();
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    char* data() { return storage.get(); }
    size_t capacity() const { return reserved; }
    /** Sets how many of the reserved bytes are the content; never more than the capacity. */
    void setSize(size_t usedBytes);
    std::string_view view() const { return { storage.get(), used }; }

    /** Wipes and frees the bytes now. */
    void wipe();

private:
    std::unique_ptr<char[]> storage;
    size_t reserved = 0;
    size_t used = 0;
};

/** Overwrites the bytes with zeros in a way the optimiser keeps. */
void wipeBytes(void* data, size_t size);
