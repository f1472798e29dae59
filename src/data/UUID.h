/*
 * Pairs a numeric id with the UUID text, which is stored as given, without parsing it or checking
 * its form.
 */
#pragma once
#include <string>
#include <utility>

namespace Velm::Data {

// A beacon proximity UUID.
class UUID {
public:
    UUID() = default;
    UUID(int id, std::string uuidString) : id(id), uuidString(std::move(uuidString)) {}

    int getId() const { return id; }
    const std::string& getUUIDString() const { return uuidString; }

    static const UUID NONE;

private:
    int id = 0;
    std::string uuidString;
};

} // namespace Velm::Data
