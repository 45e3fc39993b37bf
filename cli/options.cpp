/*
 * Turns krelx's argument vector into a KrelxCommand and prints the usage text, both driven by the
 * constant table kOptions. The parser matches each argument against the table, follows another
 * spelling to its group's first row, and lets that row's function write into the options record.
 * One bit per group remembers what was given, which is how repeats and clashing pairs are found. A
 * compile-time check holds the table to the form that the lookup, the parser and the usage printer
 * rely on. check_compare_command is a second pass for rules that need the finished record, so it
 * must run after parse_krelx_command.
 */
#include "cli/options.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "cli/driver.h"

namespace {

// The options, one group each (OptionRow).
namespace Group {
// The values serve as bit positions in the parser's `given` word, so each must stay below 32.
// Their order carries no meaning: the usage text follows the order of kOptions. A new value needs
// a row in kOptions before anything looks its group up.
enum : unsigned {
    Raw,
    Diff,
    Declarations,
    Descriptors,
    Json,
    Compare,
    Markdown,
    NoDebug,
    Visible,
    ClassPath,
    Module,
    Jdk,
    Help,
    Version
};
}  // namespace Group

// The one place an option is spelled: what it does and its usage line.
constexpr OptionRow kOptions[] = {
    {.text = "-b",
     .group = Group::Raw,
     .help = "not expand attributes",
     .apply = [](KrelxOptions& o, const char*) { o.expand_attributes = false; }},
    {.text = "-B", .group = Group::Raw, .shown = Shown::Alias},
    {.text = "-d",
     .group = Group::Diff,
     .help = "diff form: no pool indexes, code labels, relative lines",
     .apply = [](KrelxOptions& o, const char*) { o.diff_form = true; }},
    {.text = "-a",
     .group = Group::Declarations,
     .help = "declarations only, in the shape of Java source",
     .apply = [](KrelxOptions& o, const char*) { o.view = ListingView::Declarations; }},
    {.text = "-s",
     .group = Group::Descriptors,
     .help = "the declarations (as -a) with each member's descriptor",
     .apply =
         [](KrelxOptions& o, const char*) {
             // Sets the same view as -a, but as a group of its own, so -a and -s may be given
             // together. In either order the result is the declarations with descriptors, since -a
             // leaves `descriptors` alone.
             o.view = ListingView::Declarations;
             o.descriptors = true;
         }},
    {.text = "--json",
     .group = Group::Json,
     .help = "each class as one line of JSON (docs/json.md)",
     .apply = [](KrelxOptions& o, const char*) { o.json = true; }},
    {.text = "--compare",
     .group = Group::Compare,
     .help = "the API and code changes from OLD to NEW (docs/compare.md)",
     .apply = [](KrelxOptions& o, const char*) { o.compare = true; }},
    {.text = "--markdown",
     .group = Group::Markdown,
     .help = "the comparison in Markdown (--json: in JSON Lines)",
     .apply = [](KrelxOptions& o, const char*) { o.markdown = true; }},
    {.text = "--no-debug",
     .group = Group::NoDebug,
     .help = "with -d or --compare: no line, variable or source file tables",
     .apply = [](KrelxOptions& o, const char*) { o.debug = false; }},
    {.text = "-public",
     .group = Group::Visible,
     .help = "members at least this visible (default, and -p: -private, all)",
     .apply = [](KrelxOptions& o, const char*) { o.visibility = Visibility::Public; }},
    {.text = "-protected",
     .group = Group::Visible,
     .apply = [](KrelxOptions& o, const char*) { o.visibility = Visibility::Protected; }},
    {.text = "-package",
     .group = Group::Visible,
     .apply = [](KrelxOptions& o, const char*) { o.visibility = Visibility::Package; }},
    {.text = "-private",
     .group = Group::Visible,
     .apply = [](KrelxOptions& o, const char*) { o.visibility = Visibility::Private; }},
    {.text = "-p",
     .group = Group::Visible,
     .apply = [](KrelxOptions& o, const char*) { o.visibility = Visibility::Private; }},
    {.text = "--class-path",
     .group = Group::ClassPath,
     .argument = "PATH",
     .help = "folders, jars, jmods, images to look class names up in (default: .)",
     .apply = [](KrelxOptions& o, const char* path) { o.class_path = path; }},
    {.text = "-cp", .group = Group::ClassPath, .argument = "PATH"},
    {.text = "-classpath", .group = Group::ClassPath, .shown = Shown::Alias},
    {.text = "--module",
     .group = Group::Module,
     .argument = "M",
     .help = "class names are of the JDK's module M",
     .apply = [](KrelxOptions& o, const char* module) { o.module = module; }},
    {.text = "-m", .group = Group::Module, .shown = Shown::Alias},
    {.text = "--jdk",
     .group = Group::Jdk,
     .argument = "DIR",
     .help = "the JDK whose runtime image class names are read from",
     .apply = [](KrelxOptions& o, const char* dir) { o.jdk = dir; }},
    {.text = "--system", .group = Group::Jdk, .argument = "DIR"},
    {.text = "--help", .group = Group::Help, .help = "this text", .answer = CommandKind::Help},
    {.text = "-h", .group = Group::Help, .shown = Shown::Alias},
    {.text = "-help", .group = Group::Help, .shown = Shown::Alias},
    {.text = "-?", .group = Group::Help, .shown = Shown::Alias},
    {.text = "--version", .group = Group::Version, .help = "the version", .answer = CommandKind::Version},
    {.text = "-version", .group = Group::Version, .shown = Shown::Alias},
};

// javap's options that krelx has no spelling of, and what krelx does instead.
struct ForeignOption {
    // Compared with the whole argument, and only after kOptions had no match, so a spelling that
    // is also in kOptions would never get this answer.
    const char* text;
    const char* instead;
};
constexpr ForeignOption kForeignOptions[] = {
    {"-c", "krelx lists the code by default (-d: its diff form)"},
    {"-v", "krelx lists everything by default: the pool, the attributes, the code"},
    {"-verbose", "krelx lists everything by default: the pool, the attributes, the code"},
    {"-l", "the line and local variable tables are in krelx's default listing"},
    {"-constants", "constant values are in krelx's default listing"},
};

// Options that ask for two different listings at once: the second is
// refused with `why`.
struct Clash {
    // Both are groups, and their order is that of the table, not of the command line. For `-d -b`
    // the option reported is still -d, because Diff is the `second` of that row.
    unsigned first;
    unsigned second;
    const char* why;
};
constexpr const char* kTwoFullForms = "cannot be used with -b (two forms of the full listing)";
constexpr const char* kRawIsFull = "cannot be used with -b (raw attributes belong to the full listing)";
constexpr const char* kCompareForms = "cannot be used with --compare (the comparison has its own forms)";
constexpr const char* kCompareSources =
    "cannot be used with --compare (OLD and NEW name the classes: a class path as PATH:PATH)";
// The first row whose two groups were both given decides the message. `--compare -b -d` matches
// the Raw and Diff row before any Compare row, so it is refused for -d with kTwoFullForms.
constexpr Clash kClashes[] = {{Group::Raw, Group::Diff, kTwoFullForms},
                              {Group::Raw, Group::Declarations, kRawIsFull},
                              {Group::Raw, Group::Descriptors, kRawIsFull},
                              {Group::Diff, Group::Json, kRawIsFull},  // as it always read
                              {Group::Compare, Group::Raw, kCompareForms},
                              {Group::Compare, Group::Diff, kCompareForms},
                              {Group::Compare, Group::Declarations, kCompareForms},
                              {Group::Compare, Group::Descriptors, kCompareForms},
                              {Group::Compare, Group::ClassPath, kCompareSources},
                              {Group::Compare, Group::Jdk, kCompareSources},
                              {Group::Json, Group::Markdown, "cannot be used with --json (one form at a time)"}};

// Precondition: some row has this group, as the scan has no end check. The callers keep to it by
// passing the group of an existing row, or a clash group whose bit was set by a row.
constexpr size_t first_of_group(unsigned group) {
    size_t at = 0;
    while (kOptions[at].group != group) ++at;
    return at;
}

// The table keeps the usage rule (OptionRow): a group's first row is listed
// and has the help line, no other row has help or an argument, an alias does
// nothing of its own, every other row either sets an option or is answered
// at once, and the groups fit the parser's bits.
constexpr bool rows_keep_the_rule() {
    for (size_t at = 0; at < std::size(kOptions); ++at) {
        const OptionRow& row = kOptions[at];
        // True when no earlier row has this group, so the rows of a group need not be adjacent.
        bool first = first_of_group(row.group) == at;
        bool alias = row.shown == Shown::Alias;
        const OptionRow& head = kOptions[first_of_group(row.group)];
        // The `!=` demands that being first and having help go together. A first row cannot be an
        // alias either: option_row sends an alias to the first row, which would then be the alias
        // itself with nothing to apply.
        if (first != (row.help != nullptr) || (first && alias)) return false;
        // A later row names the argument only as another listed spelling of the first.
        if (!first && row.argument != nullptr && (alias || row.apply != nullptr || head.argument == nullptr))
            return false;
        // The form of -cp and --system: listed in the usage text, but with neither a function nor
        // an answer, so option_row replaces it with the group's first row.
        bool same_as_first = !first && !alias && row.apply == nullptr && row.answer == CommandKind::List;
        // For a row that is no alias, the two comparisons are equal when it has neither a function
        // nor an answer, or has both; each is refused, except the first case for a later listed
        // spelling. --help passes because it has an answer and no function; -b because it has a
        // function and the default answer.
        if (alias ? row.apply != nullptr || row.answer != CommandKind::List
                  : (row.apply == nullptr) == (row.answer == CommandKind::List) && !same_as_first)
            return false;
        // The parser computes 1u << group, and shifting a 32-bit unsigned by 32 or more is
        // undefined.
        if (row.group >= 32) return false;
    }
    return true;
}
// A row that breaks the rule stops the build, which is why the parser can call `apply` without
// testing it for null.
static_assert(rows_keep_the_rule());

// The row of an option (its group's first for an alias or another listed
// spelling that does nothing of its own: -cp, --system), or nullptr.
const OptionRow* option_row(const char* argument) {
    // The whole argument must match: `--jdk=DIR` and joined short options such as `-bd` find no
    // row and end up as unknown options.
    for (const OptionRow& row : kOptions)
        if (std::strcmp(row.text, argument) == 0)
            return row.apply == nullptr && row.answer == CommandKind::List ? &kOptions[first_of_group(row.group)]
                                                                           : &row;
    return nullptr;
}

// The usage text's layout: an option line starts after two spaces, its help
// in this column.
constexpr size_t kHelpColumn = 12;

// `first` must be the index of a group's first row: the help comes from it, and rows before it are
// not looked at.
void print_usage_line(Output& out, size_t first) {
    const OptionRow& head = kOptions[first];
    out_lit(out, "  ");
    // Counts what stands on the line so far, beginning with the two spaces just written; `put`
    // keeps it in step with the output.
    size_t column = 2;
    auto put = [&](const char* text) {
        out_str(out, text);
        column += std::strlen(text);
    };
    for (size_t at = first; at < std::size(kOptions); ++at) {
        const OptionRow& row = kOptions[at];
        if (row.group != head.group || row.shown == Shown::Alias) continue;
        if (at != first) put(", ");
        put(row.text);
        if (row.argument != nullptr) {
            put(" ");
            put(row.argument);
        }
    }
    // Equality breaks the line too, or the help would touch the spelling: `--markdown` takes 2 +
    // 10 = 12 columns and gets a new line, while `--compare` ends at 11 and is padded with one
    // space.
    if (column >= kHelpColumn) {
        out_char(out, '\n');
        column = 0;
    }
    for (; column < kHelpColumn; ++column) out_char(out, ' ');
    out_str(out, head.help);
    out_char(out, '\n');
}

}  // namespace

