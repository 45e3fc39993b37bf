// Spreads a parsed model over separate heap blocks, each of exactly its own
// size: the pool array, every Utf8 text (with its terminator), every member
// reference's empty text and every attribute's bytes.
//
// In the single model block a printer that reads past the end of an
// attribute's data or a text lands in the next region, which no sanitizer can
// tell from a legal read. Once the regions stand alone, AddressSanitizer stops
// such a read at its first byte. The fuzzer and the mutation test list their
// models this way; the listing itself cannot tell the difference.
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "classfile/model.h"
#include "classfile/parser.h"

class IsolatedModel {
public:
    // Takes ownership of `model` (nullptr allowed) and rearranges it.
    explicit IsolatedModel(ClassModel* model) : model_(model) {
        if (model_ != nullptr) isolate();
    }
    ~IsolatedModel() {
        for (void* b : blocks_) std::free(b);
        release_class(model_);
    }
    IsolatedModel(const IsolatedModel&) = delete;
    IsolatedModel& operator=(const IsolatedModel&) = delete;

    ClassModel* get() const { return model_; }

private:
    ClassModel* model_;
    std::vector<void*> blocks_;
    std::unordered_map<const char*, const char*> moved_;
    const char* old_pool_begin_ = nullptr;
    const char* old_pool_end_ = nullptr;

    void* copy(const void* from, size_t n) {
        // malloc(0) gives a block with no usable byte: any read of it is caught.
        void* p = std::malloc(n);
        if (n) std::memcpy(p, from, n);
        blocks_.push_back(p);
        return p;
    }

    // Where a text (or a number's own word) now lives.
    const char* moved(const char* old) const {
        if (old == nullptr) return nullptr;
        if (std::greater_equal<const char*>()(old, old_pool_begin_) && std::less<const char*>()(old, old_pool_end_))
            return reinterpret_cast<const char*>(model_->pool) + (old - old_pool_begin_);
        auto it = moved_.find(old);
        return it == moved_.end() ? old : it->second;
    }

    void isolate_attributes(AttributeRecord* attributes, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            AttributeRecord& a = attributes[i];
            a.name = moved(a.name);
            a.data = static_cast<const uint8_t*>(copy(a.data, a.length));
        }
    }

    template <typename Record>
    void isolate_member(Record& r) {
        r.name = moved(r.name);
        r.descriptor = moved(r.descriptor);
        isolate_attributes(r.attributes, r.attribute_count);
    }

    void isolate() {
        ClassModel& m = *model_;
        old_pool_begin_ = reinterpret_cast<const char*>(m.pool);
        old_pool_end_ = reinterpret_cast<const char*>(m.pool + m.pool_count);
        for (uint32_t i = 0; i < m.pool_count; ++i) {
            const PoolEntry& e = m.pool[i];
            if (e.tag == PoolTag::Utf8)
                moved_[e.value] = static_cast<const char*>(copy(e.value, static_cast<size_t>(e.first) + 1));
            if (e.tag == PoolTag::Fieldref || e.tag == PoolTag::Methodref || e.tag == PoolTag::InterfaceMethodref)
                moved_[e.value] = static_cast<const char*>(copy(e.value, 4));
        }
        m.pool = static_cast<PoolEntry*>(copy(m.pool, m.pool_count * sizeof(PoolEntry)));
        for (uint32_t i = 0; i < m.pool_count; ++i) {
            m.pool[i].value = moved(m.pool[i].value);
            m.pool[i].descriptor = moved(m.pool[i].descriptor);
        }
        m.this_class_name = moved(m.this_class_name);
        m.super_class_name = moved(m.super_class_name);
        for (uint32_t i = 0; i < m.static_field_count; ++i) isolate_member(m.static_fields[i]);
        for (uint32_t i = 0; i < m.instance_field_count; ++i) isolate_member(m.instance_fields[i]);
        for (uint32_t i = 0; i < m.static_method_count; ++i) isolate_member(*m.static_methods[i]);
        for (uint32_t i = 0; i < m.instance_method_count; ++i) isolate_member(*m.instance_methods[i]);
        isolate_attributes(m.attributes, m.attribute_count);
    }
};
