#include "data/JsonText.h"

#include <cstdint>

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace Velm::Data {
namespace {

// Forwards the reader's events to the document being built, counting the depth.
class DepthLimitedBuilder {
public:
    using Ch = char;
    DepthLimitedBuilder(rapidjson::Document& doc, bool& tooDeep) : doc(doc), tooDeep(tooDeep) {}
    bool Null() { return doc.Null(); }
    bool Bool(bool b) { return doc.Bool(b); }
    bool Int(int i) { return doc.Int(i); }
    bool Uint(unsigned i) { return doc.Uint(i); }
    bool Int64(int64_t i) { return doc.Int64(i); }
    bool Uint64(uint64_t i) { return doc.Uint64(i); }
    bool Double(double d) { return doc.Double(d); }
    bool RawNumber(const Ch* str, rapidjson::SizeType length, bool copy) { return doc.RawNumber(str, length, copy); }
    bool String(const Ch* str, rapidjson::SizeType length, bool copy) { return doc.String(str, length, copy); }
    bool Key(const Ch* str, rapidjson::SizeType length, bool copy) { return doc.Key(str, length, copy); }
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
