#pragma once
#include <string>
#include <utility>

namespace Velm::Data {

// One floor of a building area in the built-in building/floor table.
class DynamicFloor {
public:
    DynamicFloor() = default;
    DynamicFloor(int id, std::string name, bool isDefault) : id(id), name(std::move(name)), defaultFloor(isDefault) {}

    // The floor map id.
    int getId() const { return id; }
    const std::string& getName() const { return name; }
    bool isDefault() const { return defaultFloor; }
    void setDefault(bool value) { defaultFloor = value; }

private:
    int id = 0;
    std::string name;
    bool defaultFloor = false;
};

} // namespace Velm::Data
