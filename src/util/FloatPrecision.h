#pragma once
// Rounds a double to the nearest float and widens it back, in a way the optimiser
// keeps: GCC 12 at -O2 has been seen to drop a plain static_cast<float> round trip
// when it vectorises two neighbouring products. The volatile store forces the
// narrowing to happen.
namespace Velm::Util {

inline double roundToFloatPrecision(double value) {
    volatile float narrowed = static_cast<float>(value);
    return narrowed;
}

} // namespace Velm::Util