std::span<const OptionRow> krelx_option_rows() { return kOptions; }

void print_krelx_usage(Output& out) {
    out_lit(out,
            "Using:      krelx [options] [source | class] ...\n"
            "            krelx --compare [options] OLD NEW [class] ...\n\n");
    // Each group is printed once, at its first row, so moving that row in kOptions moves the usage
    // line.
    for (size_t at = 0; at < std::size(kOptions); ++at)
        if (first_of_group(kOptions[at].group) == at) print_usage_line(out, at);
    out_lit(out,
            "  source    an existing .class file, archive (.jar, .war, .jmod, .zip, ...),\n"
            "            folder, runtime image (lib/modules), or - for standard input\n"
            "  class     any other argument: looked up in the archives and folders given,\n"
            "            the class path, then the JDK: com.x.Main, com.x.Main.Inner,\n"
            "            java.base/java.lang.String, com.x.* (package), com.x.** (and below)\n\n"
            "  Exit status: 0 all listed, 1 something not found or not listed, 2 wrong\n"
            "  command line, 3 system fault (output that cannot be written, no memory);\n"
            "  --compare: 0 no difference, 4 differences, none incompatible, 5 a change\n"
            "  that breaks sources, 6 one that breaks binaries\n\n"
            "  krelx also lists constant kinds 15 to 20, invokedynamic and BootstrapMethods\n\n");
}

