// Node transforms through the evaluator a scene makes: the matrices against
// an independent composition of the transform chain, the matrix convention,
// pivots, inherit types, limits, look-at, and the blending of animation
// layers over "Lcl Translation", "Lcl Rotation" and "Lcl Scaling".
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "animation/eval/anim_eval_classic.h"
#include "animation_test_support.h"
#include "foundation/math_testing.h"
#include "scene/nodes/node.h"

namespace rezida {
namespace {

using P = FbxNodeProperty;
using testing::LayeredSceneTest;

// ---- An independent reference: 4x4 matrices acting on column vectors
// (p' = M·p, so in A·B the right-hand B applies first), built from sines
// and cosines. The library keeps the transpose (row vectors, translation in
// the last row).

struct Mat {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

Mat operator*(const Mat& a, const Mat& b) {
    Mat r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

constexpr double kRadians = 3.14159265358979323846 / 180.0;

Mat Translate(double x, double y, double z) {
    Mat r;
    r.m[0][3] = x;
    r.m[1][3] = y;
    r.m[2][3] = z;
    return r;
}
Mat Translate(const double v[3]) { return Translate(v[0], v[1], v[2]); }
Mat Untranslate(const double v[3]) { return Translate(-v[0], -v[1], -v[2]); }

Mat Scale(const double v[3]) {
    Mat r;
    for (int i = 0; i < 3; ++i) r.m[i][i] = v[i];
    return r;
}

// A turn of `degrees` about one axis, counter-clockwise looking down it.
Mat AxisTurn(int axis, double degrees) {
    const double c = std::cos(degrees * kRadians), s = std::sin(degrees * kRadians);
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    Mat r;
    r.m[a][a] = c;
    r.m[a][b] = -s;
    r.m[b][a] = s;
    r.m[b][b] = c;
    return r;
}

Mat Transposed3(const Mat& a) {
    Mat r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
    }
    return r;
}

Mat FromQuaternion(double x, double y, double z, double w) {
    const double n = std::sqrt(x * x + y * y + z * z + w * w);
    x /= n, y /= n, z /= n, w /= n;
    Mat r;
    r.m[0][0] = 1 - 2 * (y * y + z * z);
    r.m[0][1] = 2 * (x * y - z * w);
    r.m[0][2] = 2 * (x * z + y * w);
    r.m[1][0] = 2 * (x * y + z * w);
    r.m[1][1] = 1 - 2 * (x * x + z * z);
    r.m[1][2] = 2 * (y * z - x * w);
    r.m[2][0] = 2 * (x * z - y * w);
    r.m[2][1] = 2 * (y * z + x * w);
    r.m[2][2] = 1 - 2 * (x * x + y * y);
    return r;
}

// Euler angles (x, y, z in degrees) in a rotation order: the first axis of
// the order turns first. The spheric order is a twist about x followed by
// the swing that carries x to its place.
Mat EulerTurn(const double a[3], int order) {
    static const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0},
                                   {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    if (order == 6) {
        const double hx = a[0] * kRadians / 2, hy = a[1] * kRadians / 2, hz = a[2] * kRadians / 2;
        const double swingW = std::cos(hy) * std::cos(hz);
        const Mat swing = FromQuaternion(0, std::sin(hy), std::sin(hz), swingW);
        return swing * FromQuaternion(std::sin(hx), 0, 0, std::cos(hx));
    }
    const int* o = axes[order];
    return AxisTurn(o[2], a[o[2]]) * AxisTurn(o[1], a[o[1]]) * AxisTurn(o[0], a[o[0]]);
}

Mat Xyz(const double a[3]) { return EulerTurn(a, 0); }

double Determinant3(const Mat& a) {
    return a.m[0][0] * (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) -
           a.m[0][1] * (a.m[1][0] * a.m[2][2] - a.m[1][2] * a.m[2][0]) +
           a.m[0][2] * (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]);
}

Mat Inverse(const Mat& a) {
    const double d = Determinant3(a);
    Mat r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            r.m[i][j] = (a.m[i1][j1] * a.m[i2][j2] - a.m[i1][j2] * a.m[i2][j1]) / d;
        }
    }
    for (int i = 0; i < 3; ++i) {
        r.m[i][3] = -(r.m[i][0] * a.m[0][3] + r.m[i][1] * a.m[1][3] + r.m[i][2] * a.m[2][3]);
    }
    return r;
}

