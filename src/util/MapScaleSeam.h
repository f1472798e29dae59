#pragma once
// The measurement helpers turn points into metres by the venue's map scale,
// which the data store owns. The store sits above this layer, so it installs
// the reader here when it is created; until then the scale reads as 0.
namespace Velm::Util {

using MapScaleReader = double (*)();

double venueMapScale();
// Installs the reader; null resets it.
void setMapScaleReader(MapScaleReader reader);

} // namespace Velm::Util
