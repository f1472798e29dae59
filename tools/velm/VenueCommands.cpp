// `velm venue check FILE` and `velm venue info FILE`.

#include "Command.h"
#include "VenueChecker.h"

#include "data/DataManager.h"
#include "data/JsonText.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"

#include <rapidjson/document.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/Log.h"

namespace {

using namespace Velm::Tools;

// Loads a whole file into text. On failure it writes one line to err and leaves text as it was,
// and both commands turn that into kExitFailure.
bool readFile(const std::string& path, std::string& text, std::ostream& err) {
    struct stat st {};
    // Opening a directory for reading can succeed on Linux and then yield no bytes, which would
    // look like an empty document, so directories are turned away first. When stat itself fails,
    // control falls through to the open below, which reports the failure.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        err << "velm venue: cannot read " << path << ": is a directory\n";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "velm venue: cannot read " << path << "\n";
        return false;
    }
    std::ostringstream s;
    // Binary mode keeps the bytes as they are on disk. An empty file sets the fail bit on s, but
    // s.str() is still an empty string, so the function returns true and leaves it to the caller
    // to judge empty text.
    s << in.rdbuf();
    text = s.str();
    return true;
}

// Gives the heap's free pages back, where the C library can.
void releaseFreeHeap() {
#ifdef __GLIBC__
    // The 0 asks for no spare room to be kept at the top of the heap.
    malloc_trim(0);
#endif
}

// Both commands call this before touching the disk, so zero files or two files end in a UsageError
// with nothing read.
std::string onlyFile(const Args& args) {
    if (args.positionals().size() != 1) throw UsageError("expects exactly one venue file");
    return args.positionals()[0];
}

// Runs checkVenueText over the file and reports its issues as text or JSON. The exit code follows
// from the issues found, not from how many were printed.
class VenueCheckCommand : public Command {
public:
    std::string name() const override { return "venue check"; }
    std::string summary() const override {
        return "Check a venue document: JSON syntax, member kinds, ids, the walking network, reachability, tiles and "
               "schedules.";
    }
    std::string usage() const override { return "[options] FILE"; }
    std::vector<OptionSpec> options() const override {
        // The second field marks an option that takes a value, and the last field is the
        // placeholder for that value, left empty for plain switches.
        return {{"tiles", true, "also require every tile file under DIR", "DIR"},
                {"max-messages", true, "print at most N messages (0: all; default 200)", "N"},
                {"strict", false, "count warnings as errors", ""},
                {"json", false, "machine-readable output", ""}};
    }
    int run(const Args& args, std::ostream& out, std::ostream& err) override {
        std::string path = onlyFile(args);
        long long max = args.getInt("max-messages", 200);
        // Negative limits are refused here, before the file is read. The cast to size_t further
        // down relies on it, because -1 would become a huge limit.
        if (max < 0) throw UsageError("--max-messages expects 0 or more");
        std::string text;
        if (!readFile(path, text, err)) return kExitFailure;
        VenueCheckOptions options;
        options.tilesDir = args.get("tiles");
        VenueCheckResult r = checkVenueText(text, options);
        // Worked out once, ahead of the output, so the JSON and text forms return the same exit
        // code. With 0 errors and 3 warnings the command succeeds, but with --strict it fails.
        const bool failed = r.errors() > 0 || (args.has("strict") && r.warnings() > 0);
        if (args.has("json")) {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
            w.StartObject();
            w.Key("errors");
            w.Uint64(r.errors());
            w.Key("warnings");
            w.Uint64(r.warnings());
            w.Key("issues");
            w.StartArray();
            // The JSON form lists every issue; --max-messages applies to the text form.
            for (const auto& i : r.issues) {
                w.StartObject();
                w.Key("severity");
                w.String(i.severity == VenueIssue::Severity::Error ? "error" : "warning");
                w.Key("where");
                w.String(i.where.c_str());
                w.Key("message");
                w.String(i.message.c_str());
                w.EndObject();
            }
            w.EndArray();
            w.EndObject();
            out << buffer.GetString() << "\n";
            return failed ? kExitFailure : kExitOk;
        }
        std::size_t shown = 0;
        for (const auto& i : r.issues) {
            // A max of 0 short-circuits the test, so nothing is cut. With a max of 2 and 5 issues,
            // the loop stops at shown == 2 and the line after it reports 3 more messages.
            if (max && shown == static_cast<std::size_t>(max)) break;
            out << path << ": " << i.line() << "\n";
            ++shown;
        }
        if (shown < r.issues.size())
            out << path << ": ... " << (r.issues.size() - shown) << " more messages not shown\n";
        // These totals come from the full result, so they include messages the limit held back.
        out << path << ": " << r.errors() << " error" << (r.errors() == 1 ? "" : "s") << ", " << r.warnings()
            << " warning" << (r.warnings() == 1 ? "" : "s");
        // The counts in brackets describe a parsed document, so they are left out when parsing
        // failed.
        if (r.summary.parsed)
            out << " (" << r.summary.floors.size() << " floors, " << r.summary.nodes << " nodes, " << r.summary.paths
                << " paths, " << r.summary.pois << " POIs, " << r.summary.reachablePois << " reachable)";
        out << "\n";
        return failed ? kExitFailure : kExitOk;
    }
};

