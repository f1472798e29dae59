#pragma once
// One finger on the screen. View coordinates: points, origin top-left, y down;
// world coordinates (getLocation...): points, origin bottom-left, y up.
#include "platform/Geometry.h"

namespace Velm::Platform {

class Touch {
public:
    Touch(int id, Vec2 viewPoint) : id_(id), start_(viewPoint), previous_(viewPoint), current_(viewPoint) {}

    int getId() const { return id_; }
    Vec2 getLocationInView() const { return current_; }
    Vec2 getPreviousLocationInView() const { return previous_; }
    Vec2 getStartLocationInView() const { return start_; }
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // Current minus previous location, world coordinates.
    Vec2 getDelta() const { return getLocation() - getPreviousLocation(); }

    void moveTo(Vec2 viewPoint) {
        previous_ = current_;
        current_ = viewPoint;
    }

private:
    int id_;
    Vec2 start_;
    Vec2 previous_;
    Vec2 current_;
};

} // namespace Velm::Platform
