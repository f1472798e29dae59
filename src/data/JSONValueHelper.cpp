/*
 * Reads numbers, booleans and strings out of a parsed document without tripping RapidJSON's type
 * assertions. The plain getters take a fast path when the stored kind already fits, and the
 * integer ones otherwise go through numberAs for range checks. The field getters find the member
 * by key first, the Member functions take one already found, and both warn about a wrong kind
 * before handing over to a plain getter. A number that is merely out of range yields the default
 * without a warning.
 */
#include "data/JSONValueHelper.h"

#include <cmath>
#include <limits>

#include "platform/Log.h"

namespace Velm {
namespace {

// Any number converted to T when it fits (fractions truncated toward zero), else the default.
template <typename T>
T numberAs(const rapidjson::Value& value, T defaultValue) {
    if (!value.IsNumber()) return defaultValue;
    if (value.IsInt64()) {
        int64_t v = value.GetInt64();
        if (v < static_cast<int64_t>(std::numeric_limits<T>::min())) return defaultValue;
        // The sign test comes first because a negative v cast to uint64_t would look huge: -1
        // would be refused for int.
        if (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<T>::max()))
            return defaultValue;
        return static_cast<T>(v);
    }
    // Only numbers above the int64_t maximum get here, since RapidJSON reports smaller ones as
    // Int64 too.
    if (value.IsUint64()) {
        uint64_t v = value.GetUint64();
        if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) return defaultValue;
        return static_cast<T>(v);
    }
    // Truncating before the range tests lets 2147483647.9 pass as the int 2147483647, and -0.5
    // become 0 even for unsigned targets.
    double d = std::trunc(value.GetDouble());
    // The bounds below are exact powers of two, so the comparisons are exact.
    if (!std::isfinite(d)) return defaultValue;
    if (d < static_cast<double>(std::numeric_limits<T>::min())) return defaultValue;
    // For int, digits is 31 and the bound 2147483648. Comparing with max() would fail for 64-bit
    // types: it rounds up to the power of two as a double, and a value equal to that would reach
    // the cast, which is undefined.
    if (d >= std::ldexp(1.0, std::numeric_limits<T>::digits)) return defaultValue;
    return static_cast<T>(d);
}

// A present member of the wrong kind is worth a line: the document is not what it claims.
void logWrongKind(const char* key, const char* kind) {
    Platform::Log::write(Platform::LogPriority::Warn, "DataManager", "JSON member \"%s\" is not %s; using the default",
                         key, kind);
}

} // namespace

int JSONValueHelper::GetInt(const Value& value, int defaultValue) {
    // A number written as 2.0 is stored as a double, so it misses this test and becomes 2 through
    // numberAs.
    if (value.IsInt()) return value.GetInt();
    return numberAs<int>(value, defaultValue);
}
unsigned JSONValueHelper::GetUint(const Value& value, unsigned defaultValue) {
    if (value.IsUint()) return value.GetUint();
    return numberAs<unsigned>(value, defaultValue);
}
int64_t JSONValueHelper::GetInt64(const Value& value, int64_t defaultValue) {
    if (value.IsInt64()) return value.GetInt64();
    return numberAs<int64_t>(value, defaultValue);
}
uint64_t JSONValueHelper::GetUint64(const Value& value, uint64_t defaultValue) {
    if (value.IsUint64()) return value.GetUint64();
    return numberAs<uint64_t>(value, defaultValue);
}
double JSONValueHelper::GetDouble(const Value& value, double defaultValue) {
    // Integers are accepted too, but beyond 2^53 they may be rounded: 9007199254740993 reads as
    // 9007199254740992.
    return value.IsNumber() ? value.GetDouble() : defaultValue;
}
bool JSONValueHelper::GetBool(const Value& value, bool defaultValue) {
    // Numbers are not converted, so 0 and 1 give the default.
    return value.IsBool() ? value.GetBool() : defaultValue;
}
std::string JSONValueHelper::GetString(const Value& value, const std::string& defaultValue) {
    // Passing the length keeps text after an embedded NUL character.
    return value.IsString() ? std::string(value.GetString(), value.GetStringLength()) : defaultValue;
}

