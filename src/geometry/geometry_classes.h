// The classes of the geometry library in the object system's class table.
#pragma once

namespace rezida {

class FbxGeometryClasses {
public:
    // Makes the geometry library's classes part of the program: binds their
    // slots of the class table with their allocators, gives the scene its
    // passes over material and texture channels and lets the object copier
    // repoint those channels in copied geometries; the first binding also
    // puts the MC cache component and the PC2 conversions in the cache
    // component factory. Runs before the first object manager of the
    // process is made, after the scene library's own binding; repeating it
    // does nothing new.
    static void Bind() noexcept;
};

}  // namespace rezida
