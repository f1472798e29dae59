#pragma once
// A perspective camera. Looks along its local -z axis with +y up; its view is
// the inverse of its node-to-world transform, so position and rotation work as
// for any node (Euler convention in Rotation.h). A node is drawn by a camera
// when the node's camera mask has the camera's flag.
#include <memory>

#include "platform/Node.h"

namespace Velm::Platform {

class Camera : public Node {
public:
    // Vertical field of view in degrees; aspect = width / height.
    static std::shared_ptr<Camera> createPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane);
    // The camera a scene starts with: 60 degrees, eye on the window centre at the
    // distance where one point of the z = 0 plane covers one point of the screen.
    static std::shared_ptr<Camera> createDefault();
    // That distance for the current window height.
    static float getDefaultEyeDistance();

    Camera(float fieldOfView, float aspect, float nearPlane, float farPlane);

    void setCameraFlag(CameraFlag flag) { flag_ = static_cast<unsigned short>(flag); }
    void setCameraFlag(unsigned short flag) { flag_ = flag; }
    unsigned short getCameraFlag() const { return flag_; }
    // Cameras draw in ascending depth; the default camera has depth 0, others -1.
    void setDepth(int depth) { depth_ = depth; }
    int getDepth() const { return depth_; }
    bool isDefault() const { return isDefault_; }

    float getFieldOfView() const { return fov_; }
    float getAspectRatio() const { return aspect_; }
    float getNearPlane() const { return near_; }
    float getFarPlane() const { return far_; }
    void setPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane);

    // Turns the camera so that it looks at `target` with `up` as its up direction.
    void lookAt(const Vec3& target, const Vec3& up = Vec3(0, 1, 0));

    Mat4 getProjectionMatrix() const;
    Mat4 getViewMatrix() const;
    Mat4 getViewProjectionMatrix() const { return getProjectionMatrix() * getViewMatrix(); }

    // World point to view coordinates (points, origin top-left, y down) of the window.
    Vec2 project(const Vec3& worldPoint) const;
    // Whether the point lies in front of the camera (beyond the near plane).
    bool isInFront(const Vec3& worldPoint) const;

private:
    float fov_;
    float aspect_;
    float near_;
    float far_;
    unsigned short flag_ = static_cast<unsigned short>(CameraFlag::DEFAULT);
    int depth_ = -1;
    bool isDefault_ = false;
};

} // namespace Velm::Platform