Mat Linear(const Mat& a) {
    Mat r = a;
    for (int i = 0; i < 3; ++i) r.m[i][3] = 0;
    return r;
}

// The rotation of a global matrix: its axis images divided by their signed
// lengths, read as x, y, z angles and turned back into a rotation.
Mat RotationOf(const Mat& g) {
    Mat n = Linear(g);
    const double sign = Determinant3(g) < 0 ? -1.0 : 1.0;
    for (int c = 0; c < 3; ++c) {
        const double length =
            sign * std::sqrt(g.m[0][c] * g.m[0][c] + g.m[1][c] * g.m[1][c] + g.m[2][c] * g.m[2][c]);
        for (int r = 0; r < 3; ++r) n.m[r][c] /= length;
    }
    const double angles[3] = {
        std::atan2(n.m[2][1], n.m[2][2]) / kRadians,
        std::atan2(-n.m[2][0], std::hypot(n.m[0][0], n.m[1][0])) / kRadians,
        std::atan2(n.m[1][0], n.m[0][0]) / kRadians,
    };
    return Xyz(angles);
}

::testing::AssertionResult SameMatrix(const FbxAffine4& library, const Mat& reference,
                                      double tolerance) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const double expected = reference.m[c][r];
            if (!(std::fabs(library.Element(r, c) - expected) <= tolerance)) {
                return ::testing::AssertionFailure()
                       << "element (" << r << ", " << c << "): " << library.Element(r, c)
                       << ", expected " << expected;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near3(const FbxVec4& actual, const FbxVec4& expected) {
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(actual[i] - expected[i]) <= 1e-12)) {
            return ::testing::AssertionFailure()
                   << "component " << i << ": " << actual[i] << ", expected " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}
#define EXPECT_VEC4_NEAR(a, b) EXPECT_TRUE(Near3((a), (b)))

struct NodeSetting {
    double t[3], r[3], s[3];
    double rotationOffset[3], rotationPivot[3], scalingOffset[3], scalingPivot[3];
    double pre[3], post[3];
    int order = 0;
    bool rotationActive = false;
    int inheritType = 0;
};

// The node's local transform, straight down the chain
// T · Roff · Rp · Rpre · R · Rpost⁻¹ · Rp⁻¹ · Soff · Sp · S · Sp⁻¹,
// and its rotation part Rpre · R · Rpost⁻¹; pre-rotation, post-rotation and
// the order only while rotation is active.
Mat LocalRotation(const NodeSetting& n) {
    if (!n.rotationActive) return Xyz(n.r);
    return Xyz(n.pre) * EulerTurn(n.r, n.order) * Transposed3(Xyz(n.post));
}

Mat LocalChain(const NodeSetting& n) {
    return Translate(n.t) * Translate(n.rotationOffset) * Translate(n.rotationPivot) *
           LocalRotation(n) * Untranslate(n.rotationPivot) * Translate(n.scalingOffset) *
           Translate(n.scalingPivot) * Scale(n.s) * Untranslate(n.scalingPivot);
}

// The global matrix under a parent, by the child's inherit type: the
// parent's rotation PGR and the rest of its linear part PGS =PGR⁻¹·PG
// combine with the local rotation LR and scaling LS as
//   0: PGR · LR · PGS · LS   1: PGR · PGS · LR · LS   2: PGR · PGS · PLS⁻¹ · LR · LS
// (PLS the parent's local scaling); the origin is the parent's image of the
// local chain's origin.
Mat GlobalUnder(const Mat& parentGlobal, const NodeSetting& parent, const NodeSetting& n) {
    const Mat local = LocalChain(n);
    const Mat pgr = RotationOf(parentGlobal);
    const Mat pgs = Transposed3(pgr) * Linear(parentGlobal);
    const Mat lr = LocalRotation(n);
    const Mat ls = Scale(n.s);
    Mat g;
    switch (n.inheritType) {
        case 0:
            g = pgr * lr * pgs * ls;
            break;
        case 1:
            g = pgr * pgs * lr * ls;
            break;
        default: {
            const double inverse[3] = {1 / parent.s[0], 1 / parent.s[1], 1 / parent.s[2]};
            g = pgr * pgs * Scale(inverse) * lr * ls;
            break;
        }
    }
    const Mat origin = parentGlobal * local;
    for (int i = 0; i < 3; ++i) g.m[i][3] = origin.m[i][3];
    return g;
}

