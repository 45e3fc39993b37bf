/*
 * Turns the facts about a class file's source into a header of text lines or a JSON field. A stamp
 * function and take_class_bytes supply the date, size and digest, so they must run before a print
 * call for those facts to show. Both printers share the path, date and digest helpers but differ
 * in how they show what is absent.
 */
#include "listing/class/sysinfo.h"

#include <cstdio>
#include <string>

#include "listing/json/json.h"
#include "listing/text/text.h"

namespace {

// "2027-01-03T14:09:42" and "Z" for a UTC time; false when there is no date.
bool format_stamp(const FileStamp& stamp, char (&text)[32]) {
    // text stays unwritten here, so callers may read it only after a true result.
    if (stamp.kind == StampKind::None) return false;
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02u:%02u:%02u%s", static_cast<int>(stamp.year),
                  unsigned{stamp.month}, unsigned{stamp.day}, unsigned{stamp.hour}, unsigned{stamp.minute},
                  unsigned{stamp.second}, stamp.kind == StampKind::Utc ? "Z" : "");
    return true;
}

// High nibble first: byte 0x0A gives "0a". Callers test digested before they call.
void out_digest(Output& out, const ClassFileFacts& facts) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (uint8_t byte : facts.sha256) {
        out_char(out, kHex[byte >> 4]);
        out_char(out, kHex[byte & 15]);
    }
}

void out_u64(Output& out, uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    out_str(out, text);
}

// The path's pieces, each through `put`.
template <typename Put>
void each_path_piece(const ClassFileFacts& facts, Put put) {
    put(facts.file);
    // Without an entry the separator is left out too, even if one is set.
    if (facts.entry.empty()) return;
    put(facts.separator);
    put(facts.entry);
}

}  // namespace

// Days round down, not towards zero, so that the time of day stays within 0 to 86399: -1 gives day
// -1 and rest 86399, which is 1969-12-31T23:59:59.
FileStamp utc_stamp(int64_t seconds) {
    // Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar).
    int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    int64_t rest = seconds - days * 86400;
    // Moves day 0 to 0000-03-01: with years starting in March, the leap day comes last. For
    // seconds 0, days is 719468, era 4, of_era 135080, year_of_era 369 and day_of_year 306.
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t of_era = days - era * 146097;
    int64_t year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
    int64_t day_of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Months count from March as 0: day_of_year 306 gives 10, which is January, day 1.
    int64_t shifted_month = (5 * day_of_year + 2) / 153;
    FileStamp stamp;
    stamp.kind = StampKind::Utc;
    stamp.day = static_cast<uint8_t>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    stamp.month = static_cast<uint8_t>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    // January and February belong to the next civil year: 369 + 1600 + 1 = 1970.
    stamp.year = static_cast<int32_t>(year_of_era + era * 400 + (stamp.month <= 2 ? 1 : 0));
    stamp.hour = static_cast<uint8_t>(rest / 3600);
    stamp.minute = static_cast<uint8_t>(rest / 60 % 60);
    stamp.second = static_cast<uint8_t>(rest % 60);
    return stamp;
}

// Unpacks bit fields with no range check: date 0x5A21 holds 45, 1 and 1, so 2025-01-01, while date
// 0 gives month 0 and day 0.
FileStamp dos_stamp(uint16_t date, uint16_t time) {
    FileStamp stamp;
    stamp.kind = StampKind::Local;
    stamp.year = 1980 + (date >> 9);
    stamp.month = static_cast<uint8_t>(date >> 5 & 15);
    stamp.day = static_cast<uint8_t>(date & 31);
    stamp.hour = static_cast<uint8_t>(time >> 11);
    stamp.minute = static_cast<uint8_t>(time >> 5 & 63);
    // Stored in units of two seconds, so 29 means 58.
    stamp.second = static_cast<uint8_t>((time & 31) * 2);
    return stamp;
}

void take_class_bytes(ClassFileFacts& facts, const uint8_t* bytes, size_t size) {
    facts.size = size;
    facts.digested = sha256_digest(bytes, size, facts.sha256);
}

void print_sysinfo_lines(Output& out, const ClassFileFacts& facts) {
    out_lit(out, "Class File:          ");
    each_path_piece(facts, [&](std::string_view piece) { out_escaped(out, piece.data(), piece.size()); });
    char stamp[32];
    if (format_stamp(facts.modified, stamp)) {
        // The newline leads, so a skipped date leaves no blank line.
        out_lit(out, "\nModified:            ");
        out_str(out, stamp);
    }
    out_lit(out, "\nSize:                ");
    out_u64(out, facts.size);
    out_str(out, facts.size == 1 ? " byte\nSHA-256:             " : " bytes\nSHA-256:             ");
    if (facts.digested)
        out_digest(out, facts);
    else
        out_lit(out, "(not available)");
    out_char(out, '\n');
}

void print_sysinfo_json(Output& out, const ClassFileFacts& facts) {
    // The path as one text: its pieces joined first (once per class listed).
    std::string path;
    each_path_piece(facts, [&](std::string_view piece) { path.append(piece); });
    out_lit(out, ",\"sysinfo\":{\"path\":");
    out_json_text(out, path.data(), path.size());
    out_lit(out, ",\"modified\":");
    char stamp[32];
    if (format_stamp(facts.modified, stamp)) {
        out_char(out, '"');
        out_str(out, stamp);
        out_char(out, '"');
    } else {
        // The key stays present without a date.
        out_lit(out, "null");
    }
    out_lit(out, ",\"size\":");
    out_u64(out, facts.size);
    out_lit(out, ",\"sha256\":");
    if (facts.digested) {
        out_char(out, '"');
        out_digest(out, facts);
        out_char(out, '"');
    } else {
        out_lit(out, "null");
    }
    out_char(out, '}');
}
