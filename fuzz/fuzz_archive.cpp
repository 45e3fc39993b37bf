// libFuzzer target for the readers of many classes: any bytes are taken as
// an archive (the end records, the central directory, every entry's local
// header, data descriptor and data) and as a runtime image (the index, every
// class resource and its compression layers); each entry that comes out
// whole is parsed as krelx parses a class and listed, decoded and as -b
// shows it, under its naming line, into the discarding sink; then the same
// bytes as krelx opens a source, archives inside archives opened and every
// item listed on the workers. A crash, a
// hang, a leak, memory past the limit or a sanitizer report is a finding. So
// is a directory whose entries, once bounded, still let two entries' bytes
// overlap.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "classfile/block.h"
#include "classfile/parser.h"
#include "cli/archive.h"
#include "containers/jimage.h"
#include "containers/zip.h"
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

// The entries the directory lets through (not refused by its own numbers)
// lie one after another: each entry's local header, name and compressed
// bytes end before the next such entry's local header and before the
// directory. Aborts otherwise (the overlapping-files bomb got through).
void check_bounded(const ZipDirectory& directory) {
    std::vector<const ZipEntry*> kept;
    for (const ZipEntry& entry : directory.entries)
        if (entry.refusal == ZipRefusal::None) kept.push_back(&entry);
    std::sort(kept.begin(), kept.end(), [](const ZipEntry* a, const ZipEntry* b) { return a->local < b->local; });
    for (size_t i = 0; i < kept.size(); ++i) {
        const ZipEntry& e = *kept[i];
        uint64_t end = e.local + 30 + e.name_length + e.compressed;
        if (end > e.limit || end < e.local) std::abort();
        if (i + 1 < kept.size() && (kept[i + 1]->local == e.local || e.limit > kept[i + 1]->local)) std::abort();
    }
}

// Parses and lists one entry's bytes (released here), decoded, raw and as
// its declarations.
void list_bytes(Listing& lst, uint8_t* bytes, int32_t length) {
    if (bytes == nullptr) return;
    ClassModel* model = parse_class(bytes, length, PoolKinds::Extended);
    if (model != nullptr) {
        for (bool expand : {true, false}) {
            lst.options.expand_attributes = expand;
            print_class(lst, model);
        }
        lst.options.view = ListingView::Declarations;
        list_class(lst, model);
        lst.options.view = ListingView::Full;
        release_class(model);
    }
    release_block(bytes);
}

void list_image(Listing& lst, const ZipSource& source) {
    ImageIndex index;
    if (!jimage_read_index(source, index)) return;
    std::vector<uint8_t> scratch;
    for (const ImageEntry& entry : index.entries) {
        print_naming_line(lst.out, jimage_entry_name(index, entry));
        int32_t length = 0;
        ImageRefusal refusal;
        list_bytes(lst, jimage_read_entry(source, index, entry, scratch, &length, &refusal), length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Memory memory{data, size};
    ZipSource source{read_memory, &memory, size};
    // Entries are listed as krelx lists them.
    ListingOptions krelx;
    krelx.program = ListingProgram::Krelx;
    Listing lst(krelx, OutputTarget::Discard);
    list_image(lst, source);
    ZipDirectory directory;
    if (zip_read_directory(source, directory)) {
        check_bounded(directory);
        std::vector<uint8_t> scratch;
        for (const ZipEntry& entry : directory.entries) {
            print_naming_line(lst.out, zip_entry_name(directory, entry));
            int32_t length = 0;
            ZipRefusal refusal;
            list_bytes(lst, zip_read_entry(source, directory, entry, scratch, &length, &refusal), length);
        }
    }
    // The same bytes opened as krelx opens an archive: the archives inside
    // it opened from memory, every item listed through the workers.
    ContainerOpen why;
    Container* container = container_from_bytes(data, size, SourceKind::Archive, &why);
    if (container != nullptr) {
        std::vector<size_t> entries;
        container_class_entries(*container, entries);
        container_list(lst.out, *container, entries, krelx);
        container_close(container);
    }
    out_flush(lst.out);
    return 0;
}
