// Damaged class files: every fixture class, the bundled example and the
// hand-assembled classes are broken in a fixed, repeatable set of ways, and
// every damaged file must still be refused cleanly or listed whole.
//
// A small walker, written here from the class-file layout and independent of
// the parser, finds every item of a class (counts, lengths, pool indexes,
// tags, plain bytes), including the items inside the attributes that the
// listing decodes and the operands of each instruction. The damages:
//   - truncation at the start of every item and inside it;
//   - every count and length raised by one, lowered by one, set to its maximum
//     (and, for 4-byte lengths, to the largest and smallest signed values);
//   - every pool index pointed at 0, at pool_count, at the highest slot, at
//     the next higher slot, at a slot holding a number and at 0xFFFF;
//   - every pool tag swapped for each other tag, and for unknown ones;
//   - every byte flipped.
// Each damaged file is parsed and listed in process, as krel and as krelx
// (which also accepts the later constant kinds), each decoded and raw (a
// model spread over exact-size blocks, so that under AddressSanitizer a read
// past an attribute, a text or the pool stops the test). Where krel lists a
// damaged file whose texts are plain ASCII, krelx must list the same lines
// but for what it adds (krelx_contract_fault). A fixed sample goes through
// both real binaries for their status and standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "classfile/parser.h"
#include "hostile_classes.h"
#include "listing/listing.h"
#include "listing_checks.h"
#include "model_isolation.h"
#include "test_support.h"

namespace {

// ---------------------------------------------------------------------------
// The item walker.

enum class Kind { Plain, Count, Index, Tag };

struct Item {
    size_t offset;
    size_t size;
    Kind kind;
};

struct WalkedClass {
    std::vector<Item> items;
    uint16_t pool_count = 0;
    std::vector<uint16_t> number_slots;  // an Integer/Float/Long/Double, and a Long's high half
    bool complete = false;               // the walker reached the end of the class attributes
};

class Walker {
public:
    explicit Walker(const std::vector<uint8_t>& bytes) : b_(bytes), limit_(bytes.size()) {}

    WalkedClass walk() {
        item(Kind::Plain, 4);  // magic
        item(Kind::Plain, 2);
        item(Kind::Plain, 2);
        out_.pool_count = static_cast<uint16_t>(item(Kind::Count, 2));
        walk_pool();
        item(Kind::Plain, 2);  // access_flags
        item(Kind::Index, 2);
        item(Kind::Index, 2);
        for (uint32_t n = item(Kind::Count, 2), i = 0; ok_ && i < n; ++i) item(Kind::Index, 2);
        for (int members = 0; members < 2; ++members) {
            for (uint32_t n = item(Kind::Count, 2), i = 0; ok_ && i < n; ++i) {
                item(Kind::Plain, 2);
                item(Kind::Index, 2);
                item(Kind::Index, 2);
                attributes();
            }
        }
        attributes();
        out_.complete = ok_;
        return out_;
    }

private:
    const std::vector<uint8_t>& b_;
    size_t pos_ = 0;
    size_t limit_;
    bool ok_ = true;
    WalkedClass out_;
    std::vector<std::string> texts_;  // Utf8 texts by slot

    bool have(size_t n) {
        if (!ok_ || n > limit_ - pos_) ok_ = false;
        return ok_;
    }
    uint32_t item(Kind kind, size_t size) {
        if (!have(size)) return 0;
        uint32_t v = 0;
        for (size_t i = 0; i < size && i < 4; ++i) v = v << 8 | b_[pos_ + i];
        if (size > 0) out_.items.push_back({pos_, size, kind});
        pos_ += size;
        return v;
    }

    void walk_pool() {
        uint16_t count = out_.pool_count;
        texts_.assign(count, "");
        for (uint32_t slot = 1; ok_ && slot < count; ++slot) {
            uint32_t tag = item(Kind::Tag, 1);
            switch (tag) {
                case 1: {
                    uint32_t n = item(Kind::Count, 2);
                    if (have(n))
                        texts_[slot].assign(b_.begin() + static_cast<long>(pos_),
                                            b_.begin() + static_cast<long>(pos_ + n));
                    item(Kind::Plain, n);
                    break;
                }
                case 3:
                case 4:
                    out_.number_slots.push_back(static_cast<uint16_t>(slot));
                    item(Kind::Plain, 4);
                    break;
                case 5:
                case 6:
                    out_.number_slots.push_back(static_cast<uint16_t>(slot));
                    out_.number_slots.push_back(static_cast<uint16_t>(slot + 1));
                    item(Kind::Plain, 4);
                    item(Kind::Plain, 4);
                    ++slot;
                    break;
                case 7:
                case 8:
                case 16:  // MethodType
                case 19:  // Module
                case 20:  // Package
                    item(Kind::Index, 2);
                    break;
                case 9:
                case 10:
                case 11:
                case 12:
                    item(Kind::Index, 2);
                    item(Kind::Index, 2);
                    break;
                case 15:  // MethodHandle: reference kind, member
                    item(Kind::Plain, 1);
                    item(Kind::Index, 2);
                    break;
                case 17:  // Dynamic and InvokeDynamic: bootstrap method number, NameAndType
                case 18:
                    item(Kind::Plain, 2);
                    item(Kind::Index, 2);
                    break;
                default: ok_ = false;  // constant kinds the format does not have
            }
        }
    }

