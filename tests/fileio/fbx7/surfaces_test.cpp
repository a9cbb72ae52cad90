// NURBS surfaces, patches, NURBS curves, trimmed surfaces, boundaries and
// lines of "Objects", the checks of their arrays against their shapes, and
// the layers and older deformer fields the surfaces carry.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "fbx7_test_support.h"
#include "geometry/deformers/deformer.h"
#include "geometry/deformers/sub_deformer.h"
#include "geometry/layers/geometry_layer.h"
#include "geometry/deformers/blend_shape.h"
#include "geometry/deformers/shape.h"
#include "geometry/surfaces/line.h"
#include "geometry/surfaces/nurbs.h"
#include "geometry/surfaces/nurbs_curve.h"
#include "geometry/surfaces/patch.h"
#include "geometry/surfaces/trim_nurbs_surface.h"
#include "geometry_scenes.h"

namespace rezida {
namespace {

using namespace testing;  // the file builders and the fixture

// The tests here are tables of cases run by one shared driver. A case pairs a hand-built geometry
// record with the status message expected after importing it and a function that inspects the
// resulting object. The driver writes the record to its own file, imports it, compares the
// message, finds the object by its fixed name and hands it to the check. Bad arrays are expected
// to leave a message and an object in a known state, not to fail the import, so the checks also
// pin down what remains after an error.
constexpr const char kPointsError[] = "Control point definition error (wrong number of data)";

// The id and name are the same for every record, so a file can hold one of them. The part after
// "Geometry::" is the name the driver looks up, and the two must change together.
Rec Geometry(const char* subtype, std::vector<Rec> fields) {
    return Object("Geometry", 10, "Geometry::Shape", subtype, std::move(fields));
}

// A grid of n control points, weights 1.
std::vector<double> GridPoints(int n, double weight = 1.0) {
    // Four numbers per point in the order x, y, z, weight, so n points give 4n values. Only x
    // varies and equals the index, which lets a check tell points apart: point 15 must read back
    // as (15, 0, 0, 1).
    std::vector<double> values;
    for (int i = 0; i < n; ++i) values.insert(values.end(), {double(i), 0.0, 0.0, weight});
    return values;
}

// Puts the version and an order of 4 by 4 in front of the caller's fields. Cases that need another
// order, or no version, build the record with Geometry instead of adding a second NurbOrder here.
Rec Nurb(int version, std::vector<Rec> more) {
    std::vector<Rec> fields = {R("NurbVersion", {I(version)}), R("NurbOrder", {I(4), I(4)})};
    fields.insert(fields.end(), more.begin(), more.end());
    return Geometry("Nurb", std::move(fields));
}

// One row of a test table. The two texts are plain pointers, so they must outlive the run; string
// literals do.
struct SurfaceCase {
    const char* label;
    Rec record;
    // The status message after the read ("" when none).
    const char* message;
    // Runs only after the import succeeded and the object was found, so the pointer it gets is
    // never null. An ASSERT failing inside it leaves only this function, and the table goes on
    // with the next case.
    std::function<void(FbxObject*)> check;
};

class SurfacesTest : public Fbx7Test {
protected:
    // Imports the cases in order. The ASSERTs written directly in this loop return from Run, so a
    // case with no scene or no object also ends the cases after it, while a mismatched message is
    // reported and its check still runs.
    void Run(const std::vector<SurfaceCase>& cases) {
        int file = 0;
        for (const SurfaceCase& c : cases) {
            // Adds the case's label to failures reported until the end of this iteration,
            // including those raised inside the check function, which could not otherwise name its
            // case.
            SCOPED_TRACE(c.label);
            FileDescription fileDesc;
            fileDesc.records = SceneRecords({ObjectType("Geometry", 1)}, {c.record});
            // The counter gives the cases of one table separate files: surface0.fbx, surface1.fbx
            // and so on. A scene is expected even from records with bad arrays, since those errors
            // are reported only through the status.
            FbxScene* scene = Import(Write("surface" + std::to_string(file++) + ".fbx", fileDesc));
            ASSERT_NE(scene, nullptr) << StatusText();
            // An exact comparison, so an empty expected message also proves that the read raised
            // no complaint about the record.
            EXPECT_EQ(StatusText(), c.message);
            // The object has to exist even when its grid was refused: a bad shape costs the
            // geometry its points, not its place in the scene.
            FbxObject* object = SourceNamed(*scene, "Shape");
            ASSERT_NE(object, nullptr);
            c.check(object);
        }
    }
};

// Turns a vector into a list so that one EXPECT_EQ compares the four components exactly and prints
// them when they differ.
std::vector<double> Values(const FbxVec4& v) { return {v.x(), v.y(), v.z(), v.w()}; }

// ASSERT macros need a function returning void, so a wrong type is reported with EXPECT and null
// is still returned to the caller.
FbxNurbs* AsNurbs(FbxObject* object) {
    auto* nurbs = dynamic_cast<FbxNurbs*>(object);
    EXPECT_NE(nurbs, nullptr);
    return nurbs;
}

// An open direction takes points plus order knots: 4 + 4 = 8. A periodic one takes points plus
// twice the order less one: 4 + 8 - 1 = 11. When the file brings another number, the message is
// set but the vector keeps the size its shape calls for, as the periodic case shows with 11 knots
// after 8 were given.
TEST_F(SurfacesTest, NurbsGridsAreCheckedAgainstTheirShape) {
    // Zeros are enough where only the number of knots matters to the case.
    const auto knots = [](int n) { return std::vector<double>(n, 0.0); };
    // The refused counts are picked to defeat a check of the product alone: -4 by -4 gives 16, the
    // very number of points supplied, and 65536 by 65536 is 2^32, which wraps to 0 in 32 bits. For
    // the limit on added points, 256 by 256 is 65536 points with 16 supplied, so 65520 are added
    // and the grid is kept. Order zero comes with 4 knots, which would match 4 + 0, so the order
    // itself has to be refused.
    Run({
        {"first version: closed reads as periodic",
         Nurb(100, {R("Form", {S("Closed"), S("Closed")}), R("Dimensions", {I(4), I(4)})}), "",
         [](FbxObject* o) {
             // The same word gives 1 in version 200. The value 0 is also what an unknown form
             // leaves, but there a message is set, while this case expects none.
             EXPECT_EQ(AsNurbs(o)->UForm(), 0);
             EXPECT_EQ(AsNurbs(o)->VForm(), 0);
         }},
        {"later versions: closed",
         Nurb(200, {R("Form", {S("Closed"), S("Closed")}), R("Dimensions", {I(4), I(4)})}), "",
         [](FbxObject* o) { EXPECT_EQ(AsNurbs(o)->UForm(), 1); }},
        {"unknown form",
         Nurb(200, {R("Form", {S("Open"), S("Wavy")}), R("Dimensions", {I(4), I(4)})}),
         "Type of nurb unknown (invalid data)",
         [](FbxObject* o) { EXPECT_EQ(AsNurbs(o)->VForm(), 0); }},
        {"open 4 by 4: eight knots each",
         Nurb(200, {R("Form", {S("Open"), S("Open")}), R("Dimensions", {I(4), I(4)}),
                    R("Points", {GridPoints(16)}), R("KnotVectorU", {std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}}),
                    R("KnotVectorV", {knots(8)}), R("MultiplicityU", {std::vector<std::int32_t>{1, 2, 3, 4}})}),
         "",
         [](FbxObject* o) {
             FbxNurbs* n = AsNurbs(o);
             // Must stop here on a mismatch, because the next line reads the eighth knot directly
             // from the array.
             ASSERT_EQ(n->UKnotCount(), 8);
             EXPECT_EQ(n->UKnots()[7], 1.0);
             // Multiplicities go one per control point in a direction, so 4 points in U take 4
             // entries, unlike the 8 knots.
             EXPECT_EQ(n->UMultiplicity()[3], 4);
             // The last point of the 4 by 4 grid; its x of 15 shows that the 64 values were split
             // in fours and kept in order.
             EXPECT_EQ(Values(n->ControlPointAt(15)), Values(FbxVec4(15, 0, 0, 1)));
         }},
        {"periodic 4 by 4 wants eleven knots",
         Nurb(200, {R("Form", {S("Periodic"), S("Open")}), R("Dimensions", {I(4), I(4)}),
                    R("KnotVectorU", {knots(8)})}),
         "U knot vector definition error (wrong number of data)",
         [](FbxObject* o) { EXPECT_EQ(AsNurbs(o)->UKnotCount(), 11); }},
        {"wrong V knot count", Nurb(200, {R("Form", {S("Open"), S("Open")}), R("Dimensions", {I(4), I(4)}), R("KnotVectorV", {knots(9)})}),
         "V knot vector definition error (wrong number of data)", [](FbxObject*) {}},
        {"wrong multiplicity count",
         Nurb(200, {R("Form", {S("Open"), S("Open")}), R("Dimensions", {I(4), I(4)}),
                    R("MultiplicityV", {std::vector<std::int32_t>{1, 1}})}),
         "Multiplicity V definition error (wrong number of data)",
         [](FbxObject* o) { EXPECT_EQ(AsNurbs(o)->VMultiplicity()[0], 1); }},
        {"15 values for 2 by 2 points",
         Geometry("Nurb", {R("NurbVersion", {I(200)}), R("NurbOrder", {I(2), I(2)}),
                           R("Form", {S("Open"), S("Open")}), R("Dimensions", {I(2), I(2)}),
                           R("Points", {std::vector<double>(15, 1.0)})}),
         kPointsError,
         [](FbxObject* o) {
             // Four points of four values need 16 numbers. With 15 the grid still gets its 4
             // points, but none of the supplied values is copied: each point equals a default
             // vector and not the ones in the file.
             ASSERT_EQ(AsNurbs(o)->ControlPointCount(), 4);
             for (int i = 0; i < 4; ++i) EXPECT_EQ(Values(AsNurbs(o)->ControlPointAt(i)), Values(FbxVec4()));
         }},
        {"weight at the limit",
         Geometry("Nurb", {R("NurbOrder", {I(2), I(2)}), R("Form", {S("Open"), S("Open")}),
                           R("Dimensions", {I(1), I(2)}),
                           R("Points", {std::vector<double>{0, 0, 0, 0.0000101, 1, 1, 1, 0.00001}})}),
         "Weight must be greater than 0 (invalid data)",
         // Still copied.
         [](FbxObject* o) { EXPECT_EQ(AsNurbs(o)->ControlPointAt(1).w(), 0.00001); }},
        // Counts and orders that shape no grid are refused, whatever the
        // product of the counts would give.
        {"zero count", Nurb(200, {R("Dimensions", {I(0), I(4)}), R("Points", {std::vector<double>{}})}),
         "Dimensions definition error (invalid data)",
         [](FbxObject* o) { EXPECT_EQ(AsNurbs(o)->ControlPointCount(), 0); }},
        {"negative counts whose product is positive",
         Nurb(200, {R("Dimensions", {I(-4), I(-4)}), R("Points", {GridPoints(16)})}),
         "Dimensions definition error (invalid data)",
         [](FbxObject* o) { EXPECT_EQ(AsNurbs(o)->ControlPointCount(), 0); }},
        {"counts whose product overflows 32 bits",
         Nurb(200, {R("Dimensions", {I(65536), I(65536)}), R("Points", {GridPoints(1)})}),
         "Dimensions definition error (invalid data)",
         [](FbxObject* o) { EXPECT_EQ(AsNurbs(o)->ControlPointCount(), 0); }},
        // A few bytes asking for a grid of 400 million points get none: a
        // grid may pass its points by no more than 65,536 zeroed ones.
        {"a grid far past its points",
         Nurb(200, {R("Form", {S("Open"), S("Open")}), R("Dimensions", {I(20000), I(20000)}),
                    R("Points", {GridPoints(16)})}),
         "Control point definition error (wrong number of data)",
         [](FbxObject* o) { EXPECT_EQ(AsNurbs(o)->ControlPointCount(), 0); }},
        {"a grid within the zeroed points it may add",
         Nurb(200, {R("Form", {S("Open"), S("Open")}), R("Dimensions", {I(256), I(256)}),
                    R("Points", {GridPoints(16)})}),
         "Control point definition error (wrong number of data)",
         [](FbxObject* o) { EXPECT_EQ(AsNurbs(o)->ControlPointCount(), 65536); }},
        // Knot vectors are sized by count and order: an order of a few bytes
        // may pass the knots given by no more than 65,536 zeroed ones.
        {"an order far past its knots",
         Geometry("Nurb", {R("NurbOrder", {I(4), I(200000000)}), R("Form", {S("Open"), S("Open")}),
                           R("Dimensions", {I(2), I(2)}), R("Points", {GridPoints(4)})}),
         "V knot vector definition error (wrong number of data)",
         [](FbxObject* o) { EXPECT_EQ(AsNurbs(o)->ControlPointCount(), 0); }},
        {"an order within the zeroed knots it may add",
         Geometry("Nurb", {R("NurbOrder", {I(60000), I(2)}), R("Form", {S("Open"), S("Open")}),
                           R("Dimensions", {I(2), I(2)}), R("Points", {GridPoints(4)}),
                           R("KnotVectorV", {knots(4)})}),
         "",
         [](FbxObject* o) { EXPECT_EQ(AsNurbs(o)->UKnotCount(), 60002); }},
        {"order zero",
         Geometry("Nurb", {R("NurbOrder", {I(0), I(4)}), R("Dimensions", {I(4), I(4)}),
                           R("KnotVectorU", {knots(4)})}),
         "Order definition error (invalid data)",
         [](FbxObject* o) { EXPECT_EQ(AsNurbs(o)->UKnotCount(), 0); }},
        {"order one", Geometry("Nurb", {R("NurbOrder", {I(1), I(4)}), R("Dimensions", {I(4), I(4)})}),
         "Order definition error (invalid data)",
         [](FbxObject* o) { EXPECT_EQ(AsNurbs(o)->ControlPointCount(), 0); }},
    });
}

// Besides good records, the curve cases fix where reading stops. An unknown form ends it before
// the points. Zero weights end it after them: the 4 points stay, and the message is about the
// weight although the 3 knots are also too few, so the knots were never looked at. A periodic
// curve of order 3 with 4 points takes 4 + 6 - 1 = 9 knots, and keeps that size when 7 are given.
TEST_F(SurfacesTest, NurbsSurfacesPatchesAndCurves) {
    Run({
        {"NURBS surface",
         Geometry("NurbsSurface",
                  {R("NurbsSurfaceOrder", {I(2), I(3)}), R("Form", {S("Closed"), S("Open")}),
                   R("SurfaceDisplay", {I(3), I(5), I(6)}), R("Dimensions", {I(2), I(3)}),
                   R("Points", {GridPoints(6)}), R("KnotVectorU", {std::vector<double>(5, 0.5)}),
                   R("KnotVectorV", {std::vector<double>(6, 0.25)}), R("FlipNormals", {I(1)})}),
         "",
         [](FbxObject* o) {
             auto* s = dynamic_cast<FbxNurbsSurface*>(o);
             ASSERT_NE(s, nullptr);
             // The closed U direction, with 2 points and order 2, accepts 5 knots without a
             // message, one more than the 4 an open direction of that size takes.
             EXPECT_EQ(s->UForm(), 1);
             EXPECT_EQ(s->DisplayMode(), 3);
             // The three SurfaceDisplay numbers are the mode, the U step and the V step, so this
             // is the third of 3, 5, 6.
             EXPECT_EQ(s->VStep(), 6);
             // V is open with 3 points and order 3, so it has 6 knots and this is the last one.
             EXPECT_EQ(s->VKnots()[5], 0.25);
             EXPECT_EQ(Values(s->ControlPointAt(5)), Values(FbxVec4(5, 0, 0, 1)));
             EXPECT_TRUE(s->FlipNormals());
         }},
        {"patch: short points are filled, types by name",
         Geometry("Patch",
                  {R("PatchType", {S("Linear"), S("Bezier")}), R("Dimensions", {I(4), I(4)}),
                   R("Closed", {I(1), I(0)}), R("Points", {std::vector<double>(30, 2.0)})}),
         "",
         [](FbxObject* o) {
             auto* p = dynamic_cast<FbxPatch*>(o);
             ASSERT_NE(p, nullptr);
             // The type names are stored as numbers: "Linear" becomes 4 and "Bezier" becomes 0.
             EXPECT_EQ(p->UKind(), 4);
             EXPECT_EQ(p->VKind(), 0);
             EXPECT_TRUE(p->UClosed());
             // Patch points come in threes, without a weight, so the 30 values make 10 points for
             // a grid of 16. Unlike a NURBS grid, the shortfall raises no message.
             ASSERT_EQ(p->ControlPointCount(), 16);
             // Point 9 is the last one taken from the file and gets weight 1. Point 10 is the
             // first filled one: zero position, but also weight 1.
             EXPECT_EQ(Values(p->ControlPointAt(9)), Values(FbxVec4(2, 2, 2, 1)));
             EXPECT_EQ(Values(p->ControlPointAt(10)), Values(FbxVec4(0, 0, 0, 1)));
         }},
        {"patch: a grid far past its points",
         Geometry("Patch", {R("PatchType", {S("Linear"), S("Linear")}),
                            R("Dimensions", {I(30000), I(30000)}),
                            R("Points", {std::vector<double>(30, 2.0)})}),
         "Control point definition error (wrong number of data)",
         [](FbxObject* o) {
             auto* p = dynamic_cast<FbxPatch*>(o);
             ASSERT_NE(p, nullptr);
             // 30000 by 30000 asks for 900 million points against 10 supplied. Filling up is
             // therefore bounded for patches too, and past the bound no points are made at all.
             EXPECT_EQ(p->ControlPointCount(), 0);
         }},
        {"curve without form: open knot count",
         Geometry("NurbsCurve",
                  {R("Order", {I(3)}), R("Dimension", {I(2)}), R("Rational", {I(1)}),
                   R("Points", {GridPoints(4)}), R("KnotVector", {std::vector<double>(7, 1.0)})}),
         "",
         [](FbxObject* o) {
             auto* c = dynamic_cast<FbxNurbsCurve*>(o);
             ASSERT_NE(c, nullptr);
             // Without a Form field the form stays at -1 and no message is set, yet the knots are
             // counted as for an open curve: 4 points plus order 3 makes 7.
             EXPECT_EQ(c->Form(), -1);
             // A dimension of 2 does not change the layout of the points, which are still read in
             // fours.
             EXPECT_EQ(c->Dimension(), 2);
             EXPECT_TRUE(c->IsRational());
             ASSERT_EQ(c->KnotCount(), 7);
             EXPECT_EQ(c->Knots()[6], 1.0);
         }},
        {"curve form unknown: no points read",
         Geometry("NurbsCurve",
                  {R("Order", {I(3)}), R("Form", {S("Bent")}), R("Points", {GridPoints(4)})}),
         "Type of nurbs curve unknown (invalid data)",
         [](FbxObject* o) { EXPECT_EQ(dynamic_cast<FbxNurbsCurve*>(o)->ControlPointCount(), 0); }},
        {"curve points not in fours",
         Geometry("NurbsCurve", {R("Order", {I(3)}), R("Points", {std::vector<double>(6, 1.0)})}),
         kPointsError, [](FbxObject*) {}},
        {"curve knots of the wrong count",
         Geometry("NurbsCurve",
                  {R("Order", {I(3)}), R("Form", {S("Periodic")}), R("Points", {GridPoints(4)}),
                   R("KnotVector", {std::vector<double>(7, 1.0)})}),
         "Knot vector definition error (wrong number of data)",
         [](FbxObject* o) { EXPECT_EQ(dynamic_cast<FbxNurbsCurve*>(o)->KnotCount(), 9); }},
        {"curve knots after a weight failure are not read",
         Geometry("NurbsCurve", {R("Order", {I(3)}), R("Points", {std::vector<double>(16, 0.0)}),
                                 R("KnotVector", {std::vector<double>(3, 1.0)})}),
         "Weight must be greater than 0 (invalid data)",
         [](FbxObject* o) { EXPECT_EQ(dynamic_cast<FbxNurbsCurve*>(o)->ControlPointCount(), 4); }},
        {"curve order far past its knots",
         Geometry("NurbsCurve", {R("Order", {I(200000000)}), R("Points", {GridPoints(4)}),
                                 R("KnotVector", {std::vector<double>(7, 1.0)})}),
         "Knot vector definition error (wrong number of data)",
         [](FbxObject* o) { EXPECT_EQ(dynamic_cast<FbxNurbsCurve*>(o)->ControlPointCount(), 0); }},
        {"curve without order", Geometry("NurbsCurve", {R("Points", {GridPoints(4)})}),
         "Order definition error (invalid data)",
         [](FbxObject* o) { EXPECT_EQ(dynamic_cast<FbxNurbsCurve*>(o)->ControlPointCount(), 0); }},
        {"trimmed surface", Geometry("TrimNurbsSurface", {R("FlipNormals", {I(1)})}), "",
         [](FbxObject* o) { EXPECT_TRUE(dynamic_cast<FbxTrimNurbsSurface*>(o)->FlipNormals()); }},
    });
}

// A negative entry in PointsIndex closes a segment and stands for the point -n - 1, so -3 is point
// 2 and -5 is point 4. In the second case 7 values do not divide into threes, and the index array
// is then not read either, although its single entry is well formed.
TEST_F(SurfacesTest, LinesReadPointsAndSegmentEnds) {
    Run({
        {"segments",
         Geometry("Line", {R("Points", {std::vector<double>(15, 1.0)}),
                           R("PointsIndex", {std::vector<std::int32_t>{0, 1, -3, 3, -5, 9}})}),
         "",
         [](FbxObject* o) {
             auto* line = dynamic_cast<FbxLine*>(o);
             ASSERT_NE(line, nullptr);
             // 15 values in threes make 5 points, so the valid indices run from 0 to 4.
             ASSERT_EQ(line->ControlPointCount(), 5);
             // The entry 9 lies outside the points but still takes up a place, which keeps the
             // count at 6.
             ASSERT_EQ(line->IndexCount(), 6);
             for (int i = 0; i < 5; ++i) EXPECT_EQ(line->PointIndexAt(i), i);
             // An index outside the points leaves 0.
             EXPECT_EQ(line->PointIndexAt(5), 0);
             // Two entries are negative, so there are two ends. Each of them sits at the position
             // equal to its decoded point, 2 and 4, so these values are the same whichever way
             // they are read.
             ASSERT_EQ(line->EndPointCount(), 2);
             EXPECT_EQ(line->EndPointAt(0), 2);
             EXPECT_EQ(line->EndPointAt(1), 4);
         }},
        {"points not in threes",
         Geometry("Line", {R("Points", {std::vector<double>(7, 1.0)}),
                           R("PointsIndex", {std::vector<std::int32_t>{0}})}),
         kPointsError, [](FbxObject* o) { EXPECT_EQ(dynamic_cast<FbxLine*>(o)->IndexCount(), 0); }},
    });
}

// The same extra fields are attached to several surface kinds, and one shared check proves that
// they are read alike. The indices in the extras go up to 3, so a surface needs its 4 points for
// them to fit.
TEST_F(SurfacesTest, SurfacesReadTheirLayersAndOlderLinksAndShapes) {
    // Four control points each: 2 by 2.
    const std::vector<Rec> extras = {
        LayerElement("LayerElementNormal", 101, "ByControlPoint", "Direct",
                     {R("Normals", {std::vector<double>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}})}),
        Layer(0, {{"LayerElementNormal", 0}}),
        R("Link", {S("Model::Bone0")},
          {R("Indexes", {std::vector<std::int32_t>{0, 3}}), R("Weights", {std::vector<double>{1, 0.5}})}),
        R("Shape", {S("Shape::Grid.Bulge")},
          {R("Indexes", {std::vector<std::int32_t>{1}}), R("Vertices", {std::vector<double>{0, 0, 1}})})};
    // Puts the extras after the surface's own fields. The fields are taken by value and the extras
    // copied into them, so the shared list stays unchanged for the next case.
    const auto with = [&extras](const char* subtype, std::vector<Rec> fields) {
        fields.insert(fields.end(), extras.begin(), extras.end());
        return Geometry(subtype, std::move(fields));
    };
    // Order 2 plus 2 points makes 4 knots, which fits both open directions.
    const std::vector<double> knots = {0, 0, 1, 1};
    // Works through the common geometry base, so it serves the NURBS, the NURBS surface and the
    // patch. Counts are asserted before an element is fetched, because a missing one would
    // otherwise be read.
    const auto carried = [](FbxObject* o) {
        auto* geometry = dynamic_cast<FbxGeometry*>(o);
        ASSERT_NE(geometry, nullptr);
        ASSERT_EQ(geometry->LayerCount(), 1);
        FbxNormalChannel* normals = geometry->Layer(0)->NormalChannel();
        ASSERT_NE(normals, nullptr);
        // Twelve numbers in threes give 4 normals, one per control point as the mapping asks.
        EXPECT_EQ(normals->DirectChannelArray()->Count(), 4);
        // The older Link field sits directly in the geometry; reading it has to produce a skin
        // with one cluster inside.
        ASSERT_EQ(geometry->DeformerCount(FbxDeformer::kSkin), 1);
        auto* skin = static_cast<FbxSkin*>(geometry->Deformer(0, FbxDeformer::kSkin));
        ASSERT_EQ(skin->ClusterCount(), 1);
        const FbxCluster* cluster = skin->Cluster(0);
        // The link name keeps its "Model::" prefix here, whereas the blend shape below loses its
        // "Shape::".
        EXPECT_STREQ(cluster->LinkName().Text(), "Model::Bone0");
        ASSERT_EQ(cluster->ControlPointIndexCount(), 2);
        // Indexes and Weights run in parallel: the second pair is point 3 with weight 0.5.
        EXPECT_EQ(cluster->ControlPointIndices()[1], 3);
        EXPECT_EQ(cluster->ControlPointWeights()[1], 0.5);
        ASSERT_EQ(geometry->DeformerCount(FbxDeformer::kBlendShape), 1);
        FbxBlendShape* blendShape = geometry->BlendShapeAt(0);
        // "Shape::Grid.Bulge" is split at the dot, and the part before it names the blend shape.
        EXPECT_STREQ(blendShape->NameText(), "Grid");
        ASSERT_EQ(blendShape->ChannelCount(), 1);
        FbxShape* shape = blendShape->Channel(0)->TargetShape(0);
        ASSERT_NE(shape, nullptr);
        // Expanded on the surface's points.
        ASSERT_EQ(shape->ControlPointCount(), 4);
        // The file lists only point 1 with the offset (0, 0, 1), and the shape holds the base
        // position plus that offset. On the NURBS grids z goes from 0 to 1, on the patch from 2 to
        // 3, so comparing with the base lets one check serve both.
        const FbxVec4 moved = shape->ControlPointAt(1);
        const FbxVec4 base = geometry->ControlPointAt(1);
        EXPECT_EQ(moved.z(), base.z() + 1);
        EXPECT_EQ(moved.x(), base.x());
    };
    Run({
        {"NURBS",
         with("Nurb", {R("NurbVersion", {I(200)}), R("NurbOrder", {I(2), I(2)}),
                       R("Form", {S("Open"), S("Open")}), R("Dimensions", {I(2), I(2)}),
                       R("Points", {GridPoints(4)}), R("KnotVectorU", {knots}),
                       R("KnotVectorV", {knots})}),
         "", carried},
        {"NURBS surface",
         with("NurbsSurface", {R("NurbsSurfaceOrder", {I(2), I(2)}),
                               R("Form", {S("Open"), S("Open")}), R("Dimensions", {I(2), I(2)}),
                               R("Points", {GridPoints(4)}), R("KnotVectorU", {knots}),
                               R("KnotVectorV", {knots})}),
         "", carried},
        {"patch",
         with("Patch", {R("PatchType", {S("Linear"), S("Linear")}), R("Dimensions", {I(2), I(2)}),
                        R("Points", {std::vector<double>(12, 2.0)})}),
         "", carried},
        // A refused grid still reads what follows it.
        {"NURBS without a grid",
         with("Nurb", {R("NurbOrder", {I(2), I(2)}), R("Dimensions", {I(0), I(2)})}),
         "Dimensions definition error (invalid data)",
         [](FbxObject* o) {
             auto* nurbs = AsNurbs(o);
             // The grid of 0 by 2 has no points for the normals and weights to refer to, yet the
             // layer and the skin are still made.
             EXPECT_EQ(nurbs->LayerCount(), 1);
             EXPECT_EQ(nurbs->DeformerCount(FbxDeformer::kSkin), 1);
         }},
        {"trimmed surface: layers only", with("TrimNurbsSurface", {}), "",
         [](FbxObject* o) {
             auto* surface = dynamic_cast<FbxTrimNurbsSurface*>(o);
             ASSERT_NE(surface, nullptr);
             EXPECT_EQ(surface->LayerCount(), 1);
             // The record carries the same Link and Shape as the others, but for this kind they
             // give no deformers, and no message is expected about it.
             EXPECT_EQ(surface->DeformerCountAll(), 0);
         }},
    });
}

}  // namespace
}  // namespace rezida