const rapidjson::Value* JSONValueHelper::findMember(const Value& object, const char* key) {
    // FindMember asserts on anything but an object, so this test must come first.
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(key);
    // The pointer refers into the document and lasts only while that object is neither changed nor
    // destroyed. With duplicate names it is the first one.
    return it == object.MemberEnd() ? nullptr : &it->value;
}
const rapidjson::Value* JSONValueHelper::findArray(const Value& object, const char* key) {
    const Value* member = findMember(object, key);
    // A member of another kind is treated as absent, without a warning.
    return member && member->IsArray() ? member : nullptr;
}

int JSONValueHelper::IntMember(const Value* m, const char* key, int defaultValue) {
    if (!m) return defaultValue;
    // An explicit null counts as not given, so it takes the default silently. The key serves only
    // the log line here.
    if (!m->IsNumber() && !m->IsNull()) logWrongKind(key, "a number");
    return GetInt(*m, defaultValue);
}
double JSONValueHelper::DoubleMember(const Value* m, const char* key, double defaultValue) {
    if (!m) return defaultValue;
    if (!m->IsNumber() && !m->IsNull()) logWrongKind(key, "a number");
    return GetDouble(*m, defaultValue);
}
bool JSONValueHelper::BoolMember(const Value* m, const char* key, bool defaultValue) {
    if (!m) return defaultValue;
    if (!m->IsBool() && !m->IsNull()) logWrongKind(key, "a boolean");
    return GetBool(*m, defaultValue);
}
std::string JSONValueHelper::StringMember(const Value* m, const char* key, const std::string& defaultValue) {
    if (!m) return defaultValue;
    if (!m->IsString() && !m->IsNull()) logWrongKind(key, "a string");
    return GetString(*m, defaultValue);
}

// With a default of 7, a missing or null member gives 7 silently, "5" gives 7 with a warning, and
// 5.9 gives 5.
int JSONValueHelper::GetJSONObjIntField(const Value& object, const char* key, int defaultValue) {
    const Value* m = findMember(object, key);
    if (!m) return defaultValue;
    if (!m->IsNumber() && !m->IsNull()) logWrongKind(key, "a number");
    return GetInt(*m, defaultValue);
}
// -1 and 4294967296 both give the default, unlogged, because they are numbers.
unsigned JSONValueHelper::GetJSONObjUintField(const Value& object, const char* key, unsigned defaultValue) {
    const Value* m = findMember(object, key);
    if (!m) return defaultValue;
    if (!m->IsNumber() && !m->IsNull()) logWrongKind(key, "a number");
    return GetUint(*m, defaultValue);
}
int64_t JSONValueHelper::GetJSONObjInt64Field(const Value& object, const char* key, int64_t defaultValue) {
    const Value* m = findMember(object, key);
    if (!m) return defaultValue;
    if (!m->IsNumber() && !m->IsNull()) logWrongKind(key, "a number");
    return GetInt64(*m, defaultValue);
}
uint64_t JSONValueHelper::GetJSONObjUint64Field(const Value& object, const char* key, uint64_t defaultValue) {
    const Value* m = findMember(object, key);
    if (!m) return defaultValue;
    if (!m->IsNumber() && !m->IsNull()) logWrongKind(key, "a number");
    return GetUint64(*m, defaultValue);
}
double JSONValueHelper::GetJSONObjDoubleField(const Value& object, const char* key, double defaultValue) {
    const Value* m = findMember(object, key);
    if (!m) return defaultValue;
    if (!m->IsNumber() && !m->IsNull()) logWrongKind(key, "a number");
    return GetDouble(*m, defaultValue);
}
bool JSONValueHelper::GetJSONObjBoolField(const Value& object, const char* key, bool defaultValue) {
    const Value* m = findMember(object, key);
    if (!m) return defaultValue;
    if (!m->IsBool() && !m->IsNull()) logWrongKind(key, "a boolean");
    return GetBool(*m, defaultValue);
}
// An empty string is present and is returned as such, not replaced by the default; a number is not
// turned into text.
std::string JSONValueHelper::GetJSONObjStringField(const Value& object, const char* key,
                                                   const std::string& defaultValue) {
    const Value* m = findMember(object, key);
    if (!m) return defaultValue;
    if (!m->IsString() && !m->IsNull()) logWrongKind(key, "a string");
    return GetString(*m, defaultValue);
}

} // namespace Velm