    void attributes() {
        for (uint32_t n = item(Kind::Count, 2), i = 0; ok_ && i < n; ++i) attribute();
    }

    void attribute() {
        uint32_t name_index = item(Kind::Index, 2);
        uint32_t length = item(Kind::Count, 4);
        if (!have(length)) return;
        size_t end = pos_ + length;
        size_t saved_limit = limit_;
        limit_ = end;
        std::string name = name_index < texts_.size() ? texts_[name_index] : "";
        body(name, length);
        // Bytes the body walk did not cover (an attribute of another kind,
        // or a body the walker stopped in) are one plain run.
        ok_ = true;
        if (pos_ < end) item(Kind::Plain, end - pos_);
        limit_ = saved_limit;
        pos_ = end;
    }

    void body(const std::string& name, uint32_t length) {
        if (name == "SourceFile" || name == "ConstantValue") {
            item(Kind::Index, 2);
        } else if (name == "Exceptions") {
            for (uint32_t n = item(Kind::Count, 2), i = 0; ok_ && i < n; ++i) item(Kind::Index, 2);
        } else if (name == "InnerClasses") {
            for (uint32_t n = item(Kind::Count, 2), i = 0; ok_ && i < n; ++i) {
                item(Kind::Index, 2);
                item(Kind::Index, 2);
                item(Kind::Index, 2);
                item(Kind::Plain, 2);
            }
        } else if (name == "LineNumberTable") {
            for (uint32_t n = item(Kind::Count, 2), i = 0; ok_ && i < n; ++i) {
                item(Kind::Plain, 2);
                item(Kind::Plain, 2);
            }
        } else if (name == "LocalVariableTable") {
            for (uint32_t n = item(Kind::Count, 2), i = 0; ok_ && i < n; ++i) {
                item(Kind::Plain, 2);
                item(Kind::Plain, 2);
                item(Kind::Index, 2);
                item(Kind::Index, 2);
                item(Kind::Plain, 2);
            }
        } else if (name == "BootstrapMethods") {
            for (uint32_t n = item(Kind::Count, 2), i = 0; ok_ && i < n; ++i) {
                item(Kind::Index, 2);
                for (uint32_t a = item(Kind::Count, 2), k = 0; ok_ && k < a; ++k) item(Kind::Index, 2);
            }
        } else if (name == "Code") {
            item(Kind::Plain, 2);
            item(Kind::Plain, 2);
            uint32_t code_length = item(Kind::Count, 4);
            if (!have(code_length)) return;
            size_t code_end = pos_ + code_length;
            code(pos_, code_end);
            pos_ = code_end;
            ok_ = true;
            for (uint32_t n = item(Kind::Count, 2), i = 0; ok_ && i < n; ++i) {
                item(Kind::Plain, 2);
                item(Kind::Plain, 2);
                item(Kind::Plain, 2);
                item(Kind::Index, 2);
            }
            attributes();
        } else if (name == "StackMapTable") {
            for (uint32_t n = item(Kind::Count, 2), i = 0; ok_ && i < n; ++i) {
                uint32_t type = item(Kind::Plain, 1);
                if (type >= 64 && type < 128) {
                    verification_types(1);
                } else if (type >= 247) {
                    item(Kind::Plain, 2);  // offset delta
                    if (type == 247) verification_types(1);
                    if (type >= 252 && type < 255) verification_types(type - 251);
                    if (type == 255) {
                        verification_types(item(Kind::Count, 2));
                        verification_types(item(Kind::Count, 2));
                    }
                } else if (type >= 128) {
                    ok_ = false;  // a reserved frame type: the rest is plain
                }
            }
        } else if (name == "StackMap") {
            for (uint32_t n = item(Kind::Count, 2), i = 0; ok_ && i < n; ++i) {
                item(Kind::Plain, 2);  // offset
                verification_types(item(Kind::Count, 2));
                verification_types(item(Kind::Count, 2));
            }
        } else {
            item(Kind::Plain, length);
        }
    }

