#pragma once
// How nativeShowAR makes its AR scene; a seam so that a scene which cannot be
// built can be tested. A null factory restores the real one.
#include <functional>
#include <memory>

namespace Velm::AR {
class AugmentedRealitySceneV2;
}

namespace Velm::Jni {

using ARSceneFactory = std::function<std::shared_ptr<AR::AugmentedRealitySceneV2>()>;
void setARSceneFactory(ARSceneFactory factory);

} // namespace Velm::Jni
