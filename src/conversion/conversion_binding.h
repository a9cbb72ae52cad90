// What the conversion library installs in the layers below it.
#pragma once

namespace rezida {

class FbxConversionBinding {
public:
    // The scene's NURBS-surface-to-NURBS node conversion.
    static void Install() noexcept;
};

}  // namespace rezida