class Random : public testing::SeededRandom {
public:
    using SeededRandom::SeededRandom;
    void Fill(double v[3], double low, double high) {
        for (int i = 0; i < 3; ++i) v[i] = Uniform(low, high);
    }
};

class NodeEvaluationTest : public LayeredSceneTest {
protected:
    FbxNode* MakeNode(const char* name, FbxNode* parent = nullptr) {
        FbxNode* node = FbxNode::CreateIn(scene, name);
        EXPECT_NE(node, nullptr);
        if (parent != nullptr) {
            EXPECT_TRUE(parent->AppendChild(node));
        }
        return node;
    }

    static void Write(FbxNode* node, P which, const double v[3]) {
        node->Property(which).SetVec3(FbxVec3(v[0], v[1], v[2]));
    }

    static void Apply(FbxNode* node, const NodeSetting& n) {
        Write(node, P::kLclTranslation, n.t);
        Write(node, P::kLclRotation, n.r);
        Write(node, P::kLclScaling, n.s);
        Write(node, P::kRotationOffset, n.rotationOffset);
        Write(node, P::kRotationPivot, n.rotationPivot);
        Write(node, P::kScalingOffset, n.scalingOffset);
        Write(node, P::kScalingPivot, n.scalingPivot);
        Write(node, P::kPreRotation, n.pre);
        Write(node, P::kPostRotation, n.post);
        node->Property(P::kRotationOrder).SetInteger(n.order);
        node->Property(P::kRotationActive).SetBool(n.rotationActive);
        node->Property(P::kInheritType).SetInteger(n.inheritType);
        // As every reader does once a node's properties are read.
        node->SyncTransformDataFromProperties();
    }

    // A curve on one channel of the property's curve node in the layer,
    // with linear keys (seconds, value).
    void AnimateChannel(FbxAnimLayer* layer, const FbxPropertyRef& property, int channel,
                        std::initializer_list<std::pair<double, float>> keys) {
        FbxAnimCurveNode* node = property.AnimCurveNodeIn(layer, false);
        if (node == nullptr) node = layer->CreateCurveNode(property);
        ASSERT_NE(node, nullptr);
        auto* curve =
            dynamic_cast<FbxAnimCurveKFCurve*>(node->CreateCurveAt(node->NameText(), channel));
        ASSERT_NE(curve, nullptr);
        for (const auto& [seconds, v] : keys) {
            const int index = curve->InsertKey(Seconds(seconds));
            curve->SetKeyValue(index, v);
            curve->SetKeyInterpolation(index, KFCurveKeyAttr::Linear);
        }
    }

    // The node's local translation (x) at a time, forced.
    double TranslationX(FbxNode* node, double seconds) {
        return node->LocalTranslationAt(Seconds(seconds), 0, false, true).x();
    }
};

// Random chains of four nodes, with pivots, offsets, pre- and post-rotation,
// every rotation order and every inherit type, against the reference.
TEST_F(NodeEvaluationTest, MatricesMatchTheStraightTransformChain) {
    Random random(11);
    const FbxTimeValue time(0);
    for (int chain = 0; chain < 24; ++chain) {
        NodeSetting settings[4];
        FbxNode* nodes[4] = {};
        for (int d = 0; d < 4; ++d) {
            NodeSetting& n = settings[d];
            random.Fill(n.t, -5, 5);
            random.Fill(n.r, -180, 180);
            random.Fill(n.s, 0.5, 2);
            // Each of the four vectors there or not, in every combination.
            const int pivots = (chain * 4 + d) % 16;
            double* vectors[4] = {n.rotationOffset, n.rotationPivot, n.scalingOffset,
                                  n.scalingPivot};
            for (int v = 0; v < 4; ++v) {
                const double range = (pivots & (1 << v)) != 0 ? 2 : 0;
                random.Fill(vectors[v], -range, range);
            }
            random.Fill(n.pre, -90, 90);
            random.Fill(n.post, -90, 90);
            n.order = (chain * 4 + d) % 7;
            n.rotationActive = (chain + d) % 4 != 3;
            n.inheritType = (chain + d) % 3;
            nodes[d] = MakeNode("node", d > 0 ? nodes[d - 1] : nullptr);
            Apply(nodes[d], n);
        }
        Mat global = LocalChain(settings[0]);
        for (int d = 0; d < 4; ++d) {
            const Mat parentGlobal = global;
            if (d > 0) global = GlobalUnder(parentGlobal, settings[d - 1], settings[d]);
            const FbxAffine4& actual = nodes[d]->GlobalTransformAt(time);
            EXPECT_TRUE(SameMatrix(actual, global, 1e-9)) << "chain " << chain << " depth " << d;
            const Mat local = d > 0 ? Inverse(parentGlobal) * global : global;
            EXPECT_TRUE(SameMatrix(nodes[d]->LocalTransformAt(time), local, 1e-9))
                << "chain " << chain << " depth " << d;
            // "RSrs" is the straight product of the parent's global matrix
            // and the local chain.
            if (d > 0 && settings[d].inheritType == 1) {
                EXPECT_TRUE(SameMatrix(actual, parentGlobal * LocalChain(settings[d]), 1e-9));
            }
        }
    }
}

