/* The public header compiles as C, with its layout assertions, and its
   records are the sizes callers in C expect. */
#include "rezida.h"

int rezidaHeaderCompilesAsC(void) {
    RezidaMesh mesh;
    RezidaMaterial material;
    mesh.vertices.elementSize = (int32_t)sizeof(RezidaVertex);
    material.name = 0;
    return (int)(sizeof mesh + sizeof material) + mesh.vertices.elementSize + (material.name == 0);
}
