/*
 * Tests a table of weighted index pairs and a map object that keeps such a table between two
 * geometries. The table stores each pair twice, in the list of its source index and in the list of
 * its destination index, so adding, copying and normalizing have to keep two sides in step. The
 * map duplicates the table it is given, while its geometries are found through object connections
 * that do not depend on the table.
 */
#include "geometry/deformers/weighted_map.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "geometry/geometry.h"
#include "geometry/registered_types.h"
#include "support/counting_hooks.h"

namespace rezida {
namespace {

using Table = FbxWeightedMappingTable;
using Links = std::vector<std::pair<int, double>>;

// Turns one list into plain pairs that EXPECT_EQ can compare in order. A null list and a list
// without links both come out empty, so these checks do not tell the two apart.
Links ListOf(const Table& table, int side, int index) {
    Links links;
    if (const Table::LinkList* list = table.ListAt(side, index)) {
        for (const FbxWeightedLink& link : *list) links.emplace_back(link.index, link.weight);
    }
    return links;
}

TEST(WeightedMappingTableTest, HoldsEveryCorrespondenceOnBothSides) {
    Table table(3, 2);
    EXPECT_EQ(table.SideCount(Table::kSourceSide), 3);
    EXPECT_EQ(table.SideCount(Table::kDestinationSide), 2);
    EXPECT_EQ(table.SideCount(2), 0);
    EXPECT_EQ(table.AddMapping(0, 1, 0.5), 0);
    // The result is 1 although this is the first link of source 2, so it is not a position in that
    // source's list.
    EXPECT_EQ(table.AddMapping(2, 1, 0.25), 1);
    EXPECT_EQ(ListOf(table, 0, 0), (Links{{1, 0.5}}));
    EXPECT_EQ(ListOf(table, 0, 1), Links{});
    EXPECT_EQ(ListOf(table, 0, 2), (Links{{1, 0.25}}));
    EXPECT_EQ(ListOf(table, 1, 0), Links{});
    EXPECT_EQ(ListOf(table, 1, 1), (Links{{0, 0.5}, {2, 0.25}}));

    // Resizing to the same counts still empties the lists on both sides.
    table.Resize(3, 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ListOf(table, 0, i), Links{});
    EXPECT_EQ(ListOf(table, 1, 1), Links{});
}

TEST(WeightedMappingTableTest, RefusesIndicesOutsideTheirSide) {
    Table table(3, 2);
    // The pairs lie just past the end, just below zero or far outside. In the first four, one
    // index is valid, so a refusal must come before either side is written; otherwise one side
    // would hold half a pair.
    for (const auto& [source, destination] :
         std::vector<std::pair<int, int>>{{3, 0}, {-1, 0}, {0, 2}, {0, -1}, {100000, 100000}}) {
        EXPECT_EQ(table.AddMapping(source, destination, 1.0), -1) << source << ", " << destination;
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ListOf(table, 0, i), Links{});
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ListOf(table, 1, i), Links{});

