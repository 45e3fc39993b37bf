// krelx -sysinfo: the facts of the file a class was read from, shown before
// its listing (the text views) or as the "sysinfo" field of its object (the
// JSON listing). The driver gathers them for each class and hands them to the
// listing in ClassScratch::sysinfo; this file is the one place that writes
// them (docs/command-line.md says what each line means).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "listing/context.h"
#include "platform/platform.h"

// A date and time as its source keeps it. Utc: a file's time, from the
// system (seconds since 1970 UTC). Local: a zip entry's DOS date and time,
// which carry no time zone, as stored. None: the source has no date
// (standard input).
enum class StampKind : uint8_t { None, Utc, Local };
struct FileStamp {
    StampKind kind = StampKind::None;
    int32_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
FileStamp utc_stamp(int64_t seconds);
FileStamp dos_stamp(uint16_t date, uint16_t time);

// Where a class came from and what its bytes were. The path is `file` alone
// for a class file (as given on the command line, or "standard input"), or
// `file`, `separator` and `entry` for a class in a container: "!/" after an
// archive, a .jmod or a runtime image, "/" after a folder. The views point
// into what the driver holds while the class is listed.
struct ClassFileFacts {
    std::string_view file;
    std::string_view separator;
    std::string_view entry;
    FileStamp modified;
    uint64_t size = 0;  // the class's own bytes: an entry's once inflated
    uint8_t sha256[kSha256Bytes] = {};
    bool digested = false;  // the system's SHA-256 answered
};

// Sets the size and the digest from the class's bytes.
void take_class_bytes(ClassFileFacts& facts, const uint8_t* bytes, size_t size);

// The text views' header: four lines in the summary's columns ("Modified:"
// left out when there is no date), before the class's listing.
void print_sysinfo_lines(Output& out, const ClassFileFacts& facts);

// The JSON object's field, comma first: ,"sysinfo":{...} (docs/json.md).
void print_sysinfo_json(Output& out, const ClassFileFacts& facts);
