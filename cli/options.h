// krelx's command line, parsed into a plain record, and its usage text, both
// made from one table of options (cli/options.cpp): nothing is read or
// looked up here. krel's command line is not parsed here: it stays
// `krel [-b] source` (run_krel in cli/driver.cpp), and `--help` is a path
// for it.
//
//   krelx [options] [source | class] ...
//
// As javap reads its command line:
// - Options stand anywhere before "--"; every argument after it, "-" and
//   every argument not beginning with '-' is an operand, kept in order (the
//   driver tells a source, an existing path, from a class name).
// - `--help` (-h, -help, -?) and `--version` (-version) answer at once.
// - An option with an argument (--class-path, -cp, -classpath PATH;
//   --module, -m M; --jdk, --system DIR) takes the next argument, whatever
//   it is; none left is a wrong command line.
// - Refused as a wrong command line (status 2, a message and a pointer to
//   --help): an unknown option (javap's -c, -v, -l with what krelx does
//   instead), an option given twice, two visibility options, `-b` with `-d`
//   (two forms of the full listing) or with `-a` (raw attributes belong to
//   the full listing), no operand at all; with --compare: -b, -d, -a, -s
//   (the comparison has its own forms), --class-path and --jdk (OLD and NEW
//   are the sources), --json with --markdown (check_compare_command has the
//   rest).
// - `-a` with `-d` is taken: the declarations view has no pool index and no
//   offset, so it already is its own diff form; -d changes nothing there.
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
    const char* jdk = nullptr;          // --jdk DIR, or nullptr
    const char* class_path = nullptr;   // --class-path PATH, or nullptr
    const char* module = nullptr;       // --module M, or nullptr
    bool compare = false;               // --compare: operands are OLD, NEW, then classes (cli/compare.h)
    bool markdown = false;              // --markdown: the comparison's report in Markdown
    std::vector<const char*> operands;  // sources and class names, as given
};

enum class CommandKind : uint8_t {
    List,           // list `options.operands`
    Help,           // the usage text, status 0
    Version,        // the version line, status 0
    Usage,          // a wrong command line: status 2
    UnknownOption,  // an option krelx does not have: status 2
};

struct KrelxCommand {
    CommandKind kind = CommandKind::Usage;
    KrelxOptions options;
    const char* offending = nullptr;  // the option refused; nullptr: the line as a whole
    const char* why = nullptr;        // what is wrong with it
};

// Parses argv[1..argc-1] (argv[0] is the program). The texts are not
// copied: the record points into argv.
KrelxCommand parse_krelx_command(int argc, const char* const* argv);

// The rules of the comparison's command line that concern the operands and
// the options that only it reads, checked after parsing (a List command
// becomes a Usage one): --compare needs OLD and NEW; --markdown is only the
// comparison's; --no-debug only the comparison's and the diff form's.
void check_compare_command(KrelxCommand& command);

// One spelling of an option, with what it does and how the usage text shows
// it. The rows of one `group` are one option (-b and -B, --help and -h) or
// options of which one may be given (the visibility options).
//
// The usage text has one line per group, where the group's first row
// stands: the spellings of the group's rows that are Listed, each with its
// `argument` name, joined by ", "; then the first row's `help`,
// in the help column, or on a line of its own when the spellings reach that
// column. An Alias is another spelling of its group's first row: it does
// what that row does and is left out of the usage text (-B, -h). Only a
// group's first row carries `help`; a later listed row with no `apply` of
// its own is another spelling of the first (-cp, --system) and names the
// same `argument`.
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

// The status a command that lists nothing ends with (Help, Version: 0;
// Usage, UnknownOption: 2), cli/status.h's.
int command_status(CommandKind kind);