    // Stack map verification types: a tag, and for an object (7) its Class
    // index, for an uninitialized value (8) the offset of its `new`.
    void verification_types(uint32_t count) {
        for (uint32_t i = 0; ok_ && i < count; ++i) {
            uint32_t tag = item(Kind::Tag, 1);
            if (tag == 7) item(Kind::Index, 2);
            if (tag == 8) item(Kind::Plain, 2);
            if (tag > 8) ok_ = false;
        }
    }

    // The instructions of one code array, with the widths the instruction
    // set gives each operand.
    void code(size_t start, size_t end) {
        size_t saved_limit = limit_;
        limit_ = end;
        bool wide = false;
        while (ok_ && pos_ < end) {
            uint32_t op = item(Kind::Plain, 1);
            bool was_wide = wide;
            wide = false;
            if (op == 0x12) {
                item(Kind::Index, 1);
            } else if (op == 0x13 || op == 0x14 || (op >= 0xB2 && op <= 0xB8) || op == 0xBB || op == 0xBD ||
                       op == 0xC0 || op == 0xC1) {
                item(Kind::Index, 2);
            } else if (op == 0xB9 || op == 0xBA) {  // invokeinterface, invokedynamic
                item(Kind::Index, 2);
                item(Kind::Plain, 2);
            } else if (op == 0xC5) {
                item(Kind::Index, 2);
                item(Kind::Plain, 1);
            } else if (op == 0x10 || op == 0xBC) {
                item(Kind::Plain, 1);
            } else if (op == 0x11 || (op >= 0x99 && op <= 0xA8) || op == 0xC6 || op == 0xC7) {
                item(Kind::Plain, 2);
            } else if ((op >= 0x15 && op <= 0x19) || (op >= 0x36 && op <= 0x3A) || op == 0xA9) {
                item(Kind::Plain, was_wide ? 2 : 1);
            } else if (op == 0x84) {
                item(Kind::Plain, was_wide ? 2 : 1);
                item(Kind::Plain, was_wide ? 2 : 1);
            } else if (op == 0xC8 || op == 0xC9) {
                item(Kind::Plain, 4);
            } else if (op == 0xC4) {
                wide = true;
            } else if (op == 0xAA || op == 0xAB) {
                size_t padding = (4 - (pos_ - start) % 4) % 4;
                item(Kind::Plain, padding);
                item(Kind::Plain, 4);  // default
                int64_t entries;
                if (op == 0xAA) {
                    int32_t low = static_cast<int32_t>(item(Kind::Plain, 4));
                    int32_t high = static_cast<int32_t>(item(Kind::Count, 4));
                    entries = static_cast<int64_t>(high) - low + 1;
                } else {
                    entries = static_cast<int32_t>(item(Kind::Count, 4));
                }
                // The entries are one plain run: a table of thousands of
                // entries is damaged at its ends and middle, not entry by entry.
                int64_t table_bytes = entries * (op == 0xAA ? 4 : 8);
                if (table_bytes > static_cast<int64_t>(limit_ - pos_)) {
                    ok_ = false;
                } else if (table_bytes > 0) {
                    item(Kind::Plain, static_cast<size_t>(table_bytes));
                }
            }
        }
        limit_ = saved_limit;
    }
};

// ---------------------------------------------------------------------------
// The damages.

struct Damage {
    std::string label;
    std::vector<uint8_t> bytes;
    // Which listing modes to run in process: a damage aimed at an item gets
    // both; the many single-byte flips alternate between them.
    bool decoded = true;
    bool raw = true;
};

void put(std::vector<uint8_t>& b, const Item& it, uint32_t v) {
    for (size_t i = 0; i < it.size; ++i) b[it.offset + it.size - 1 - i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t max_of(size_t width) { return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }

uint32_t value_of(const std::vector<uint8_t>& b, const Item& it) {
    uint32_t v = 0;
    for (size_t i = 0; i < it.size; ++i) v = v << 8 | b[it.offset + i];
    return v;
}

constexpr size_t kFlippedRunEnds = 16;

// Calls `visit` with every damage of `bytes`, in a fixed order.
void for_each_damage(const std::vector<uint8_t>& bytes, const WalkedClass& walked,
                     const std::function<void(const Damage&)>& visit) {
    Damage d;
    auto emit = [&](std::string label, std::vector<uint8_t> b, bool decoded = true, bool raw = true) {
        d.label = std::move(label);
        d.bytes = std::move(b);
        d.decoded = decoded;
        d.raw = raw;
        visit(d);
    };
    auto truncated = [&](size_t n) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n));
    };
    auto with_value = [&](const Item& it, uint32_t v) {
        std::vector<uint8_t> b = bytes;
        put(b, it, v);
        return b;
    };
    const uint16_t pool_count = walked.pool_count;
    for (const Item& it : walked.items) {
        std::string at = "@" + std::to_string(it.offset);
        emit("truncate" + at, truncated(it.offset));
        if (it.size > 1) emit("truncate+1" + at, truncated(it.offset + 1));
        if (it.size > 2) emit("truncate-mid" + at, truncated(it.offset + it.size / 2));
        uint32_t v = value_of(bytes, it);
        switch (it.kind) {
            case Kind::Count: {
                std::vector<uint32_t> values = {v + 1, v - 1, max_of(it.size)};
                if (it.size == 4) values.insert(values.end(), {0x7FFFFFFFu, 0x80000000u});
                for (uint32_t x : values)
                    if (x != v && x <= max_of(it.size)) emit("count=" + std::to_string(x) + at, with_value(it, x));
                break;
            }
            case Kind::Index: {
                std::vector<uint32_t> values = {0, pool_count, static_cast<uint32_t>(pool_count - 1), v + 1, 0xFFFF};
                for (size_t i = 0; i < walked.number_slots.size() && i < 2; ++i)
                    values.push_back(walked.number_slots[i]);
                for (uint32_t x : values)
                    if (x != v && x <= max_of(it.size)) emit("index=" + std::to_string(x) + at, with_value(it, x));
                break;
            }
            case Kind::Tag:
                for (uint32_t tag : {0u,  1u,  2u,  3u,  4u,  5u,  6u,  7u,  8u,  9u,  10u, 11u,
                                     12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 21u, 255u})
                    if (tag != v) emit("tag=" + std::to_string(tag) + at, with_value(it, tag));
                break;
            case Kind::Plain: break;
        }
    }
    // Every byte is flipped, except inside long runs of plain bytes (a long
    // text, a long code array), where the first and last few bytes stand for
    // the rest.
    std::vector<bool> skip(bytes.size(), false);
    for (const Item& it : walked.items)
        if (it.kind == Kind::Plain && it.size > 2 * kFlippedRunEnds)
            for (size_t i = it.offset + kFlippedRunEnds; i < it.offset + it.size - kFlippedRunEnds; ++i) skip[i] = true;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (skip[i]) continue;
        std::vector<uint8_t> b = bytes;
        b[i] ^= 0xFF;
        emit("flip@" + std::to_string(i), std::move(b), i % 2 == 0, i % 2 == 1);
    }
}

