// What geometries need of curve nodes and curves (the percentage curves of
// blend shape channels, the curves of properties named after target shapes),
// installed into the geometry library below.
#pragma once

namespace rezida {

class FbxGeometryCurveHooks {
public:
    // Fills FbxGeometry's animation hooks; part of the animation library's
    // class binding.
    static void Install() noexcept;
};

}  // namespace rezida
