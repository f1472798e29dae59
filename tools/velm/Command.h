#pragma once
// The `velm` command's subcommand interface. Each subcommand is one .cpp file
// that defines a Command subclass and registers it with VELM_REGISTER_COMMAND.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velm::Tools {

// Thrown for bad command lines; the driver prints it with the usage text and exits 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OptionSpec {
    std::string name; // without the leading dashes
    bool takesValue; // `--name value` (or `--name=value`) when true, `--flag` otherwise
    std::string help; // one line for --help
    std::string valueName; // shown in --help, e.g. "FILE"
};

// A parsed command line. Typed getters throw UsageError on malformed values.
class Args {
public:
    const std::vector<std::string>& positionals() const { return positionals_; }
    bool has(const std::string& name) const { return values_.count(name) != 0; }
    std::string get(const std::string& name, const std::string& fallback = "") const;
    std::optional<std::string> value(const std::string& name) const;
    long long getInt(const std::string& name, long long fallback) const;
    double getDouble(const std::string& name, double fallback) const;
    std::uint64_t getUnsigned(const std::string& name, std::uint64_t fallback) const;

    // Parses argv against the specs; unknown options and missing values are usage errors.
    static Args parse(const std::vector<std::string>& argv, const std::vector<OptionSpec>& specs);

private:
    std::vector<std::string> positionals_;
    std::map<std::string, std::string> values_;
};

class Command {
public:
    virtual ~Command() = default;
    // Space-separated words, e.g. "venue check"; the longest registered match wins.
    virtual std::string name() const = 0;
    virtual std::string summary() const = 0;
    // Text after "usage: velm <name> ", e.g. "[options] FILE".
    virtual std::string usage() const = 0;
    virtual std::vector<OptionSpec> options() const { return {}; }
    // Exit code: 0 ok, 1 failure, 2 usage error. Results on out, progress and errors on err.
    virtual int run(const Args& args, std::ostream& out, std::ostream& err) = 0;
};

enum ExitCode : int { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

class CommandRegistry {
public:
    static CommandRegistry& instance();
    void add(std::unique_ptr<Command> command);
    // Finds the command whose name is the longest prefix of argv's words; sets `consumed`.
    Command* find(const std::vector<std::string>& argv, std::size_t& consumed) const;
    std::vector<const Command*> all() const;

private:
    std::vector<std::unique_ptr<Command>> commands_;
};

// The whole driver, callable from tests: argv excludes the program name.
int runVelm(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err);
// The process entry: argv as main receives it, results on stdout, errors on stderr.
int runVelmMain(int argc, char** argv);
std::string helpText(const Command& command);

template <class T>
struct CommandRegistrar {
    CommandRegistrar() { CommandRegistry::instance().add(std::make_unique<T>()); }
};

} // namespace Velm::Tools

#define VELM_REGISTER_COMMAND_CONCAT2(a, b) a##b
#define VELM_REGISTER_COMMAND_CONCAT(a, b) VELM_REGISTER_COMMAND_CONCAT2(a, b)
#define VELM_REGISTER_COMMAND(Class) \
    static ::Velm::Tools::CommandRegistrar<Class> VELM_REGISTER_COMMAND_CONCAT(velmCommandRegistrar_, __LINE__)
