#include "classfile/block.h"

#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"

namespace {

// Blocks at least this large are mapped rather than taken from the heap.
constexpr size_t kMapThreshold = size_t{1} << 20;
constexpr size_t kHugePage = size_t{2} << 20;

// Every block is preceded by this header, which says how to release it.
struct alignas(16) BlockHeader {
    void* mapping;  // nullptr for a heap block
    size_t mapping_length;
};

}  // namespace

void* obtain_block(size_t size) {
    if (size > SIZE_MAX - sizeof(BlockHeader) - 2 * kHugePage) return nullptr;
    if (size < kMapThreshold) {
        auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + size));
        if (header == nullptr) return nullptr;
        header->mapping = nullptr;
        return header + 1;
    }
    // The data starts on a huge-page boundary with the header just before it;
    // the pages are zero-filled by the system and populated by the mapping.
    size_t length = size + kHugePage + sizeof(BlockHeader);
    void* mapping = pages_obtain(length);
    if (mapping == nullptr) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(mapping) + sizeof(BlockHeader);
    start = (start + kHugePage - 1) & ~(kHugePage - 1);
    auto* data = reinterpret_cast<uint8_t*>(start);
    // Only whole huge pages inside the block are asked for, so the memory in
    // use stays the block's own size.
    size_t whole = size & ~(kHugePage - 1);
    if (whole > 0) pages_prefer_huge(data, whole);
    auto* header = reinterpret_cast<BlockHeader*>(data) - 1;
    header->mapping = mapping;
    header->mapping_length = length;
    return data;
}

void release_block(void* block) {
    if (block == nullptr) return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    if (header->mapping == nullptr)
        std::free(header);
    else
        pages_release(header->mapping, header->mapping_length);
}
