/* Rezida: load a 3D model from an FBX file and hand it out ready to draw.
 *
 * The exported functions are declared here as they land; every one of them is
 * marked REZIDA_API, the only symbols the shared library makes visible. */
#ifndef REZIDA_H
#define REZIDA_H

#if defined(_WIN32)
#  if defined(REZIDA_BUILDING)
#    define REZIDA_API __declspec(dllexport)
#  else
#    define REZIDA_API __declspec(dllimport)
#  endif
#else
#  define REZIDA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* REZIDA_H */
