// The classes of the geometry library in the object system's class table.
#pragma once

namespace rezida {

class FbxGeometryClasses {
public:
    // Makes the geometry library's classes part of the program: binds their
    // slots of the class table with their allocators, and gives the scene its
    // passes over material and texture channels. Runs before the first
    // object manager of the process is made, after the scene library's own
    // binding; repeating it does nothing new.
    static void Bind() noexcept;
};

}  // namespace rezida
