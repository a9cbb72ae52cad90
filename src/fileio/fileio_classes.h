// The classes of the import pipeline in the object system's class table, and
// what the layers below need of this one.
#pragma once

namespace rezida {

class FbxFileioClasses {
public:
    // Makes the settings, importer and I/O base classes part of the program,
    // gives every object manager its format registry (and the settings the
    // options of its formats), and gives the libraries of the scene layer
    // the file search of the embedded media store. Runs before the first
    // object manager of the process is made; repeating it does nothing new.
    static void Bind() noexcept;
};

}  // namespace rezida
