/*
 * Builds the view and projection matrices of a perspective camera and uses them to map world
 * points to the window. The view comes from the node's own transform, so moving or rotating the
 * node is enough and nothing is cached here. Window size is read from the Stage on each call, so
 * the default camera and projected points depend on the size at that moment.
 */
#include "platform/Camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/Stage.h"

namespace Velm::Platform {

std::shared_ptr<Camera> Camera::createPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane) {
    return std::make_shared<Camera>(fieldOfView, aspect, nearPlane, farPlane);
}

float Camera::getDefaultEyeDistance() {
    const float h = Stage::getInstance().getWinSize().height;
    // Half the height is seen under half of the 60 degree field: a height of 600 gives 300 /
    // tan(30°), about 519.6.
    return h / 2.0f / std::tan(30.0f * 0.017453292519943295f);
}

std::shared_ptr<Camera> Camera::createDefault() {
    const Size win = Stage::getInstance().getWinSize();
    const float eye = getDefaultEyeDistance();
    const float aspect = win.height > 0.0f ? win.width / win.height : 1.0f;
    // For a height of 600 the far plane lies at about 519.6 + 300 + 1000 = 1819.6.
    auto c = std::make_shared<Camera>(60.0f, aspect, 1.0f, eye + win.height / 2.0f + 1000.0f);
    c->isDefault_ = true;
    c->depth_ = 0;
    c->setPosition3D(Vec3(win.width / 2.0f, win.height / 2.0f, eye));
    return c;
}

Camera::Camera(float fieldOfView, float aspect, float nearPlane, float farPlane)
    : fov_(fieldOfView), aspect_(aspect), near_(nearPlane), far_(farPlane) {}

void Camera::setPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane) {
    fov_ = fieldOfView;
    aspect_ = aspect;
    near_ = nearPlane;
    far_ = farPlane;
}

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    const Vec3 eye = getPosition3D();
    // With eye and target at the same point there is no direction to look in, so the rotation
    // stays as it was.
    if (glm::length(target - eye) <= 0.0f) {
        return;
    }
    // The camera's world rotation is the inverse of the look-at view rotation.
    const Mat4 view = glm::lookAt(eye, target, up);
    setRotationQuat(glm::inverse(glm::quat_cast(Mat4(glm::mat3(view)))));
}

Mat4 Camera::getProjectionMatrix() const {
    // Unusable values are replaced only here, while the fields keep what was set: near 0 becomes
    // 0.01, and a far plane not beyond near becomes near + 1.
    const float aspect = aspect_ > 0.0f ? aspect_ : 1.0f;
    const float nearPlane = near_ > 0.0f ? near_ : 0.01f;
    const float farPlane = far_ > nearPlane ? far_ : nearPlane + 1.0f;
    return glm::perspective(fov_ * 0.017453292519943295f, aspect, nearPlane, farPlane);
}

Mat4 Camera::getViewMatrix() const { return glm::inverse(getNodeToWorldTransform()); }

Vec2 Camera::project(const Vec3& p) const {
    const Vec4 clip = getViewProjectionMatrix() * Vec4(p, 1.0f);
    const Size win = Stage::getInstance().getWinSize();
    // A point in the plane of the eye has no projection; returning the origin avoids dividing by
    // zero.
    if (clip.w == 0.0f) {
        return Vec2(0.0f);
    }
    const float nx = clip.x / clip.w;
    const float ny = clip.y / clip.w;
    return Vec2((nx + 1.0f) * 0.5f * win.width, (1.0f - ny) * 0.5f * win.height);
}

bool Camera::isInFront(const Vec3& p) const {
    const Vec4 v = getViewMatrix() * Vec4(p, 1.0f);
    // The camera looks along -z, so the negated z is the distance ahead.
    return -v.z >= near_;
}

} // namespace Velm::Platform