    // A negative count gives a side without lists, just as zero does.
    Table empty(-4, 0);
    EXPECT_EQ(empty.SideCount(0), 0);
    EXPECT_EQ(empty.AddMapping(0, 0, 1.0), -1);
}

TEST(WeightedMappingTableTest, CopiesOnlyTheListsBothTablesHold) {
    Table source(3, 3);
    (void)source.AddMapping(0, 0, 1.0);
    (void)source.AddMapping(2, 2, 0.5);
    Table smaller(2, 1);
    (void)smaller.AddMapping(1, 0, 9.0);
    // Lists are replaced whole, index by index. Source 1 has an empty list in the larger table, so
    // the link with 9.0 disappears, while source 2 and destinations 1 and 2 have no place here and
    // are dropped.
    smaller.CopyFrom(source);
    EXPECT_EQ(ListOf(smaller, 0, 0), (Links{{0, 1.0}}));
    EXPECT_EQ(ListOf(smaller, 0, 1), Links{});
    EXPECT_EQ(ListOf(smaller, 1, 0), (Links{{0, 1.0}}));

    Table larger(4, 4);
    (void)larger.AddMapping(3, 3, 7.0);
    larger.CopyFrom(source);
    EXPECT_EQ(ListOf(larger, 0, 2), (Links{{2, 0.5}}));
    // Index 3 does not exist in the copied table, so the list already there stays as it was.
    EXPECT_EQ(ListOf(larger, 0, 3), (Links{{3, 7.0}}));
}

TEST(WeightedMappingTableTest, NormalizesOneSideAndMirrorsTheWeights) {
    Table table(2, 3);
    (void)table.AddMapping(0, 0, 1.0);
    (void)table.AddMapping(1, 0, -3.0);
    (void)table.AddMapping(1, 1, 2.0);
    (void)table.AddMapping(1, 1, 2.0);
    // With true, magnitudes are used: destination 0 has |1| + |-3| = 4, which gives 1/4 = 0.25 and
    // 3/4 = 0.75, and the minus sign is lost.
    table.Normalize(Table::kDestinationSide, true);
    EXPECT_EQ(ListOf(table, 1, 0), (Links{{0, 0.25}, {1, 0.75}}));
    // Adding the same pair twice keeps two links, and each takes its own share: 2 / (2 + 2) = 0.5.
    EXPECT_EQ(ListOf(table, 1, 1), (Links{{1, 0.5}, {1, 0.5}}));
    EXPECT_EQ(ListOf(table, 1, 2), Links{});
    EXPECT_EQ(ListOf(table, 0, 0), (Links{{0, 0.25}}));
    // The source side receives the new weights but is not normalized itself: the links of source 1
    // now add up to 1.75.
    EXPECT_EQ(ListOf(table, 0, 1), (Links{{0, 0.75}, {1, 0.5}, {1, 0.5}}));

    Table signed_(1, 2);
    (void)signed_.AddMapping(0, 0, 2.0);
    (void)signed_.AddMapping(0, 1, -2.0);
    // With false, signs count, so the sum is 2 - 2 = 0. The weights become 0.0 on both sides
    // instead of the infinities a division by zero would give.
    signed_.Normalize(Table::kSourceSide, false);
    EXPECT_EQ(ListOf(signed_, 0, 0), (Links{{0, 0.0}, {1, 0.0}}));
    EXPECT_EQ(ListOf(signed_, 1, 1), (Links{{0, 0.0}}));
}

TEST(WeightedMappingTableTest, SurvivesEveryFailedAllocation) {
    testing::ForEachFailedAllocation([] {
        Table table(3, 2);
        (void)table.AddMapping(0, 1, 0.5);
        (void)table.AddMapping(2, 1, 0.25);
        table.Normalize(Table::kDestinationSide, true);
        // Whatever was dropped, each correspondence is held on both sides.
        std::size_t sources = 0;
        for (int i = 0; i < table.SideCount(0); ++i) sources += ListOf(table, 0, i).size();
        std::size_t destinations = 0;
        for (int i = 0; i < table.SideCount(1); ++i) destinations += ListOf(table, 1, i).size();
        // A table that lost its lists to a failed allocation has nothing to compare, so the totals
        // are matched when both sides have their full size.
        if (table.SideCount(0) == 3 && table.SideCount(1) == 2) {
            EXPECT_EQ(sources, destinations);
        }
    });
}

class WeightedMapTest : public testing::RegisteredTypesTest {};

TEST_F(WeightedMapTest, KeepsItsOwnCopyOfTheTableBetweenTwoGeometries) {
    FbxObjectManager* manager = registered_.Manager();
    FbxGeometryWeightedMap* map = FbxGeometryWeightedMap::Create(manager, "map");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->MappingTable(), nullptr);
    EXPECT_STREQ(map->ClassNamePrefix(), "GeometryWeightedMap::");

    Table table(2, 2);
    (void)table.AddMapping(0, 1, 0.5);
    map->SetMappingTable(&table);
    ASSERT_NE(map->MappingTable(), nullptr);
    // The map holds a duplicate, so the link added to the caller's table next must not show up in
    // it.
    ASSERT_NE(map->MappingTable(), &table);
    (void)table.AddMapping(1, 1, 1.0);
    EXPECT_EQ(ListOf(*map->MappingTable(), 1, 1), (Links{{0, 0.5}}));
    // Its own table handed back changes nothing.
    map->SetMappingTable(map->MappingTable());
    // Here the argument is the map's own table. Releasing the old table before reading the
    // argument would lose this link.
    EXPECT_EQ(ListOf(*map->MappingTable(), 0, 0), (Links{{1, 0.5}}));

    FbxGeometryWeightedMap* copy = FbxGeometryWeightedMap::Create(manager, "copy");
    copy->CopyFromPeer(*map);
    ASSERT_NE(copy->MappingTable(), nullptr);
    EXPECT_NE(copy->MappingTable(), map->MappingTable());
    EXPECT_EQ(ListOf(*copy->MappingTable(), 0, 0), (Links{{1, 0.5}}));
    map->SetMappingTable(nullptr);
    EXPECT_EQ(map->MappingTable(), nullptr);

    FbxGeometry* from = FbxGeometry::Create(manager, "from");
    FbxGeometry* to = FbxGeometry::Create(manager, "to");
    // The direction of the links gives the roles: the source geometry feeds the map, and the map
    // feeds the destination geometry. The map's table is already gone at this point, so the
    // lookups rest on the connections alone.
    ASSERT_TRUE(map->RootProperty().LinkSourceObject(from));
    ASSERT_TRUE(to->RootProperty().LinkSourceObject(map));
    EXPECT_EQ(map->SourceGeometry(), from);
    EXPECT_EQ(map->DestinationGeometry(), to);
    EXPECT_EQ(to->SourceWeightedMap(), map);
    EXPECT_EQ(from->DestinationWeightedMapCount(), 1);
    EXPECT_EQ(from->DestinationWeightedMapAt(0), map);
    EXPECT_EQ(from->DestinationWeightedMapAt(1), nullptr);
    EXPECT_EQ(from->SourceWeightedMap(), nullptr);
}

}  // namespace
}  // namespace rezida
