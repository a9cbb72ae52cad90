// A checker of every structural invariant of a half-edge mesh, for tests
// that change meshes at random.
#pragma once

#include <unordered_set>
#include <sstream>
#include <string>

#include "conversion/triangulator/half_edge_mesh.h"

namespace rezida::testing {

// Empty when the mesh is sound; otherwise what is wrong first.
inline std::string CheckMeshInvariants(const FbxHalfEdgeMesh& mesh) {
    std::ostringstream problem;
    std::unordered_set<const FbxHalfEdgeVertex*> vertices;
    std::unordered_set<const FbxHalfEdge*> halfEdges;
    std::unordered_set<const FbxHalfEdgeFace*> faces;

    // Lists: the face list linked both ways, the vertex list forward; ends
    // and counts right.
    const FbxHalfEdgeVertex* lastVertex = nullptr;
    for (const FbxHalfEdgeVertex* v = mesh.FirstVertex(); v != nullptr; v = v->next) {
        if (!vertices.insert(v).second) return "vertex list loops";
        lastVertex = v;
    }
    if (lastVertex != mesh.LastVertex()) return "last vertex";
    if (static_cast<int>(vertices.size()) != mesh.VertexCount()) return "vertex count";
    const FbxHalfEdgeFace* lastFace = nullptr;
    for (const FbxHalfEdgeFace* f = mesh.FirstFace(); f != nullptr; f = f->next) {
        if (f->Prev() != lastFace) return "face list prev link";
        if (!faces.insert(f).second) return "face list loops";
        lastFace = f;
    }
    if (lastFace != mesh.LastFace()) return "last face";
    if (static_cast<int>(faces.size()) != mesh.FaceCount()) return "face count";
    // Half-edges are reached through the faces' rings: a ring that does not
    // close, or one that runs through another's, shows as a visit past the
    // count (the rings are checked one by one below).
    bool ringsEnd = true;
    for (const FbxHalfEdgeFace* f : faces) {
        const FbxHalfEdge* h = f->firstHalfEdge;
        if (h == nullptr) return "face without a ring";
        std::size_t length = 0;
        do {
            halfEdges.insert(h);
            h = h->next;
            if (h == nullptr) return "ring link missing";
            if (++length > static_cast<std::size_t>(mesh.HalfEdgeCount())) {
                ringsEnd = false;
                break;
            }
        } while (h != f->firstHalfEdge);
    }
    if (!ringsEnd) return "ring does not close";
    if (static_cast<int>(halfEdges.size()) != mesh.HalfEdgeCount()) return "half-edge count";
    std::size_t visited = 0;
    mesh.ForEachHalfEdge([&](const FbxHalfEdge*) { ++visited; });
    if (visited != halfEdges.size()) return "half-edge visits";

    // Half-edges: rings, faces and twins.
    for (const FbxHalfEdge* h : halfEdges) {
        if (vertices.count(h->origin) == 0) return "origin outside the mesh";
        if (halfEdges.count(h->next) == 0) return "ring link outside the mesh";
        if (faces.count(h->face) == 0) return "face outside the mesh";
        if (h->next->face != h->face) return "ring crosses faces";
        if (h->twin != nullptr) {
            if (halfEdges.count(h->twin) == 0) return "twin outside the mesh";
            if (h->twin->twin != h) return "twins disagree";
            if (h->twin->origin != h->next->origin || h->twin->next->origin != h->origin) {
                problem << "twin does not run the other way";
                return problem.str();
            }
        }
    }
    // Faces: each ring closes and every half-edge lies on its face's ring.
    std::size_t ringTotal = 0;
    for (const FbxHalfEdgeFace* f : faces) {
        if (halfEdges.count(f->firstHalfEdge) == 0) return "face's first half-edge";
        const FbxHalfEdge* h = f->firstHalfEdge;
        std::size_t length = 0;
        do {
            if (h->face != f) return "ring member of another face";
            h = h->next;
            if (++length > halfEdges.size()) return "ring does not close";
        } while (h != f->firstHalfEdge);
        ringTotal += length;
    }
    if (ringTotal != halfEdges.size()) return "half-edge on two rings";
    // Vertices: the first half-edge leaves the vertex.
    for (const FbxHalfEdgeVertex* v : vertices) {
        if (v->firstHalfEdge == nullptr) continue;
        if (halfEdges.count(v->firstHalfEdge) == 0) return "vertex's first half-edge is gone";
        if (v->firstHalfEdge->origin != v) return "vertex's first half-edge leaves another";
    }
    return "";
}

}  // namespace rezida::testing
