#include "geometry/geometry.h"

#include <gtest/gtest.h>

#include "geometry/registered_types.h"
#include "object/property_ref.h"
#include "scene/documents/document.h"

namespace rezida {
namespace {

using C = FbxLayerChannel;

FbxAffine4 Moved(double x) {
    FbxAffine4 matrix;
    matrix.SetTranslationOnly(FbxVec4(x, 0.0, 0.0, 1.0));
    return matrix;
}

bool SameMatrix(const FbxAffine4& a, const FbxAffine4& b) { return !a.DiffersFrom(b); }

class GeometryTest : public testing::RegisteredTypesTest {
protected:
    FbxGeometry* NewGeometry(const char* name = "geometry") {
        FbxGeometry* geometry = FbxGeometry::Create(registered_.Manager(), name);
        EXPECT_NE(geometry, nullptr);
        return geometry;
    }
};

TEST_F(GeometryTest, GeometriesAreGeometryBasesWithoutPivot) {
    FbxGeometry* geometry = NewGeometry();
    ASSERT_NE(geometry, nullptr);
    EXPECT_TRUE(geometry->IsOfClass(FbxGeometryBase::StaticClassId()));
    EXPECT_STREQ(geometry->ClassNamePrefix(), "Geometry::");
    EXPECT_EQ(geometry->AttributeKind(), FbxAttributeKind::kUnknown);
    EXPECT_FALSE(geometry->HasPivot());
    FbxAffine4 pivot = Moved(3.0);
    geometry->Pivot(pivot);
    EXPECT_TRUE(pivot.IsIdentity(0.0));

    FbxProceduralGeometry* procedural = FbxProceduralGeometry::CreateIn(geometry, "procedural");
    ASSERT_NE(procedural, nullptr);
    EXPECT_TRUE(procedural->IsOfClass(FbxGeometry::StaticClassId()));
    EXPECT_NE(procedural->ClassIdOf(), FbxGeometry::StaticClassId());
    EXPECT_EQ(procedural->AttributeKind(), FbxAttributeKind::kUnknown);
    EXPECT_STREQ(procedural->ClassNamePrefix(), "Geometry::");
    EXPECT_EQ(FbxGeometry::CreateIn(nullptr, "x"), nullptr);
    EXPECT_EQ(FbxProceduralGeometry::Create(nullptr, "x"), nullptr);
}

TEST_F(GeometryTest, PivotsAreMadeOnFirstStore) {
    FbxGeometry* geometry = NewGeometry();
    geometry->StorePivot(Moved(2.0));
    ASSERT_TRUE(geometry->HasPivot());
    FbxAffine4 pivot;
    geometry->Pivot(pivot);
    EXPECT_TRUE(SameMatrix(pivot, Moved(2.0)));
    geometry->StorePivot(FbxAffine4());
    geometry->Pivot(pivot);
    EXPECT_TRUE(pivot.IsIdentity(0.0));
    EXPECT_TRUE(geometry->HasPivot());
}

TEST_F(GeometryTest, CopyingAPivotMakesOneOnlyForAMatrixThatMoves) {
    struct Case {
        const char* what;
        bool sourceHas;
        double sourceShift;
        bool targetHas;
        bool targetHasAfter;
        double shiftAfter;
    };
    const Case cases[] = {
        {"no pivot into none", false, 0.0, false, false, 0.0},
        {"identity into none", true, 0.0, false, false, 0.0},
        {"moving pivot into none", true, 4.0, false, true, 4.0},
        {"no pivot into one", false, 0.0, true, true, 0.0},
        {"moving pivot into one", true, 4.0, true, true, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FbxGeometry* source = NewGeometry("source");
        FbxGeometry* target = NewGeometry("target");
        if (c.sourceHas) source->StorePivot(Moved(c.sourceShift));
        if (c.targetHas) target->StorePivot(Moved(9.0));
        target->CopyPivot(*source);
        EXPECT_EQ(target->HasPivot(), c.targetHasAfter);
        FbxAffine4 pivot;
        target->Pivot(pivot);
        EXPECT_TRUE(SameMatrix(pivot, Moved(c.shiftAfter)));
        source->Dispose();
        target->Dispose();
    }
}

TEST_F(GeometryTest, CopiesTakeLayersPointsAndPivotFromTheirOwnClassOnly) {
    FbxGeometry* source = NewGeometry("source");
    source->StoreControlPoint(FbxVec4(1, 2, 3, 1), 2);
    source->StorePivot(Moved(5.0));
    ASSERT_EQ(source->AppendLayer(), 0);
    ASSERT_NE(source->Layer(0)->CreateChannelOfKind(C::kNormal, false), nullptr);

    FbxGeometry* target = NewGeometry("target");
    target->CopyFromPeer(*source);
    EXPECT_STREQ(target->NameText(), "source");
    EXPECT_EQ(target->ControlPointCount(), 3);
    EXPECT_EQ(target->ControlPointAt(2).y(), 2.0);
    ASSERT_EQ(target->LayerCount(), 1);
    EXPECT_NE(target->Layer(0)->NormalChannel(), source->Layer(0)->NormalChannel());
    FbxAffine4 pivot;
    target->Pivot(pivot);
    EXPECT_TRUE(SameMatrix(pivot, Moved(5.0)));

    // A procedural geometry is a geometry of another class.
    FbxProceduralGeometry* other = FbxProceduralGeometry::Create(registered_.Manager(), "other");
    ASSERT_NE(other, nullptr);
    other->CopyFromPeer(*source);
    EXPECT_EQ(other->ControlPointCount(), 0);
    EXPECT_FALSE(other->HasPivot());
    EXPECT_STREQ(other->NameText(), "other");
}

TEST_F(GeometryTest, DuplicatesAreCopiesOfTheSameClassInTheContainer) {
    FbxProceduralGeometry* source = FbxProceduralGeometry::Create(registered_.Manager(), "source");
    ASSERT_NE(source, nullptr);
    source->StoreControlPoint(FbxVec4(1, 1, 1, 1), 0);
    source->StorePivot(Moved(1.0));
    FbxDocument* document = FbxDocument::Create(registered_.Manager(), "document");
    ASSERT_NE(document, nullptr);

    FbxObject* copy = source->Duplicate(FbxObject::kCloneCopy, document, nullptr);
    ASSERT_NE(copy, nullptr);
    auto* geometry = dynamic_cast<FbxProceduralGeometry*>(copy);
    ASSERT_NE(geometry, nullptr);
    EXPECT_NE(geometry, source);
    EXPECT_STREQ(geometry->NameText(), "source");
    EXPECT_EQ(geometry->ControlPointCount(), 1);
    EXPECT_TRUE(geometry->HasPivot());
    EXPECT_FALSE(geometry->TestObjectFlag(FbxGeometry::kFlagCloneInProgress));
    EXPECT_TRUE(FbxPropertyRef::RootOf(document).HasSourceObject(geometry));

    EXPECT_EQ(source->Duplicate(7, nullptr, nullptr), nullptr);
    FbxObject* reference = source->Duplicate(FbxObject::kCloneReference, nullptr, nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->ReferencedObject(), source);
}

TEST_F(GeometryTest, AGeometryInADocumentStaysThereUntilDetached) {
    FbxGeometry* geometry = NewGeometry();
    FbxDocument* first = FbxDocument::Create(registered_.Manager(), "first");
    FbxDocument* second = FbxDocument::Create(registered_.Manager(), "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    geometry->AttachToDocument(first);
    EXPECT_EQ(geometry->OwningDocument(), first);
    geometry->AttachToDocument(second);
    EXPECT_EQ(geometry->OwningDocument(), first);
    geometry->AttachToDocument(nullptr);
    EXPECT_EQ(geometry->OwningDocument(), nullptr);
}

}  // namespace
}  // namespace rezida
