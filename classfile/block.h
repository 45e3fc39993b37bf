// Large blocks for the file's bytes and the model.
//
// A class file of several megabytes and its model are touched page by page
// once each; taking them as whole mappings whose pages are populated in one
// go (and backed by huge pages where the system offers them) saves a page
// fault per 4 KiB, which dominates the cost of listing a large class.
// Small blocks come from the ordinary heap.
#pragma once

#include <cstddef>

// A zero-filled block of `size` bytes (size 0 gives a valid, empty block), or
// nullptr when it cannot be obtained. The block is aligned for any record.
void* obtain_block(size_t size);

// Releases a block from obtain_block (nullptr is allowed).
void release_block(void* block);
