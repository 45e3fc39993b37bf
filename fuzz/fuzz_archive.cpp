// libFuzzer target for the readers of many classes: any bytes are taken as
// an archive (the end records, the central directory, every entry's local
// header, data descriptor and data) and as a runtime image (the index, every
// class resource and its compression layers); each entry that comes out
// whole is parsed as krelx parses a class and listed, decoded and as -b
// shows it, under its naming line, into the discarding sink. A crash, a hang, a leak, memory past the
// limit or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "classfile/block.h"
#include "classfile/parser.h"
#include "containers/jimage.h"
#include "containers/zip.h"
#include "cli/archive.h"
#include "listing/listing.h"
#include "listing/text/output.h"

namespace {

struct Memory {
    const uint8_t* data;
    size_t size;
};

bool read_memory(void* context, uint64_t offset, void* bytes, size_t n) {
    const auto* m = static_cast<const Memory*>(context);
    if (offset > m->size || n > m->size - offset) return false;
    std::memcpy(bytes, m->data + offset, n);
    return true;
}

void list_bytes(uint8_t* bytes, int32_t length) {
    if (bytes == nullptr) return;
    ClassModel* model = parse_class(bytes, length, PoolKinds::EXTENDED);
    if (model != nullptr) {
        for (int expand : {1, 0}) {
            expand_attributes = expand;
            print_class(model);
        }
        expand_attributes = 1;
        release_class(model);
    }
    release_block(bytes);
}

void list_image(const ZipSource& source) {
    ImageIndex index;
    if (!jimage_read_index(source, index)) return;
    std::vector<uint8_t> scratch;
    for (const ImageEntry& entry : index.entries) {
        print_naming_line(jimage_entry_name(index, entry));
        int32_t length = 0;
        ImageRefusal refusal;
        list_bytes(jimage_read_entry(source, index, entry, scratch, &length, &refusal), length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    out_to_discard();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Memory memory{data, size};
    ZipSource source{read_memory, &memory, size};
    list_image(source);
    ZipDirectory directory;
    if (zip_read_directory(source, directory)) {
        std::vector<uint8_t> scratch;
        for (const ZipEntry& entry : directory.entries) {
            print_naming_line(zip_entry_name(directory, entry));
            int32_t length = 0;
            ZipRefusal refusal;
            list_bytes(zip_read_entry(source, directory, entry, scratch, &length, &refusal), length);
        }
    }
    out_flush();
    return 0;
}
