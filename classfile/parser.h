// parse_class: validates one class file and builds its ClassModel in a single
// zero-filled block. Prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "classfile/model.h"

// Returns the model at the start of a new block, or nullptr when the bytes are
// not a class file this tool can list (bad magic, an unknown pool tag, a
// truncated item, an index the parser follows that is not below pool_count, a
// Long or Double in the last slot, an empty buffer) or the block cannot be
// obtained. The bytes are not referred to once it returns.
ClassModel* parse_class(const uint8_t* bytes, int32_t size, PoolKinds kinds = PoolKinds::Classic);

// Releases the whole model in one call (nullptr is allowed).
void release_class(ClassModel* model);

// The size in bytes of the block that parse_class would obtain for these
// bytes, or 0 when it would refuse them. Exposed for tests of the layout.
size_t class_block_size(const uint8_t* bytes, int32_t size, PoolKinds kinds = PoolKinds::Classic);
