#include "data/JsonText.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "data/SameBytes.h"
#include "data/VenueKeys.h"

namespace Velm::Data {
namespace {

// Names no longer than this live inside the document's value itself.
constexpr rapidjson::SizeType kInlineNameLength = 13;
constexpr rapidjson::SizeType kLongestName = 40;

// The longer key names of the venue's records, by length. Every path object
// repeats six of them; the document refers to these copies instead of holding
// one copy of each name per record.
class KnownKeyNames {
public:
    KnownKeyNames() {
        namespace K = VenueKeys;
        addAll(K::root);
        addAll(K::node);
        addAll(K::device);
        addAll(K::path);
        addAll(K::schedule);
        addAll(K::map);
        addAll(K::mapImage);
        addAll(K::marker);
        addAll(K::promotion);
        addAll(K::pathType);
        addAll(K::category);
        addAll(K::poi);
        addAll(K::customStepMessage);
        addAll(K::area);
    }
    // The shared copy of this name, or null when it is not a known long name.
    const char* find(const char* name, rapidjson::SizeType length) const {
        if (length <= kInlineNameLength || length > kLongestName) return nullptr;
        for (const char* known : byLength[length]) {
            if (sameBytes(known, name, length)) return known;
        }
        return nullptr;
    }

private:
    template <std::size_t N>
    void addAll(const VenueKey (&keys)[N]) {
        for (const VenueKey& key : keys) add(key.name);
    }
    void add(const char* name) {
        const std::size_t length = std::strlen(name);
        if (length <= kInlineNameLength || length > kLongestName) return;
        auto& names = byLength[length];
        for (const char* known : names) {
            if (std::strcmp(known, name) == 0) return;
        }
        names.push_back(name);
    }
    std::array<std::vector<const char*>, kLongestName + 1> byLength;
};

const KnownKeyNames& knownKeyNames() {
    static const KnownKeyNames names;
    return names;
}

// Forwards the reader's events to the document being built, counting the depth.
class DepthLimitedBuilder {
public:
    using Ch = char;
    DepthLimitedBuilder(rapidjson::Document& doc, bool& tooDeep) : doc(doc), tooDeep(tooDeep), names(knownKeyNames()) {}
    bool Null() { return doc.Null(); }
    bool Bool(bool b) { return doc.Bool(b); }
    bool Int(int i) { return doc.Int(i); }
    bool Uint(unsigned i) { return doc.Uint(i); }
    bool Int64(int64_t i) { return doc.Int64(i); }
    bool Uint64(uint64_t i) { return doc.Uint64(i); }
    bool Double(double d) { return doc.Double(d); }
    bool RawNumber(const Ch* str, rapidjson::SizeType length, bool copy) { return doc.RawNumber(str, length, copy); }
    bool String(const Ch* str, rapidjson::SizeType length, bool copy) { return doc.String(str, length, copy); }
    bool Key(const Ch* str, rapidjson::SizeType length, bool copy) {
        // A known name is referred to, not copied; its text lives as long as the program.
        if (const char* shared = names.find(str, length)) return doc.Key(shared, length, false);
        return doc.Key(str, length, copy);
    }
    bool StartObject() { return enter() && doc.StartObject(); }
    bool EndObject(rapidjson::SizeType count) {
        --depth;
        return doc.EndObject(count);
    }
    bool StartArray() { return enter() && doc.StartArray(); }
    bool EndArray(rapidjson::SizeType count) {
        --depth;
        return doc.EndArray(count);
    }

private:
    bool enter() {
        if (++depth <= kMaxJsonDepth) return true;
        tooDeep = true;
        return false;
    }
    rapidjson::Document& doc;
    bool& tooDeep;
    const KnownKeyNames& names;
    unsigned depth = 0;
};

struct DepthLimitedParse {
    std::string_view text;
    rapidjson::ParseResult result;
    bool tooDeep = false;
    bool operator()(rapidjson::Document& doc) {
        DepthLimitedBuilder builder(doc, tooDeep);
        rapidjson::MemoryStream stream(text.data(), text.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(stream);
        rapidjson::Reader reader;
        result = reader.Parse<rapidjson::kParseDefaultFlags>(input, builder);
        return !result.IsError();
    }
};

} // namespace

std::string JsonParseResult::message() const {
    if (tooDeep) return "nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return rapidjson::GetParseError_En(code);
}

JsonParseResult parseJsonText(std::string_view text, rapidjson::Document& doc) {
    DepthLimitedParse parse{text, {}, false};
    doc.Populate(parse);
    JsonParseResult r;
    r.tooDeep = parse.tooDeep;
    r.code = parse.result.Code();
    r.offset = parse.result.Offset();
    r.ok = !parse.result.IsError() && !r.tooDeep;
    return r;
}

} // namespace Velm::Data
