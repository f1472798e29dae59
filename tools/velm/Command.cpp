/*
 * Turns a command line into a call of one registered subcommand and its outcome into an exit code.
 * The registry owns the commands and is filled by the static registrars before main runs. runVelm
 * answers the version and general help itself, lets the registry match the leading words, and
 * parses what is left against the options of the command found. Malformed input travels as
 * UsageError from the parser, the typed getters or the command itself up to runVelm, which prints
 * it with the command's help.
 */
#include "Command.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace Velm::Tools {

std::string Args::get(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

std::optional<std::string> Args::value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// errno is cleared first because strtoll leaves it alone on success, and an old ERANGE would look
// like an overflow. The whole text must be used up, so "12x" fails; an empty value, as from
// "--name=", is refused separately because there the end pointer already stands on the terminator.
long long Args::getInt(const std::string& name, long long fallback) const {
    auto v = value(name);
    if (!v) return fallback;
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(v->c_str(), &end, 10);
    if (v->empty() || *end != '\0' || errno == ERANGE)
        throw UsageError("--" + name + " expects an integer, got '" + *v + "'");
    return n;
}

std::uint64_t Args::getUnsigned(const std::string& name, std::uint64_t fallback) const {
    auto v = value(name);
    if (!v) return fallback;
    errno = 0;
    char* end = nullptr;
    unsigned long long n = std::strtoull(v->c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the result, so "-1" would become
    // 18446744073709551615 without the test for a leading dash.
    if (v->empty() || (*v)[0] == '-' || *end != '\0' || errno == ERANGE)
        throw UsageError("--" + name + " expects a non-negative integer, got '" + *v + "'");
    return n;
}

// "1e999" is refused through ERANGE, but "inf" and "nan" are valid to strtod and are returned.
// Callers that need a finite number must check for it.
double Args::getDouble(const std::string& name, double fallback) const {
    auto v = value(name);
    if (!v) return fallback;
    errno = 0;
    char* end = nullptr;
    double d = std::strtod(v->c_str(), &end);
    if (v->empty() || *end != '\0' || errno == ERANGE)
        throw UsageError("--" + name + " expects a number, got '" + *v + "'");
    return d;
}

Args Args::parse(const std::vector<std::string>& argv, const std::vector<OptionSpec>& specs) {
    Args args;
    bool onlyPositionals = false;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (onlyPositionals || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            // A lone "-" counts as a positional, while "-5" is refused as an unknown option unless
            // "--" came before it.
            if (!onlyPositionals && a.size() > 1 && a[0] == '-' && a != "-")
                throw UsageError("unknown option '" + a + "'");
            args.positionals_.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositionals = true;
            continue;
        }
        std::string name = a.substr(2);
        std::optional<std::string> inlineValue;
        // The first equals sign separates name and value, so "--out=a=b" stores "a=b" under "out",
        // and "--out=" stores an empty value that has() still reports as present.
        auto eq = name.find('=');
        if (eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        auto found = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return s.name == name; });
        if (found == specs.end()) throw UsageError("unknown option '--" + name + "'");
        if (found->takesValue) {
            if (inlineValue) {
                args.values_[name] = *inlineValue;
            } else {
                if (i + 1 >= argv.size()) throw UsageError("option '--" + name + "' needs a value");
                // The next word is taken whatever it looks like, which lets "--yaw -30" work. A
                // repeated option overwrites the earlier value.
                args.values_[name] = argv[++i];
            }
        } else {
            if (inlineValue) throw UsageError("option '--" + name + "' takes no value");
            // A flag's stored text merely marks it as present for has().
            args.values_[name] = "1";
        }
    }
    return args;
}

