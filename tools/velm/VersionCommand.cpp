/*
 * Prints the velm version as a line of text, or as a one-member JSON object with --json, and
 * registers the command that does so.
 */
#include "Command.h"

namespace {

class VersionCommand : public Velm::Tools::Command {
public:
    std::string name() const override { return "version"; }
    std::string summary() const override { return "Print the version of the velm command."; }
    std::string usage() const override { return "[--json]"; }
    std::vector<Velm::Tools::OptionSpec> options() const override {
        return {{"json", false, "machine-readable output", ""}};
    }
    int run(const Velm::Tools::Args& args, std::ostream& out, std::ostream&) override {
        if (!args.positionals().empty()) throw Velm::Tools::UsageError("takes no arguments");
        if (args.has("json")) {
            // The version text goes between the quotes unescaped, so it must hold no quote or
            // backslash.
            out << "{\"version\":\"" << VELM_VERSION_TEXT << "\"}\n";
        } else {
            out << "velm " << VELM_VERSION_TEXT << "\n";
        }
        return Velm::Tools::kExitOk;
    }
};

VELM_REGISTER_COMMAND(VersionCommand);

} // namespace
