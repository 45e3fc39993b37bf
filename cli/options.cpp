#include "cli/options.h"

#include <cstring>

#include "cli/driver.h"

namespace {

enum class Effect : uint8_t { Raw, Diff, Declarations, Visible, Jdk, Help, Version };

// One row per spelling. `group` numbers the option: two rows of one group
// are one option (-b, -B), and at most one visibility row may be given.
struct OptionRow {
    const char* text;
    Effect effect;
    unsigned group;
    Visibility visibility;
};

constexpr unsigned kRaw = 0, kDiff = 1, kDeclarations = 2, kVisible = 3, kJdk = 4, kHelp = 5, kVersion = 6;

constexpr OptionRow kOptions[] = {
    {"-b", Effect::Raw, kRaw, Visibility::Private},
    {"-B", Effect::Raw, kRaw, Visibility::Private},
    {"-d", Effect::Diff, kDiff, Visibility::Private},
    {"-a", Effect::Declarations, kDeclarations, Visibility::Private},
    {"-public", Effect::Visible, kVisible, Visibility::Public},
    {"-protected", Effect::Visible, kVisible, Visibility::Protected},
    {"-package", Effect::Visible, kVisible, Visibility::Package},
    {"-private", Effect::Visible, kVisible, Visibility::Private},
    {"--jdk", Effect::Jdk, kJdk, Visibility::Private},
    {"--help", Effect::Help, kHelp, Visibility::Private},
    {"-h", Effect::Help, kHelp, Visibility::Private},
    {"--version", Effect::Version, kVersion, Visibility::Private},
};

const OptionRow* option_row(const char* argument) {
    for (const OptionRow& row : kOptions)
        if (std::strcmp(row.text, argument) == 0) return &row;
    return nullptr;
}

// Options that ask for two different listings at once.
constexpr unsigned kClashes[][2] = {{kRaw, kDiff}, {kRaw, kDeclarations}};

}  // namespace

KrelxCommand parse_krelx_command(int argc, const char* const* argv) {
    KrelxCommand command;
    KrelxOptions& o = command.options;
    unsigned given = 0;  // one bit per group
    int at = 1;
    for (; at < argc; ++at) {
        const char* argument = argv[at];
        const OptionRow* row = option_row(argument);
        bool last = at == argc - 1;
        if (row != nullptr && (row->effect == Effect::Help || row->effect == Effect::Version)) {
            command.kind = row->effect == Effect::Help ? CommandKind::Help : CommandKind::Version;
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
        switch (row->effect) {
            case Effect::Raw: o.raw = true; break;
            case Effect::Diff: o.diff = true; break;
            case Effect::Declarations: o.declarations = true; break;
            case Effect::Visible: o.visibility = row->visibility; break;
            case Effect::Jdk: o.jdk = argv[++at]; break;  // not the last: DIR exists
            case Effect::Help:
            case Effect::Version: break;
        }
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