// ---------------------------------------------------------------------------
// The classes.

const std::vector<NamedClass>& subjects() {
    static const std::vector<NamedClass> all = sample_classes();
    return all;
}

// How many damaged files of each class also go through the real binary.
constexpr size_t kBinarySamplesPerClass = 8;

class Mutation : public ::testing::TestWithParam<size_t> {};

TEST_P(Mutation, EveryDamageIsRefusedOrListedWhole) {
    const NamedClass& subject = subjects()[GetParam()];
    const std::vector<uint8_t>& original = subject.bytes;
    WalkedClass walked = Walker(original).walk();
    // Every sample is a class krelx lists, so the walker must reach its end.
    ParsedClass whole(original, PoolKinds::Extended);
    if (whole) {
        ASSERT_TRUE(walked.complete) << subject.name << ": the walker could not follow a class the parser accepts";
    }

    size_t total = 0;
    for_each_damage(original, walked, [&](const Damage&) { ++total; });
    ASSERT_GT(total, 0u);
    size_t stride = std::max<size_t>(1, total / kBinarySamplesPerClass);

    size_t seen = 0, listed = 0, failures = 0;
    for_each_damage(original, walked, [&](const Damage& d) {
        if (failures >= 5) return;
        bool parsed = false, parsed_x = false, plain_texts = false;
        std::string krel_listing[2];  // by expand
        for (PoolKinds kinds : {PoolKinds::Classic, PoolKinds::Extended}) {
            bool x = kinds == PoolKinds::Extended;
            IsolatedModel model(parse_class(d.bytes.data(), static_cast<int32_t>(d.bytes.size()), kinds));
            if (model.get() == nullptr) {
                if (x && parsed) {
                    ADD_FAILURE() << subject.name << " " << d.label << ": krelx refuses what krel lists";
                    ++failures;
                }
                continue;
            }
            (x ? parsed_x : parsed) = true;
            if (!x) plain_texts = within_krelx_contract(model.get());
            if (x) ++listed;
            // krelx must list what krel lists the same way, but for what
            // it adds, where the class's texts are plain ASCII.
            bool same = x && parsed && plain_texts;
            for (bool expand : {true, false}) {
                if (!(expand ? d.decoded : d.raw)) continue;
                std::string out = list_class(model.get(), expand);
                std::string fault = listing_fault(out);
                if (fault.empty() && same) {
                    std::string unlike = krelx_contract_fault(krel_listing[expand], out, expand);
                    if (!unlike.empty()) fault = "krelx lists it unlike krel: " + unlike;
                }
                if (!fault.empty()) {
                    ADD_FAILURE() << subject.name << " " << d.label << (x ? " krelx" : "") << (expand ? "" : " -b")
                                  << ": " << fault;
                    ++failures;
                }
                // The declarations view of whatever krelx lists keeps its shape.
                if (x && expand) {
                    std::string shape = declarations_fault(list_class_declarations(model.get()));
                    if (!shape.empty()) {
                        ADD_FAILURE() << subject.name << " " << d.label << " krelx -a: " << shape;
                        ++failures;
                    }
                }
                // The diff form refuses and dumps what the normal listing does.
                if (x && expand && fault.empty()) {
                    std::string unlike = diff_form_fault(out, list_class_diff(model.get()));
                    if (!unlike.empty()) {
                        ADD_FAILURE() << subject.name << " " << d.label << " krelx -d: " << unlike;
                        ++failures;
                    }
                }
                if (!x) krel_listing[expand] = std::move(out);
            }
        }
        if (seen++ % stride != 0) return;
        std::string path = write_temp_file("mutation_" + std::to_string(GetParam()) + ".class", d.bytes);
        bool raw = (seen / stride) % 2 == 1;
        expect_binary_outcome(path, raw, parsed, subject.name + " " + d.label);
        expect_binary_outcome(path, !raw, parsed_x, subject.name + " " + d.label, 30, true);
        if (!raw) expect_binary_outcome(path, false, parsed_x, subject.name + " " + d.label, 30, true, true);
        if (::testing::Test::HasFailure()) ++failures;
    });
    // The damages must reach the listing, not only the parser's refusals.
    if (whole) {
        EXPECT_GT(listed, 0u) << subject.name;
    }
}

