// The one place where the program takes every library in: the classes of each
// library bound into the class table and the readers' constructors into the
// FBX reader factory, before the first object manager is made.
#pragma once

namespace rezida {

// Binds the scene, shading, geometry, file, animation and reader libraries.
// Runs its work once; later calls do nothing. The exported functions call it
// before they make a manager; tests of the libraries above may call it too.
void FbxBindAllLibraries() noexcept;

}  // namespace rezida
