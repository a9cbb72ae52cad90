// The classes of the animation library in the object system's class table.
#pragma once

namespace rezida {

class FbxAnimationClasses {
public:
    // Makes the animation library's classes part of the program (binds their
    // slots with their allocators) and installs what documents ask of
    // stacks. Runs before the first object manager of the process is made,
    // with the binding of the libraries below; repeating it does nothing new.
    static void Bind() noexcept;
};

}  // namespace rezida