// The exported matrices rely on this layout: rows are the images of the
// axes, the translation is the last row (elements 12 to 14).
TEST_F(NodeEvaluationTest, GlobalMatrixConvention) {
    FbxNode* parent = MakeNode("parent");
    parent->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 2, 3));
    parent->Property(P::kLclRotation).SetVec3(FbxVec3(0, 0, 90));
    parent->Property(P::kLclScaling).SetVec3(FbxVec3(2, 2, 2));
    FbxNode* child = MakeNode("child", parent);
    child->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 0, 0));
    const FbxTimeValue time(FbxTimeValue::kInfinite);
    const double expected[16] = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    const double* data = parent->GlobalTransformAt(time).Data();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(data[i], expected[i], 1e-15) << i;
    // The child's origin is (1, 0, 0) through the parent: turned onto y,
    // doubled, moved.
    const double* childData = child->GlobalTransformAt(time).Data();
    EXPECT_NEAR(childData[12], 1, 1e-15);
    EXPECT_NEAR(childData[13], 4, 1e-15);
    EXPECT_NEAR(childData[14], 3, 1e-15);
}

TEST_F(NodeEvaluationTest, PivotsAndInheritTypes) {
    // A scaling pivot at x = 1 with the scaling doubled along x.
    FbxNode* pivoted = MakeNode("pivoted");
    pivoted->Property(P::kLclScaling).SetVec3(FbxVec3(2, 1, 1));
    pivoted->Property(P::kScalingPivot).SetVec3(FbxVec3(1, 0, 0));
    pivoted->SyncTransformDataFromProperties();
    const FbxVec4 shift = pivoted->GlobalTransformAt(FbxTimeValue(0)).Translation();
    EXPECT_NEAR(shift.x(), -1, 1e-15);
    EXPECT_NEAR(shift.y(), 0, 1e-15);

    // Under a parent scaled by 2, "Rrs" keeps the child's size; the other
    // two double it.
    FbxNode* parent = MakeNode("parent");
    parent->Property(P::kLclScaling).SetVec3(FbxVec3(2, 2, 2));
    for (int type = 0; type < 3; ++type) {
        FbxNode* child = MakeNode("child", parent);
        child->SetInheritType(type);
        const double size = child->GlobalTransformAt(FbxTimeValue(0)).Scaling().x();
        EXPECT_NEAR(size, type == 2 ? 1.0 : 2.0, 1e-15) << "type " << type;
    }
}