std::string subject_name(const ::testing::TestParamInfo<size_t>& info) {
    std::string n = subjects()[info.param].name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Classes, Mutation, ::testing::Range<size_t>(0, subjects().size()), subject_name);

// The walker itself: on a class assembled by hand it finds the items where
// the bytes put them.
TEST(MutationWalker, FindsItemsOfAHandBuiltClass) {
    ClassBuilder cb;
    uint16_t code = cb.utf8("Code");
    uint16_t name = cb.utf8("m");
    uint16_t descriptor = cb.utf8("()V");
    uint16_t number = cb.integer(7);
    cb.methods.push_back({0, name, descriptor, {{code, code_body(1, 1, {0x12, static_cast<uint8_t>(number), 0xB1})}}});
    std::vector<uint8_t> bytes = cb.build();
    WalkedClass w = Walker(bytes).walk();
    ASSERT_TRUE(w.complete);
    EXPECT_EQ(w.pool_count, 5);
    EXPECT_EQ(w.number_slots, std::vector<uint16_t>{number});
    // The ldc operand is a one-byte index: the byte after the opcode 0x12.
    auto ldc = std::find_if(w.items.begin(), w.items.end(),
                            [](const Item& it) { return it.kind == Kind::Index && it.size == 1; });
    ASSERT_NE(ldc, w.items.end());
    EXPECT_EQ(bytes[ldc->offset - 1], 0x12);
    EXPECT_EQ(bytes[ldc->offset], number);
    // Four tags, one per pool entry.
    EXPECT_EQ(std::count_if(w.items.begin(), w.items.end(), [](const Item& it) { return it.kind == Kind::Tag; }), 4);
    // The last item ends where the file ends.
    EXPECT_EQ(w.items.back().offset + w.items.back().size, bytes.size());
}

}  // namespace
