#pragma once

namespace Velm {

// The venue's building areas with their floors, as a JSON text with one member
// "dynamicFloorData": [{"area": [...], "floors": [...], "coordinates": [...]}].
const char* builtInFloorTableJson();

} // namespace Velm