TEST_F(NodeEvaluationTest, LimitsApplyWhileActive) {
    FbxNode* node = MakeNode("node");
    node->Property(P::kLclTranslation).SetVec3(FbxVec3(5, -5, 0));
    node->Property(P::kLclRotation).SetVec3(FbxVec3(0, 0, 80));
    node->Property(P::kTranslationMaxX).SetBool(true);
    node->Property(P::kTranslationMax).SetVec3(FbxVec3(2, 0, 0));
    node->Property(P::kRotationMaxZ).SetBool(true);
    node->Property(P::kRotationMax).SetVec3(FbxVec3(0, 0, 45));
    node->SyncTransformDataFromProperties();
    EXPECT_NEAR(node->LocalTranslationAt(FbxTimeValue(0)).x(), 5, 0.0) << "not active";
    node->Property(P::kTranslationActive).SetBool(true);
    node->Property(P::kRotationActive).SetBool(true);
    node->SyncTransformDataFromProperties();
    EXPECT_NEAR(node->LocalTranslationAt(FbxTimeValue(0)).x(), 2, 0.0);
    EXPECT_NEAR(node->LocalRotationAt(FbxTimeValue(0)).z(), 45, 0.0);

    // Limits of the rotation space only: the bound applies to the angles
    // after the pre-rotation is taken off, and the result is the plain XYZ
    // angles of the whole rotation.
    node->Property(P::kPreRotation).SetVec3(FbxVec3(0, 0, 30));
    node->Property(P::kRotationSpaceForLimitOnly).SetBool(true);
    node->SyncTransformDataFromProperties();
    // 80 about z is 30 of pre-rotation and 50 of its own, bounded to 45.
    EXPECT_NEAR(node->LocalRotationAt(FbxTimeValue(0)).z(), 75, 1e-9);
}

TEST_F(NodeEvaluationTest, LookAtTurnsTheXAxisTowardsTheTarget) {
    FbxNode* node = MakeNode("node");
    FbxNode* target = MakeNode("target");
    FbxNode* up = MakeNode("up");
    node->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 1, 1));
    target->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 1, -4));
    up->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 1, 1));
    ASSERT_TRUE(node->SetLookAtTarget(target));
    const FbxTimeValue time(0);
    const FbxAffine4 aimed = node->GlobalTransformAt(time, 0, true);
    const double rows[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(aimed.Element(r, c), rows[r][c], 1e-15);
    }
    EXPECT_VEC4_NEAR(aimed.Translation(), FbxVec4(1, 1, 1, 0));
    // Without the flag the node keeps its own rotation.
    EXPECT_NEAR(node->GlobalTransformAt(time).Element(0, 0), 1, 0.0);

    // A target on the node's own position gives no direction at all.
    target->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 1, 1));
    const FbxAffine4& degenerate = node->GlobalTransformAt(time, 0, true, true);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(degenerate.Element(0, c), 0.0);
}

// A zero scale (a hidden bone) leaves its children collapsed onto its
// origin, not undefined.
TEST_F(NodeEvaluationTest, ChildrenOfAZeroScaleCollapseOntoItsOrigin) {
    FbxNode* parent = MakeNode("parent");
    parent->Property(P::kLclTranslation).SetVec3(FbxVec3(3, 4, 5));
    parent->Property(P::kLclScaling).SetVec3(FbxVec3(0, 0, 0));
    FbxNode* child = MakeNode("child", parent);
    child->Property(P::kLclTranslation).SetVec3(FbxVec3(1, 2, 3));
    child->Property(P::kLclRotation).SetVec3(FbxVec3(10, 20, 30));
    for (int type = 0; type < 3; ++type) {
        child->SetInheritType(type);
        const FbxAffine4& global = child->GlobalTransformAt(FbxTimeValue(type));
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(global.Data()[i])) << type;
        EXPECT_VEC4_NEAR(global.Translation(), FbxVec4(3, 4, 5, 0));
        EXPECT_NEAR(global.Element(0, 0), 0.0, 1e-15);
    }
}