// Describes a venue from the summary that checkVenueText builds along the way. Errors in the venue
// do not fail this command: once the text parses and is an object, it returns kExitOk and reports
// the problem counts.
class VenueInfoCommand : public Command {
public:
    std::string name() const override { return "venue info"; }
    std::string summary() const override {
        return "Describe a venue document: floors, counts of nodes, paths and POIs, languages and transit kinds.";
    }
    std::string usage() const override { return "[--load] [--json] FILE"; }
    std::vector<OptionSpec> options() const override {
        return {{"load", false, "also time the venue loader beside a plain DOM parse of the same text", ""},
                {"json", false, "machine-readable output", ""}};
    }
    int run(const Args& args, std::ostream& out, std::ostream& err) override {
        std::string path = onlyFile(args);
        std::string text;
        if (!readFile(path, text, err)) return kExitFailure;
        if (args.has("load")) {
            // The loader takes the text over, so a large venue's text, document and
            // records are not all held at once; the description reads the file again.
            timeLoad(std::move(text), out);
            // The text was moved into timeLoad, so its content can no longer be relied on. The
            // second read can fail even though the first worked, for instance if the file was
            // removed in between.
            if (!readFile(path, text, err)) return kExitFailure;
        }
        // A document that is not a venue at all (not an object) has nothing to describe;
        // valid JSON is an object exactly when it opens with '{'.
        const std::size_t opening = text.find_first_not_of(" \t\r\n");
        // The npos test keeps an empty or blank file from being indexed out of range. This must be
        // worked out before the next statement, which moves the text away.
        const bool isObject = opening != std::string::npos && text[opening] == '{';
        VenueCheckResult r = checkVenueText(std::move(text));
        // Both tests are needed, since a document such as [] is valid JSON without being an
        // object. The issues go to err here, so out carries no half-made description.
        if (!r.summary.parsed || !isObject) {
            for (const auto& i : r.issues) err << path << ": " << i.line() << "\n";
            return kExitFailure;
        }
        const VenueSummary& s = r.summary;
        if (args.has("json")) {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
            w.StartObject();
            w.Key("floors");
            w.StartArray();
            for (const auto& f : s.floors) {
                w.StartObject();
                w.Key("id");
                w.Int(f.id);
                w.Key("name");
                w.String(f.name.c_str());
                w.Key("default");
                w.Bool(f.isDefault);
                w.Key("nodes");
                w.Uint64(f.nodes);
                w.Key("pois");
                w.Uint64(f.pois);
                w.Key("tile_levels");
                w.Int(static_cast<int>(f.levels));
                w.EndObject();
            }
            w.EndArray();
            // One table drives the loop below, and its order is the order of the keys in the
            // output. A new count needs just one more pair here.
            const std::pair<const char*, std::size_t> counts[] = {
                {"nodes", s.nodes}, {"paths", s.paths},     {"pois", s.pois},       {"categories", s.categories},
                {"areas", s.areas}, {"devices", s.devices}, {"markers", s.markers}, {"promotions", s.promotions}};
            for (const auto& [key, n] : counts) {
                w.Key(key);
                w.Uint64(n);
            }
            w.Key("languages");
            w.StartObject();
            for (const auto& [code, id] : s.languages) {
                w.Key(code.c_str());
                w.Int(id);
            }
            w.EndObject();
            w.Key("path_types_used");
            w.StartObject();
            for (const auto& [type, count] : s.pathTypesUsed) {
                // JSON member names must be strings, so the numeric type is converted. The
                // temporary string lasts until the call ends, by which time the writer has put the
                // key in the buffer.
                w.Key(std::to_string(type).c_str());
                w.Uint64(count);
            }
            w.EndObject();
            w.Key("errors");
            w.Uint64(r.errors());
            w.Key("warnings");
            w.Uint64(r.warnings());
            w.EndObject();
            out << buffer.GetString() << "\n";
            return kExitOk;
        }
        out << "floors: " << s.floors.size() << "\n";
        for (const auto& f : s.floors)
            out << "  " << f.id << " " << f.name << (f.isDefault ? " (default)" : "") << ": " << f.nodes << " nodes, "
                << f.pois << " POIs, " << f.levels << " tile levels\n";
        out << "nodes: " << s.nodes << "\npaths: " << s.paths << "\npois: " << s.pois
            << "\ncategories: " << s.categories << "\nareas: " << s.areas << "\ndevices: " << s.devices
            << "\nmarkers: " << s.markers << "\npromotions: " << s.promotions << "\nlanguages:";
        for (const auto& [code, id] : s.languages) out << " " << code << "=" << id;
        out << "\npath types used:\n";
        for (const auto& [type, count] : s.pathTypesUsed) {
            // A path type can be used without being named in the venue. A missing entry and an
            // empty name both print as "(unnamed)".
            auto n = s.pathTypeNames.find(type);
            out << "  " << type << " " << (n != s.pathTypeNames.end() && !n->second.empty() ? n->second : "(unnamed)")
                << ": " << count << " paths\n";
        }
        out << "problems: " << r.errors() << " errors, " << r.warnings() << " warnings (see 'velm venue check')\n";
        return kExitOk;
    }

private:
    // Times a plain DOM parse and the venue loader on the same text. The DOM parse must go first
    // because the loader consumes the text. The previous host services are put back at the end,
    // while the log echo setting stays as set here.
    static void timeLoad(std::string text, std::ostream& out) {
        using Clock = std::chrono::steady_clock;
        auto ms = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        // The library's diagnostic lines are for developers; VELM_VERBOSE=1 shows them.
        const char* verbose = std::getenv("VELM_VERBOSE");
        Velm::Platform::Log::setEchoToStderr(verbose && *verbose && std::string(verbose) != "0");
        // The loader remembers image versions in the host's store; give it an in-memory one.
        auto previous = Velm::Host::setHostServices(std::make_shared<Velm::Host::DesktopHost>());
        // Each side starts from a trimmed heap and faults in the pages it fills,
        // so the loader does not run in memory the plain parse just gave back.
        releaseFreeHeap();
        const auto domStart = Clock::now();
        {
            // The inner block destroys the document before domEnd is read, so the measured time
            // includes freeing it, and the trim that follows can return its pages.
            rapidjson::Document doc;
            Velm::Data::parseJsonText(text, doc);
        }
        const auto domEnd = Clock::now();
        releaseFreeHeap();
        const auto loadStart = Clock::now();
        // A local store keeps this trial load apart from the shared DataManager::getInstance().
        // Its construction falls inside the timed span.
        Velm::DataManager store;
        store.loadVenueText(std::move(text), true);
        const auto loadEnd = Clock::now();
        Velm::Host::setHostServices(previous);
        const double dom = ms(domStart, domEnd);
        const double load = ms(loadStart, loadEnd);
        char line[256];
        // A load of 30.0 ms against a parse of 20.0 ms prints ratio 1.50. A parse time of zero
        // prints 0.00 instead of dividing by it.
        std::snprintf(line, sizeof line,
                      "load: %.1f ms through the venue loader (%zu nodes, %zu paths, %zu POIs), %.1f ms plain DOM "
                      "parse, ratio %.2f\n",
                      load, store.nodes.size(), store.paths.size(), store.pois.size(), dom, dom > 0 ? load / dom : 0.0);
        out << line;
    }
};

// The command classes are local to this source file, so their registration has to stand here too.
VELM_REGISTER_COMMAND(VenueCheckCommand);
VELM_REGISTER_COMMAND(VenueInfoCommand);

} // namespace