// The function-local static is built on first use, so registrars in other source files can add
// commands during static initialization, whose order between files is not fixed.
CommandRegistry& CommandRegistry::instance() {
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::add(std::unique_ptr<Command> command) { commands_.push_back(std::move(command)); }

static std::vector<std::string> splitWords(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

Command* CommandRegistry::find(const std::vector<std::string>& argv, std::size_t& consumed) const {
    Command* best = nullptr;
    consumed = 0;
    for (const auto& c : commands_) {
        auto words = splitWords(c->name());
        // Skipping names no longer than the best match so far makes the longest one win: with
        // "venue" and "venue check" registered, the words "venue check a.json" consume two.
        // Between equal names the first registered stays. With no match, consumed is 0 and the
        // result is null.
        if (words.empty() || words.size() > argv.size() || words.size() <= consumed) continue;
        if (std::equal(words.begin(), words.end(), argv.begin())) {
            best = c.get();
            consumed = words.size();
        }
    }
    return best;
}

// Sorted by name because registration order depends on static initialization. The pointers still
// belong to the registry.
std::vector<const Command*> CommandRegistry::all() const {
    std::vector<const Command*> out;
    for (const auto& c : commands_) out.push_back(c.get());
    std::sort(out.begin(), out.end(), [](const Command* a, const Command* b) { return a->name() < b->name(); });
    return out;
}

std::string helpText(const Command& command) {
    std::ostringstream s;
    s << "usage: velm " << command.name() << " " << command.usage() << "\n\n" << command.summary() << "\n";
    auto opts = command.options();
    if (!opts.empty()) {
        s << "\noptions:\n";
        for (const auto& o : opts) {
            std::string left =
                "--" + o.name + (o.takesValue ? " " + (o.valueName.empty() ? "VALUE" : o.valueName) : "");
            s << "  " << left;
            // Pads the option column to 24 characters; a longer option is followed by a single
            // space and pushes its help text to the right.
            for (std::size_t i = left.size(); i < 24; ++i) s << ' ';
            s << " " << o.help << "\n";
        }
    }
    s << "  --help                   show this text\n";
    return s.str();
}

static void topHelp(std::ostream& out) {
    out << "usage: velm COMMAND [options] [arguments]\n\ncommands:\n";
    for (const Command* c : CommandRegistry::instance().all()) {
        std::string n = c->name();
        out << "  " << n;
        for (std::size_t i = n.size(); i < 20; ++i) out << ' ';
        out << " " << c->summary() << "\n";
    }
    out << "\n'velm COMMAND --help' describes one command.\n";
}

int runVelm(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    // Without arguments the command list goes to the error stream with the usage code, whereas a
    // request for help prints it on the output stream and succeeds.
    if (argv.empty()) {
        topHelp(err);
        return kExitUsage;
    }
    if (argv[0] == "--version") {
        out << "velm " << VELM_VERSION_TEXT << "\n";
        return kExitOk;
    }
    if (argv[0] == "--help" || argv[0] == "-h" || argv[0] == "help") {
        topHelp(out);
        return kExitOk;
    }
    std::size_t consumed = 0;
    Command* command = CommandRegistry::instance().find(argv, consumed);
    if (!command) {
        err << "velm: unknown command '" << argv[0] << "'\n";
        topHelp(err);
        return kExitUsage;
    }
    std::vector<std::string> rest(argv.begin() + static_cast<std::ptrdiff_t>(consumed), argv.end());
    // Looking for --help before parsing lets it work even when other options are wrong or
    // incomplete. After "--" it is an ordinary argument, so the scan stops there.
    for (const auto& a : rest) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            out << helpText(*command);
            return kExitOk;
        }
    }
    try {
        Args args = Args::parse(rest, command->options());
        return command->run(args, out, err);
    } catch (const UsageError& e) {
        err << "velm " << command->name() << ": " << e.what() << "\n" << helpText(*command);
        return kExitUsage;
    } catch (const std::exception& e) {
        err << "velm " << command->name() << ": " << e.what() << "\n";
        return kExitFailure;
    }
}

int runVelmMain(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return runVelm(args, std::cout, std::cerr);
}

} // namespace Velm::Tools
