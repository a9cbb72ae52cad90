// The classes of the shading library in the object system's class table.
#pragma once

namespace rezida {

class FbxShadingClasses {
public:
    // Makes the shading library's classes part of the program (binds their
    // slots with their allocators) and gives the scene what it needs of
    // them. Runs before the first object manager of the process is made;
    // repeating it does nothing new.
    static void Bind() noexcept;
};

}  // namespace rezida
