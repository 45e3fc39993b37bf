#include "cli/options.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "cli/driver.h"

namespace {

// The options, one group each (OptionRow).
enum Group : unsigned { kRaw, kDiff, kDeclarations, kJson, kVisible, kJdk, kHelp, kVersion };

// The one place an option is spelled: what it does and its usage line.
constexpr OptionRow kOptions[] = {
    {.text = "-b", .group = kRaw, .help = "not expand attributes",
     .apply = [](KrelxOptions& o, const char*) { o.expand_attributes = false; }},
    {.text = "-B", .group = kRaw, .shown = Shown::Alias},
    {.text = "-d", .group = kDiff, .help = "diff form: no pool indexes, code labels, relative lines",
     .apply = [](KrelxOptions& o, const char*) { o.diff_form = true; }},
    {.text = "-a", .group = kDeclarations, .help = "declarations only, in the shape of Java source",
     .apply = [](KrelxOptions& o, const char*) { o.view = ListingView::Declarations; }},
    {.text = "--json", .group = kJson, .help = "each class as one line of JSON (docs/json.md)",
     .apply = [](KrelxOptions& o, const char*) { o.json = true; }},
    {.text = "-public", .group = kVisible, .help = "members at least this visible (default: -private, all)",
     .apply = [](KrelxOptions& o, const char*) { o.visibility = Visibility::Public; }},
    {.text = "-protected", .group = kVisible,
     .apply = [](KrelxOptions& o, const char*) { o.visibility = Visibility::Protected; }},
    {.text = "-package", .group = kVisible,
     .apply = [](KrelxOptions& o, const char*) { o.visibility = Visibility::Package; }},
    {.text = "-private", .group = kVisible,
     .apply = [](KrelxOptions& o, const char*) { o.visibility = Visibility::Private; }},
    {.text = "--jdk", .group = kJdk, .argument = "DIR", .help = "the JDK whose runtime image a class name is read from",
     .apply = [](KrelxOptions& o, const char* dir) { o.jdk = dir; }},
    {.text = "--help", .group = kHelp, .help = "this text", .answer = CommandKind::Help},
    {.text = "-h", .group = kHelp, .shown = Shown::Alias},
    {.text = "--version", .group = kVersion, .help = "the version", .answer = CommandKind::Version},
};

// Options that ask for two different listings at once.
constexpr unsigned kClashes[][2] = {{kRaw, kDiff}, {kRaw, kDeclarations}, {kDiff, kJson}};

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
        bool first = first_of_group(row.group) == at;
        bool alias = row.shown == Shown::Alias;
        if (first != (row.help != nullptr) || (first && alias) || (!first && row.argument != nullptr)) return false;
        if (alias ? row.apply != nullptr || row.answer != CommandKind::List
                  : (row.apply == nullptr) == (row.answer == CommandKind::List))
            return false;
        if (row.group >= 32) return false;
    }
    return true;
}
static_assert(rows_keep_the_rule());

// The row of an option (its group's first for an alias), or nullptr.
const OptionRow* option_row(const char* argument) {
    for (const OptionRow& row : kOptions)
        if (std::strcmp(row.text, argument) == 0)
            return row.shown == Shown::Alias ? &kOptions[first_of_group(row.group)] : &row;
    return nullptr;
}

// The usage text's layout: an option line starts after two spaces, its help
// in this column.
constexpr size_t kHelpColumn = 12;

void print_usage_line(Output& out, size_t first) {
    const OptionRow& head = kOptions[first];
    out_lit(out, "  ");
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
    }
    if (head.argument != nullptr) {
        put(" ");
        put(head.argument);
    }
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
    out_lit(out, "Using:      krelx [options] source [class ...]\n\n");
    for (size_t at = 0; at < std::size(kOptions); ++at)
        if (first_of_group(kOptions[at].group) == at) print_usage_line(out, at);
    out_lit(out,
            "  source    .class file, archive (.jar, .jmod, .zip, ...), folder, runtime image\n"
            "            (lib/modules), or class names of the JDK (java.lang.String java.util.*)\n"
            "  class     classes of the source to list: com.x.Main, com/x/Main$Inner, com.x.*\n\n"
            "  krelx also lists constant kinds 15 to 20, invokedynamic and BootstrapMethods\n\n");
}

KrelxCommand parse_krelx_command(int argc, const char* const* argv) {
    KrelxCommand command;
    KrelxOptions& o = command.options;
    unsigned given = 0;  // one bit per group
    int at = 1;
    for (; at < argc; ++at) {
        const char* argument = argv[at];
        const OptionRow* row = option_row(argument);
        bool last = at == argc - 1;
        if (row != nullptr && row->answer != CommandKind::List) {
            command.kind = row->answer;
            return command;
        }
        if (last) break;  // the source at least
        if (row == nullptr) {
            if (argument[0] != '-') break;  // the source
            command.kind = CommandKind::UnknownOption;
            command.offending = argument;
            return command;
        }
        if (given & (1u << row->group)) return command;  // given twice: Usage
        given |= 1u << row->group;
        // An option's argument is not the last argument: the source follows.
        row->apply(o, row->argument != nullptr ? argv[++at] : nullptr);
    }
    if (at >= argc) return command;  // no source: Usage
    for (const auto& clash : kClashes)
        if ((given & (1u << clash[0])) && (given & (1u << clash[1]))) return command;
    o.source = argv[at];
    for (++at; at < argc; ++at) o.classes.push_back(argv[at]);
    command.kind = CommandKind::List;
    return command;
}

int command_status(CommandKind kind) {
    return kind == CommandKind::UnknownOption ? kStatusUnknownOption : kStatusUsage;
}
