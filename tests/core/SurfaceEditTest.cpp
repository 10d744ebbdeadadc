/*
 * Tests that DeleteSurface and InsertSurface renumber the surfaces and the gaps between them, with
 * a scratch system left holding the layout from before the edit. Fill derives every surface and
 * gap value from its index, so after an edit each value shows where it came from. Deleting a
 * surface drops the gap in front of it and keeps the gap behind it. Inserting adds a flat surface
 * with the diameter of the surface it pushes back, and repeats the gap in front of it. Deleting
 * the only surface, or inserting into a 64-surface system, throws ERangeError and leaves the
 * system as it was.
 */
#include <gtest/gtest.h>

#include "model/OptSystem.h"
#include "model/SurfaceEdit.h"
#include "platform/Errors.h"

using namespace velm;

namespace {
// Surfaces with radius 10*i and diameter i; gaps with thickness i and glass "G<i>".
void Fill(TOptSystem& sys, int n) {
    sys.SetSurfaceCount(static_cast<uint8_t>(n));
    for (int i = 1; i <= n; ++i) {
        sys.Surface(i).SetRadiusValue(10.0L * i);
        sys.Surface(i).Diameter = i;
    }
    for (int i = 0; i <= n; ++i) {
        sys.Medium(i).Thickness = i;
        sys.Medium(i).GlassName = "G" + std::to_string(i);
        // Gap i gets index 1 + i/10; gap 3, for example, gets 1.3.
        sys.Medium(i).Index[0] = 1 + i / 10.0L;
    }
}
}  // namespace

TEST(SurfaceEdit, DeletingTheMiddleOfThreeSurfaces) {
    TOptSystem sys, scratch;
    Fill(sys, 3);
    // Old surfaces 1 and 3 survive with radii 10 and 30, and old gap 1 (G1) is the one removed.
    DeleteSurface(sys, scratch, 2);
    ASSERT_EQ(sys.GetSurfaceCount(), 2);
    EXPECT_EQ(sys.Surface(1).Radius, 10);
    EXPECT_EQ(sys.Surface(2).Radius, 30);
    EXPECT_EQ(sys.Medium(0).GlassName, "G0");
    // The gap after surface 1 is the old gap after surface 2.
    EXPECT_EQ(sys.Medium(1).Thickness, 2);
    EXPECT_EQ(sys.Medium(1).GlassName, "G2");
    EXPECT_EQ(sys.Medium(2).GlassName, "G3");
    EXPECT_EQ(scratch.GetSurfaceCount(), 3);  // the scratch copy holds the old system

    TOptSystem one;
    Fill(one, 1);
    // A system needs at least one surface, so deleting the only one is refused.
    EXPECT_THROW(DeleteSurface(one, scratch, 1), ERangeError);
    EXPECT_EQ(one.GetSurfaceCount(), 1);
}

TEST(SurfaceEdit, InsertingFirstAndInTheMiddle) {
    TOptSystem sys, scratch;
    Fill(sys, 2);
    InsertSurface(sys, scratch, 1);
    ASSERT_EQ(sys.GetSurfaceCount(), 3);
    EXPECT_TRUE(sys.Surface(1).IsFlat());
    EXPECT_EQ(sys.Surface(1).Curvature, 0);
    EXPECT_EQ(sys.Surface(1).Diameter, 1);  // of the old surface 1
    EXPECT_EQ(sys.Surface(2).Radius, 10);
    EXPECT_EQ(sys.Surface(3).Radius, 20);
    // Object space duplicated behind the new surface.
    EXPECT_EQ(sys.Medium(0).GlassName, "G0");
    // New gap 1 is a copy of gap 0, so two gaps in a row now read "G0".
    EXPECT_EQ(sys.Medium(1).GlassName, "G0");
    EXPECT_EQ(sys.Medium(2).GlassName, "G1");
    EXPECT_EQ(sys.Medium(3).GlassName, "G2");

    InsertSurface(sys, scratch, 3);  // after surface 2
    EXPECT_EQ(sys.GetSurfaceCount(), 4);
    EXPECT_EQ(sys.Surface(2).Radius, 10);
    EXPECT_TRUE(sys.Surface(3).IsFlat());
    EXPECT_EQ(sys.Surface(3).Diameter, 2);
    EXPECT_EQ(sys.Surface(4).Radius, 20);
    EXPECT_EQ(sys.Medium(2).GlassName, "G1");
    // Gap 3 repeats gap 2 (glass G1, thickness 1), which is the gap in front of the inserted
    // surface.
    EXPECT_EQ(sys.Medium(3).GlassName, "G1");
    EXPECT_EQ(sys.Medium(3).Thickness, 1);
}

TEST(SurfaceEdit, NoRoomAfter64Surfaces) {
    TOptSystem sys, scratch;
    Fill(sys, 64);
    EXPECT_THROW(InsertSurface(sys, scratch, 5), ERangeError);
    EXPECT_EQ(sys.GetSurfaceCount(), 64);
    // Radius 50 is 10 * 5, so surface 5 is still the original after the refused insert.
    EXPECT_EQ(sys.Surface(5).Radius, 50);
}
