#pragma once
// Lenient typed reads from a RapidJSON DOM: a member that is absent or of the
// wrong kind yields the caller's default, so no document can trip an assertion.
#include <cstdint>
#include <string>

#include <rapidjson/document.h>

namespace Velm {

class JSONValueHelper {
public:
    using Value = rapidjson::Value;

    // Plain getters on a value. A number with a fraction is truncated toward zero;
    // one outside the target range yields the default.
    static int GetInt(const Value& value, int defaultValue);
    static unsigned GetUint(const Value& value, unsigned defaultValue);
    static int64_t GetInt64(const Value& value, int64_t defaultValue);
    static uint64_t GetUint64(const Value& value, uint64_t defaultValue);
    static double GetDouble(const Value& value, double defaultValue);
    static bool GetBool(const Value& value, bool defaultValue);
    static std::string GetString(const Value& value, const std::string& defaultValue);

    // Member getters: the default when object is not an object or has no member key.
    static int GetJSONObjIntField(const Value& object, const char* key, int defaultValue);
    static unsigned GetJSONObjUintField(const Value& object, const char* key, unsigned defaultValue);
    static int64_t GetJSONObjInt64Field(const Value& object, const char* key, int64_t defaultValue);
    static uint64_t GetJSONObjUint64Field(const Value& object, const char* key, uint64_t defaultValue);
    static double GetJSONObjDoubleField(const Value& object, const char* key, double defaultValue);
    static bool GetJSONObjBoolField(const Value& object, const char* key, bool defaultValue);
    static std::string GetJSONObjStringField(const Value& object, const char* key, const std::string& defaultValue);

    // Reads of a member already looked up (null: absent), logging a present member of the wrong kind.
    static int IntMember(const Value* member, const char* key, int defaultValue);
    static double DoubleMember(const Value* member, const char* key, double defaultValue);
    static bool BoolMember(const Value* member, const char* key, bool defaultValue);
    static std::string StringMember(const Value* member, const char* key, const std::string& defaultValue);

    // The member, or null when object is not an object or lacks it.
    static const Value* findMember(const Value& object, const char* key);
    // The member when it is an array; null when absent or of another kind.
    static const Value* findArray(const Value& object, const char* key);
};

} // namespace Velm
