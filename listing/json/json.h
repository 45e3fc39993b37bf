// The listing as data (krelx --json, docs/json.md): one JSON object per
// class on one line, written straight through the listing's Output as it is
// made, no document held. It reads the class through the same views as the
// text listing (the layouts, the instruction decoder, the descriptor walk,
// the flag words, the pool's reference texts); only the layout of what it
// writes is its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "classfile/model.h"
#include "listing/context.h"

// The version of the objects' layout: every object's "schema". A field that
// changes its meaning or goes away makes a new version (docs/json.md).
constexpr int kJsonSchema = 1;

// The class as one line: the full object, or with the declarations view
// (-a) the declarations-only object made of the same pieces. `source` is
// the entry's or file's name as the text listing's naming line shows it
// (empty: none). Always returns 1.
int print_json_class(Listing& lst, const ClassModel* model, std::string_view source);

// The line of an entry that could not be listed: its name and its error
// ("corrupted", "not found"), so that the run goes on as data.
void print_json_refusal(Output& out, std::string_view source, const char* error);

// True when the JSON listing decodes the attribute of this name into fields
// (every attribute of krelx's decoder table does).
bool json_decodes(const char* name);

// `length` bytes of modified UTF-8 as one JSON string, quotes included,
// always valid UTF-8 (the rule is docs/json.md's "Texts"): well-formed
// characters as UTF-8 (a surrogate pair joined into one character), '"',
// '\\' and the C0 controls escaped, C0 80 as \u0000, a surrogate without
// its partner as U+FFFD, and each byte that does not decode as \uDCXX
// (U+DC00 plus the byte). Returns true when every byte decoded into a
// character (no lone surrogate, no undecodable byte).
bool out_json_text(Output& out, const char* text, size_t length);