// A child turning about z from 0 to 90 degrees in one second under a moved
// parent, through the evaluator the scene makes.
TEST_F(NodeEvaluationTest, TwoNodeSceneRotatesWithItsCurve) {
    FbxNode* root = MakeNode("root");
    root->Property(P::kLclTranslation).SetVec3(FbxVec3(0, 0, 5));
    FbxNode* bone = MakeNode("bone", root);
    bone->Property(P::kLclTranslation).SetVec3(FbxVec3(2, 0, 0));
    FbxAnimLayer* layer = AddLayer("base", FbxAnimLayer::kBlendAdditive, 100);
    AnimateChannel(layer, bone->Property(P::kLclRotation), 2, {{0, 0.0f}, {1, 90.0f}});
    ASSERT_NE(dynamic_cast<FbxAnimEvalClassic*>(scene->Evaluator()), nullptr);

    struct Sample {
        double seconds, degrees;
    };
    for (const Sample& sample : {Sample{0, 0}, Sample{0.5, 45}, Sample{1, 90}, Sample{1.5, 90}}) {
        const FbxAffine4& global = bone->GlobalTransformAt(Seconds(sample.seconds));
        const double a = sample.degrees * kRadians;
        const double rows[4][3] = {
            {std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}, {2, 0, 5}};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(global.Element(r, c), rows[r][c], 1e-6) << "at " << sample.seconds;
            }
        }
        EXPECT_NEAR(bone->LocalRotationAt(Seconds(sample.seconds)).z(), sample.degrees, 1e-5);
    }
    // The static pose ignores the curve, which stays at 90 past its end.
    EXPECT_VEC4_NEAR(bone->LocalRotationAt(FbxTimeValue(FbxTimeValue::kInfinite)),
                     FbxVec4(0, 0, 0, 0));
}

// Translation over a base layer 0 -> 10 and a second layer 20 -> 40 at
// weight 50: the base layer sets the value, the second blends by its mode.
TEST_F(NodeEvaluationTest, LayersBlendTheTranslation) {
    FbxNode* node = MakeNode("node");
    node->Property(P::kLclTranslation).SetVec3(FbxVec3(7, 0, 0));
    const FbxPropertyRef& translation = node->Property(P::kLclTranslation);
    FbxAnimLayer* base = AddLayer("base", FbxAnimLayer::kBlendOverride, 30);
    FbxAnimLayer* upper = AddLayer("upper", FbxAnimLayer::kBlendAdditive, 50);
    AnimateChannel(base, translation, 0, {{0, 0.0f}, {1, 10.0f}});
    AnimateChannel(upper, translation, 0, {{0, 20.0f}, {1, 40.0f}});
    const int modes[] = {FbxAnimLayer::kBlendAdditive, FbxAnimLayer::kBlendOverride,
                         FbxAnimLayer::kBlendOverridePassthrough};
    // At 0.5 s: base 5 (its weight and mode do not count), upper 30.
    const double expected[] = {5 + 15, 15, 0.5 * 30 + 0.5 * 5};
    for (int m = 0; m < 3; ++m) {
        ASSERT_TRUE(upper->blendMode.WriteValue(&modes[m], FbxValueKind::kInteger, false));
        EXPECT_NEAR(TranslationX(node, 0.5), expected[m], 1e-5) << "mode " << modes[m];
    }

    // The bypass bit of the property's kind makes the layer override.
    ASSERT_TRUE(upper->blendMode.WriteValue(&modes[0], FbxValueKind::kInteger, false));
    upper->SetBlendModeBypass(translation.ValueKind(), true);
    EXPECT_NEAR(TranslationX(node, 0.5), 15, 1e-5);
    upper->SetBlendModeBypass(translation.ValueKind(), false);

    // A muted base layer: the value starts from 0 and the upper layer blends
    // with its weight and mode (additive at 100 gives the curve's value).
    const bool on = true;
    ASSERT_TRUE(base->mute.WriteValue(&on, FbxValueKind::kBool, false));
    const double full = 100;
    ASSERT_TRUE(upper->weight.WriteValue(&full, FbxValueKind::kNumber, false));
    EXPECT_NEAR(TranslationX(node, 0.5), 30, 1e-5);

    // Every layer muted: the node's own value.
    ASSERT_TRUE(upper->mute.WriteValue(&on, FbxValueKind::kBool, false));
    EXPECT_NEAR(TranslationX(node, 0.5), 7, 0.0);

    // The static pose never looks at the layers.
    const bool off = false;
    ASSERT_TRUE(upper->mute.WriteValue(&off, FbxValueKind::kBool, false));
    EXPECT_NEAR(node->LocalTranslationAt(FbxTimeValue(FbxTimeValue::kInfinite), 0, false, true).x(),
                7, 0.0);
}

