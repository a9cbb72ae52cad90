#include "object/value_kind.h"

namespace rezida {

namespace {

struct KindShape {
    std::size_t bytes;
    int components;
};

// Indexed by kind. The object kinds (string onward) are filled in by the
// value holders once their types exist.
constexpr KindShape kShapes[FbxValueKind::kCount] = {
    {0, 0},  // undefined
    {1, 1},  {1, 1},  {2, 1},  {2, 1},  {4, 1},  {8, 1},  {8, 1},  {2, 1},   // Byte..HalfFloat
    {1, 1},  {4, 1},  {4, 1},  {8, 1},                                        // Bool..Number
    {16, 2}, {24, 3}, {32, 4}, {128, 16},                                     // vectors, matrix
    {4, 1},                                                                   // Enum
    {8, 0},  {8, 0},  {8, 0},  {24, 0}, {24, 0}, {10, 0},                     // KString..DateTime
};

}  // namespace

std::size_t FbxValueKind::SizeOf(std::int32_t kind) {
    return IsDefined(kind) ? kShapes[kind].bytes : 0;
}

int FbxValueKind::ComponentCount(std::int32_t kind) {
    return IsDefined(kind) ? kShapes[kind].components : 0;
}

}  // namespace rezida
