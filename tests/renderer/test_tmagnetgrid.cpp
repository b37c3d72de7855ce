#include "tmagnetgrid.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {
struct S_TSnapCase
{
    double in;
    int step;
    double out;
};

// A point goes to the centre of its cell; one on a grid line (0 included) to the cell below.
TEST(MagnetGrid, SnapsEachAxisToTheCentreOfItsCell)
{
    const S_TSnapCase cases[] = {
        {30, 100, 50},    {-30, 100, -50},  {0, 100, -50},     {200, 100, 150},  {250, 100, 250},
        {199.9, 100, 150}, {200.5, 100, 250}, {-100, 100, -150}, {-100.5, 100, -150}, {7, 0, 7},
        {1, 10, 5},       {1e30, 100, 2147483650.0}, {-1e30, 100, -2147483650.0},
    };
    for (const S_TSnapCase& c : cases) {
        EXPECT_EQ(SnapToMagnetGrid(QPointF(c.in, 0), c.step, 0).x(), c.out) << c.in << " step " << c.step;
        EXPECT_EQ(SnapToMagnetGrid(QPointF(0, c.in), 0, c.step).y(), c.out) << c.in << " step " << c.step;
    }
}

TEST(MagnetGrid, AStepOfZeroLeavesThatAxisAlone)
{
    const QPointF p = SnapToMagnetGrid(QPointF(33.3, 33.3), 0, 100);
    EXPECT_EQ(p.x(), 33.3);
    EXPECT_EQ(p.y(), 50);
}

// Steps come from peers' items: odd steps neither overflow nor leave the int range unsafely.
TEST(MagnetGrid, StepsAndCoordinatesFromPeersStayDefined)
{
    EXPECT_EQ(SnapToMagnetGrid(QPointF(-2147483648.0, 0), -1, 0).x(), -2147483648.0);
    EXPECT_EQ(SnapToMagnetGrid(QPointF(5, 0), -1, 0).x(), 5);
    EXPECT_EQ(SnapToMagnetGrid(QPointF(5, 0), INT_MIN, 0).x(), -1073741824.0);
    EXPECT_EQ(SnapToMagnetGrid(QPointF(-5, 0), INT_MIN, 0).x(), 1073741824.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(SnapToMagnetGrid(QPointF(nan, 0), 100, 0).x()));
    const QPointF infinite = SnapToMagnetGrid(QPointF(inf, -inf), 100, 100);
    EXPECT_EQ(infinite.x(), inf);
    EXPECT_EQ(infinite.y(), -inf);
}
}  // namespace