TEST_F(NodeEvaluationTest, LayersBlendScalingAndRotation) {
    FbxNode* node = MakeNode("node");
    node->Property(P::kLclScaling).SetVec3(FbxVec3(3, 3, 3));
    const FbxPropertyRef& scaling = node->Property(P::kLclScaling);
    const FbxPropertyRef& rotation = node->Property(P::kLclRotation);
    FbxAnimLayer* base = AddLayer("base", FbxAnimLayer::kBlendAdditive, 100);
    FbxAnimLayer* upper = AddLayer("upper", FbxAnimLayer::kBlendAdditive, 100);
    const FbxTimeValue time = Seconds(0.5);

    // Scaling animated in the upper layer only starts from 1, not from 0.
    AnimateChannel(upper, scaling, 0, {{0, -2.0f}, {1, -2.0f}});
    EXPECT_NEAR(node->LocalScalingAt(time, 0, false, true).x(), 2, 1e-6)
        << "multiplied, on absolute values";
    // A channel without a curve gives the value it took from the property.
    EXPECT_NEAR(node->LocalScalingAt(time).y(), 3, 0.0);

    // Over a base curve: additive multiplies, at weight 50 by the square
    // root; adding accumulates by sums.
    AnimateChannel(base, scaling, 0, {{0, 4.0f}, {1, 4.0f}});
    EXPECT_NEAR(node->LocalScalingAt(time, 0, false, true).x(), 8, 1e-6);
    const double half = 50;
    ASSERT_TRUE(upper->weight.WriteValue(&half, FbxValueKind::kNumber, false));
    EXPECT_NEAR(node->LocalScalingAt(time, 0, false, true).x(), 4 * std::sqrt(2.0), 1e-6);
    const int add = 1;
    ASSERT_TRUE(upper->scaleAccumulationMode.WriteValue(&add, FbxValueKind::kInteger, false));
    EXPECT_NEAR(node->LocalScalingAt(time, 0, false, true).x(), 4 - 1, 1e-6);

    // Rotations blend as rotations: 30 about z and half of 60 more.
    AnimateChannel(base, rotation, 2, {{0, 30.0f}, {1, 30.0f}});
    AnimateChannel(upper, rotation, 2, {{0, 60.0f}, {1, 60.0f}});
    EXPECT_NEAR(node->LocalRotationAt(time, 0, false, true).z(), 60, 1e-6);
    // Halfway between 30 and 60 by slerp.
    const int passthrough = FbxAnimLayer::kBlendOverridePassthrough;
    ASSERT_TRUE(upper->blendMode.WriteValue(&passthrough, FbxValueKind::kInteger, false));
    EXPECT_NEAR(node->LocalRotationAt(time, 0, false, true).z(), 45, 1e-6);
    // Component by component the same here, since the turns share an axis.
    const int byComponent = 1;
    ASSERT_TRUE(
        upper->rotationAccumulationMode.WriteValue(&byComponent, FbxValueKind::kInteger, false));
    EXPECT_NEAR(node->LocalRotationAt(time, 0, false, true).z(), 45, 1e-6);
}

// Two turns about different axes do not add up component by component:
// the quaternion blend composes them in the node's rotation order.
TEST_F(NodeEvaluationTest, RotationLayersComposeInTheRotationOrder) {
    FbxNode* node = MakeNode("node");
    node->Property(P::kRotationOrder).SetInteger(FbxRotationOrder::kEulerZYX);
    node->Property(P::kRotationActive).SetBool(true);
    node->SyncTransformDataFromProperties();
    const FbxPropertyRef& rotation = node->Property(P::kLclRotation);
    FbxAnimLayer* base = AddLayer("base", FbxAnimLayer::kBlendAdditive, 100);
    FbxAnimLayer* upper = AddLayer("upper", FbxAnimLayer::kBlendAdditive, 100);
    AnimateChannel(base, rotation, 0, {{0, 40.0f}, {1, 40.0f}});
    AnimateChannel(upper, rotation, 2, {{0, 30.0f}, {1, 30.0f}});
    const FbxRotationOrder zyx(FbxRotationOrder::kEulerZYX);
    // The layer's turn applies first, then the base's.
    const FbxAffine4 expected =
        zyx.EulerToMatrix(FbxVec4(40, 0, 0, 0)).Product(zyx.EulerToMatrix(FbxVec4(0, 0, 30, 0)));
    const FbxVec4 angles = node->LocalRotationAt(Seconds(0.5));
    const FbxAffine4 actual = zyx.EulerToMatrix(angles);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual.Element(r, c), expected.Element(r, c), 1e-6);
    }
}

}  // namespace
}  // namespace rezida
