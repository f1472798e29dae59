/*
 * Checks the path from raw words to a command's exit code. Args::parse sorts words into options
 * and positionals by the given specs, the typed getters convert the values later, and runVelm
 * picks a registered command and runs it. Errors can therefore surface at two points, in parse or
 * in a getter, and the tests keep these apart.
 */
#include "Command.h"

#include <gtest/gtest.h>

#include <sstream>

using Velm::Tools::Args;
using Velm::Tools::OptionSpec;
using Velm::Tools::UsageError;

namespace {

// The second field says whether an option takes a value: count and ratio do, fast is a bare flag.
const std::vector<OptionSpec> kSpecs = {{"count", true, "", "N"}, {"ratio", true, "", "X"}, {"fast", false, "", ""}};

TEST(CommandLine, ParsesValuesFlagsAndPositionals) {
    // Covers both ways to give a value, and the bare "--" after which "--literal" is a positional
    // rather than an unknown option.
    Args a = Args::parse({"in.json", "--count", "7", "--fast", "--ratio=0.5", "--", "--literal"}, kSpecs);
    EXPECT_EQ(a.positionals(), (std::vector<std::string>{"in.json", "--literal"}));
    EXPECT_EQ(a.getInt("count", 0), 7);
    EXPECT_DOUBLE_EQ(a.getDouble("ratio", 0), 0.5);
    EXPECT_TRUE(a.has("fast"));
    EXPECT_EQ(a.getInt("missing", 42), 42);
}

TEST(CommandLine, BadCommandLinesAreUsageErrors) {
    struct Case {
        std::vector<std::string> argv;
        const char* why;
    } cases[] = {
        {{"--nope"}, "unknown option"},
        {{"-x"}, "unknown short option"},
        {{"--count"}, "value missing at the end"},
        {{"--fast=1"}, "flag given a value"},
    };
    for (const auto& c : cases) EXPECT_THROW(Args::parse(c.argv, kSpecs), UsageError) << c.why;

    struct Typed {
        std::vector<std::string> argv;
        bool asInt;
    } typed[] = {{{"--count", "7x"}, true},
                 {{"--count", ""}, true},
                 {{"--count", "99999999999999999999"}, true},
                 {{"--ratio", "fast"}, false},
                 {{"--ratio", "1e999"}, false}};
    for (const auto& t : typed) {
        // These parse without error, since parse does not look at number formats; the getter has
        // to refuse trailing text, empty text and numbers out of range.
        Args a = Args::parse(t.argv, kSpecs);
        if (t.asInt)
            EXPECT_THROW(a.getInt("count", 0), UsageError) << t.argv[1];
        else
            EXPECT_THROW(a.getDouble("ratio", 0), UsageError) << t.argv[1];
    }
    EXPECT_THROW(Args::parse({"--count", "-3"}, kSpecs).getUnsigned("count", 0), UsageError);
}

// Prints its own name and the number of positionals, so the output shows which command was picked
// and how many words were left to it.
class EchoCommand : public Velm::Tools::Command {
public:
    explicit EchoCommand(std::string n) : n_(std::move(n)) {}
    std::string name() const override { return n_; }
    std::string summary() const override { return "echo " + n_; }
    std::string usage() const override { return "[ARGS]"; }
    int run(const Args& args, std::ostream& out, std::ostream&) override {
        out << n_ << ":" << args.positionals().size();
        return 0;
    }

private:
    std::string n_;
};

TEST(CommandLine, LongestCommandNameWinsAndExitCodesFollowTheOutcome) {
    auto& reg = Velm::Tools::CommandRegistry::instance();
    reg.add(std::make_unique<EchoCommand>("zz"));
    reg.add(std::make_unique<EchoCommand>("zz deep"));
    std::ostringstream out, err;
    EXPECT_EQ(Velm::Tools::runVelm({"zz", "deep", "a"}, out, err), 0);
    EXPECT_EQ(out.str(), "zz deep:1");
    out.str("");
    // Names match by whole words: "deeper" is not "deep", so "zz" runs and gets it as its one
    // positional.
    EXPECT_EQ(Velm::Tools::runVelm({"zz", "deeper"}, out, err), 0);
    EXPECT_EQ(out.str(), "zz:1");

    out.str("");
    EXPECT_EQ(Velm::Tools::runVelm({"zz", "deep", "--help"}, out, err), 0);
    EXPECT_NE(out.str().find("usage: velm zz deep [ARGS]"), std::string::npos);
    EXPECT_EQ(Velm::Tools::runVelm({"zz", "--bogus"}, out, err), 2);
    EXPECT_EQ(Velm::Tools::runVelm({"no-such-command"}, out, err), 2);
    EXPECT_EQ(Velm::Tools::runVelm({}, out, err), 2);
    out.str("");
    EXPECT_EQ(Velm::Tools::runVelm({"--help"}, out, err), 0);
    EXPECT_NE(out.str().find("venue check"), std::string::npos);
}

} // namespace