KrelxCommand parse_krelx_command(int argc, const char* const* argv) {
    KrelxCommand command;
    KrelxOptions& o = command.options;
    // Also tells a chosen value from a default one: with --compare an explicit -private is kept,
    // while an untouched visibility becomes Protected below.
    unsigned given = 0;  // one bit per group
    bool options_end = false;
    // Returns a copy of the command, with the options and operands read up to the refusal still in
    // it.
    auto refuse = [&](CommandKind kind, const char* offending, const char* why) {
        command.kind = kind;
        command.offending = offending;
        command.why = why;
        return command;
    };
    for (int at = 1; at < argc; ++at) {
        const char* argument = argv[at];
        // The second character is tested so that a lone "-" counts as an operand. An empty
        // argument is one as well, since its first character is not '-'.
        if (options_end || argument[0] != '-' || argument[1] == '\0') {
            o.operands.push_back(argument);
            continue;
        }
        // Only the first "--" is dropped; a later one is caught by the test above and kept as an
        // operand.
        if (std::strcmp(argument, "--") == 0) {
            options_end = true;
            continue;
        }
        const OptionRow* row = option_row(argument);
        if (row == nullptr) {
            for (const ForeignOption& foreign : kForeignOptions)
                if (std::strcmp(foreign.text, argument) == 0)
                    return refuse(CommandKind::UnknownOption, argument, foreign.instead);
            return refuse(CommandKind::UnknownOption, argument, "unknown option");
        }
        // Answers before the clash and operand checks, so `-b -d --help` prints the help. An error
        // found earlier in the line still wins: an unknown option before --help is refused.
        if (row->answer != CommandKind::List) {
            command.kind = row->answer;
            return command;
        }
        // Spellings of one option share a bit, so `-b -B` and `--class-path X -cp Y` are refused
        // as given twice. So is `-private -p`, although both ask for the same level.
        if (given & (1u << row->group)) {
            return refuse(CommandKind::Usage, argument,
                          row->group == Group::Visible ? "only one visibility option may be given" : "given twice");
        }
        given |= 1u << row->group;
        const char* value = nullptr;
        if (row->argument != nullptr) {
            if (at + 1 >= argc) return refuse(CommandKind::Usage, argument, "needs an argument");
            // Steps over the value so the loop does not read it again. It is not inspected: `-cp
            // --json` sets the class path to "--json" and leaves JSON off.
            value = argv[++at];
        }
        row->apply(o, value);
    }
    // Checked after the loop, so the order in which the options were typed does not matter, and
    // before the operand check, so `krelx -b -d` reports the clash rather than the missing source.
    for (const Clash& clash : kClashes)
        if ((given & (1u << clash.first)) && (given & (1u << clash.second)))
            return refuse(CommandKind::Usage, kOptions[first_of_group(clash.second)].text, clash.why);
    if (o.operands.empty()) return refuse(CommandKind::Usage, nullptr, "no source or class given");
    // The comparison's API level is the public and protected members unless
    // a visibility option says otherwise.
    if (o.compare && !(given & (1u << Group::Visible))) o.visibility = Visibility::Protected;
    // `kind` starts as Usage and becomes List only here, once all the checks above have passed.
    command.kind = CommandKind::List;
    return command;
}

void check_compare_command(KrelxCommand& command) {
    // Keeps an earlier refusal, or a Help or Version answer, as it is.
    if (command.kind != CommandKind::List) return;
    const KrelxOptions& o = command.options;
    auto refuse = [&](const char* offending, const char* why) {
        command.kind = CommandKind::Usage;
        command.offending = offending;
        command.why = why;
    };
    // At most one rule reports, the first that applies. The size test has to come first because
    // the next one reads operands[0] and operands[1]; only those two are compared with "-".
    if (o.compare && o.operands.size() < 2)
        refuse("--compare", "needs two sources, OLD and NEW (then classes or patterns, if any)");
    else if (o.compare && (std::strcmp(o.operands[0], "-") == 0 || std::strcmp(o.operands[1], "-") == 0))
        refuse("-", "--compare reads files and folders, not standard input");
    else if (o.markdown && !o.compare)
        refuse("--markdown", "only with --compare (a listing is text or --json)");
    else if (!o.debug && !o.compare && !o.diff_form)
        refuse("--no-debug", "only with -d or --compare (the full listing shows every attribute)");
}

int command_status(CommandKind kind) {
    return kind == CommandKind::Usage || kind == CommandKind::UnknownOption ? kExitUsage : kExitListed;
}
