// What the scene conversions need of curve nodes and curves (the curve
// nodes of a node's transform in each stack, their channels, the keys of
// their curves), installed into the scene library below. The pivot
// conversion's animation transfer is installed with them.
#pragma once

namespace rezida {

class FbxConversionCurveHooks {
public:
    // Fills the scene's conversion hooks for animation; part of the
    // animation library's class binding.
    static void Install() noexcept;
};

}  // namespace rezida
