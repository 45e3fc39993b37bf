// krelx's command line, parsed into a plain record, and its usage text, both
// made from one table of options (cli/options.cpp): nothing is read or
// looked up here. krel's command line is not parsed here: it stays
// `krel [-b] source` (run_krel in cli/driver.cpp), and `--help` is a path
// for it.
//
//   krelx [options] source [class ...]
//
// Options come before the source; everything after the source is a class
// name, whatever it looks like. The rules, in the order they are applied:
// - The arguments are read from the first. `--help` or `-h` (the usage
//   text, status 0) and `--version` (one line, status 0) answer at once
//   wherever an option may stand, even as the only argument.
// - The last argument is never taken as an option (other than the three
//   above): it is the source at least. So `krelx -b` lists a file named
//   "-b", as it always has; `krelx -b -d` lists "-d" raw.
// - An argument in an option's place that begins with '-' and is no option
//   is an unknown option: status -5 and its error line (`krelx -x file`, as
//   today; `krelx - file` too).
// - `--jdk DIR` takes the next argument as DIR, whatever it is.
// - Each option at most once; `-b` and `-B` are one option.
// - Refused as a wrong command line (the banner and the usage text, status
//   0, as a wrong count of arguments always was): an option given twice,
//   `-b` with `-d` (two forms of the full listing), `-b` with `-a` (raw
//   attributes belong to the full listing), two visibility options, and no
//   source after the options (`krelx -b -d file` keeps its status 0).
// - `-a` with `-d` is taken: the declarations view has no pool index and no
//   offset, so it already is its own diff form; -d changes nothing there.
//
// What the parser cannot see is left to the driver, which decides it with
// the same status: a class argument with a single class file as the source
// is a wrong command line (banner and usage, status 0), as any argument
// beyond the source of a class file was.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "listing/context.h"  // ListingOptions: what the listing options set
#include "listing/text/output.h"

// What the command line chooses: the listing's options themselves (the
// listing is handed this record as its ListingOptions), and what only the
// driver reads. Each option row sets its own field.
struct KrelxOptions : ListingOptions {
    const char* jdk = nullptr;  // --jdk DIR, or nullptr
    const char* source = nullptr;
    std::vector<const char*> classes;  // after the source, as given
};

enum class CommandKind : uint8_t {
    List,            // list `options.source` (picking `options.classes`)
    Help,            // the usage text, status 0
    Version,         // the version line, status 0
    Usage,           // a wrong command line: the banner and the usage text, status 0
    UnknownOption,   // the banner, "ERROR: Unknown option '<offending>'.", the usage text, status -5
};

struct KrelxCommand {
    CommandKind kind = CommandKind::Usage;
    KrelxOptions options;
    const char* offending = nullptr;  // the unknown option
};

// Parses argv[1..argc-1] (argv[0] is the program). The texts are not
// copied: the record points into argv.
KrelxCommand parse_krelx_command(int argc, const char* const* argv);

// One spelling of an option, with what it does and how the usage text shows
// it. The rows of one `group` are one option (-b and -B, --help and -h) or
// options of which one may be given (the visibility options).
//
// The usage text has one line per group, where the group's first row
// stands: the spellings of the group's rows that are Listed, joined by
// ", ", then the first row's `argument` name; then the first row's `help`,
// in the help column, or on a line of its own when the spellings reach that
// column. An Alias is another spelling of its group's first row: it does
// what that row does and is left out of the usage text (-B, -h). Only a
// group's first row carries `argument` and `help`.
enum class Shown : uint8_t { Listed, Alias };
struct OptionRow {
    const char* text = nullptr;
    unsigned group = 0;
    Shown shown = Shown::Listed;
    const char* argument = nullptr;  // the name of the option's argument; nullptr: it takes none
    const char* help = nullptr;
    // What the option does to the options; `value` is its argument (nullptr
    // when it takes none). nullptr for an alias, and for an option answered
    // at once (`answer`: Help, Version) instead of listing.
    void (*apply)(KrelxOptions& options, const char* value) = nullptr;
    CommandKind answer = CommandKind::List;
};

// Every row, in the order of the usage text.
std::span<const OptionRow> krelx_option_rows();

// krelx's usage text, made from the rows: also its answer to --help.
void print_krelx_usage(Output& out);

// The status a command that lists nothing ends with (Help, Version, Usage:
// 0; UnknownOption: -5), the same numbers as cli/driver.h's.
int command_status(CommandKind kind);
