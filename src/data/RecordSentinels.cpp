// The "not found" values of the venue records, built at library load.
#include "data/Area.h"
#include "data/Brand.h"
#include "data/CustomStepMessage.h"
#include "data/Device.h"
#include "data/MapDeviceType.h"
#include "data/Marker.h"
#include "data/Message.h"
#include "data/Node.h"
#include "data/POI.h"
#include "data/Path.h"
#include "data/PathType.h"
#include "data/PoiCategory.h"
#include "data/Promotion.h"
#include "data/StepMessage.h"
#include "data/UUID.h"

namespace Velm::Data {

// A const object defined without an initialiser needs a default for each member, which is why
// plain fields in record headers such as UUID's carry one.
const Area Area::NONE;
const Brand Brand::NONE;
// Built with id -1, unlike UUID::NONE, whose id is 0.
const CustomStepMessage CustomStepMessage::NONE(-1, {}, {});
const Device Device::NONE;
const MapDeviceType MapDeviceType::NONE;
const Marker Marker::NONE;
const Message Message::NONE;
const Node Node::NONE;
const POI POI::NONE;
const Path Path::NONE;
// Spells out the same colour and flag that PathType's own defaults give.
const PathType PathType::NONE(0, {}, "#000000", false);
const PoiCategory PoiCategory::NONE;
const Promotion Promotion::NONE;
const StepMessage StepMessage::NONE;
const UUID UUID::NONE;

} // namespace Velm::Data
