// Whole-system snapshots and the undo history built on them.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "BendingTestSystems.h"
#include "model/EditHistory.h"
#include "model/LensDataFile.h"
#include "model/SystemSnapshot.h"
#include "model/Transforms.h"
#include "trace/Paraxial.h"

using namespace velm;
using velm::test::Example;

namespace {

// The paraxial trace as the paraxial window runs it: results, then the image plane to the focus.
void Trace(TOptSystem& sys) {
    TOptSystem scratch;
    ASSERT_TRUE(ComputeParaxial(sys, scratch));
    sys.ImageDistance = sys.BackFocus[0];
}

}  // namespace

// What the file leaves out comes back too: a surface count lowered and raised
// again shows the old surfaces, a term count raised shows the old coefficients.
TEST(SystemSnapshot, RestoresTheFileAndWhatTheFileLeavesOut) {
    auto sys = Example("cooke-triplet.lns");
    sys->Surface(2).AsphericTermCount = 2;
    for (int k = 1; k <= 5; ++k) sys->Surface(2).AsphericCoef[k] = 1e-5L * k;
    sys->Surface(6).FreeformCoef[7] = 0.25L;
    sys->ImageSurface().AsphericCoef[32] = -3;
    sys->SetSurfaceCount(4);  // surfaces 5 and 6 and media 5 and 6 stay in memory
    sys->Medium(1).Thickness = std::numeric_limits<Real>::infinity();  // as a failed command may leave it

    const TSystemSnapshot snap = TakeSnapshot(*sys);
    EXPECT_EQ(snap.File, LensDataBytes(*sys));
    TOptSystem restored;  // cleared: every field differs from the triplet's
    RestoreSnapshot(snap, restored);
    EXPECT_EQ(LensDataBytes(restored), LensDataBytes(*sys));
    EXPECT_EQ(restored.Medium(1).Thickness, std::numeric_limits<Real>::infinity());
    EXPECT_EQ(restored.Surface(2).AsphericCoef[5], 5e-5L);
    EXPECT_EQ(restored.ImageSurface().AsphericCoef[32], -3);
    restored.SetSurfaceCount(6);
    sys->SetSurfaceCount(6);
    EXPECT_EQ(LensDataBytes(restored), LensDataBytes(*sys));
    EXPECT_EQ(restored.Surface(6).FreeformCoef[7], 0.25L);
    EXPECT_TRUE(TakeSnapshot(restored) == TakeSnapshot(*sys));
}

// A trace changes the derived data only, and moves the image plane to the focus;
// any entered value, and the image plane moved elsewhere, is an edit.
TEST(SystemSnapshot, EnteredDataIgnoreWhatTheParaxialTraceDerives) {
    auto sys = Example("double-gauss.lns");
    sys->Medium(3).Thickness += 0.5L;  // the stored results no longer fit the data
    sys->ImageDistance += 1;           // nor the image plane the focus
    const TEnteredData before = TakeEnteredData(*sys);
    const std::vector<uint8_t> fileBefore = LensDataBytes(*sys);
    Trace(*sys);
    ASSERT_NE(LensDataBytes(*sys), fileBefore);
    EXPECT_TRUE(before.SameAs(TakeEnteredData(*sys, &before)));

    struct Case {
        const char* what;
        void (*edit)(TOptSystem&);
    };
    const Case edits[] = {
        {"image plane off the focus", [](TOptSystem& s) { s.ImageDistance += 0.1L; }},
        {"thickness", [](TOptSystem& s) { s.Medium(2).Thickness += 1e-12L; }},
        {"index", [](TOptSystem& s) { s.Medium(1).Index[0] += 1e-9L; }},
        {"hidden surface", [](TOptSystem& s) { s.Surface(40).Conic = 7; }},
        {"coefficient above the count", [](TOptSystem& s) { s.Surface(1).AsphericCoef[30] = 1; }},
        {"option", [](TOptSystem& s) { s.RayRangeCheck = !s.RayRangeCheck; }},
        {"name", [](TOptSystem& s) { s.SystemName += "x"; }},
    };
    for (const Case& c : edits) {
        auto edited = Example("double-gauss.lns");
        Trace(*edited);
        const TEnteredData traced = TakeEnteredData(*edited);
        c.edit(*edited);
        EXPECT_FALSE(traced.SameAs(TakeEnteredData(*edited))) << c.what;
    }
}

// Ten mixed changes, the way the windows make them; undo gives back each earlier
// file byte for byte, redo replays them, and a new edit drops what was undone.
TEST(EditHistory, UndoAndRedoRestoreEveryStateByteForByte) {
    auto sys = Example("cooke-triplet.lns");
    TEditHistory history(*sys);
    std::vector<std::vector<uint8_t>> files{LensDataBytes(*sys)};
    auto merged = Example("singlet.lns");
    const std::function<void(TOptSystem&)> changes[] = {
        [](TOptSystem& s) { s.Surface(1).SetRadiusValue(24); },
        [](TOptSystem& s) { s.Medium(1).GlassName = "SK16"; s.Medium(1).Index[0] = 1.62041L; },
        [](TOptSystem& s) { s.SetSurfaceCount(7); },
        [](TOptSystem& s) { s.StopSurface = 4; },
        [](TOptSystem& s) { Reverse(s); },
        [](TOptSystem& s) { s.SetWavelengthCount(5); },
        [&](TOptSystem& s) { Merge(s, *merged); },
        [](TOptSystem& s) { s.Surface(3).AsphericTermCount = 3; s.Surface(3).AsphericCoef[2] = 1e-6L; },
        [](TOptSystem& s) { s.SetSurfaceCount(5); },
        [](TOptSystem& s) { s.SystemName = "edited"; },
    };
    for (const auto& change : changes) {
        change(*sys);
        EXPECT_TRUE(history.Record(*sys)) << "change " << files.size();
        files.push_back(LensDataBytes(*sys));
    }
    ASSERT_EQ(history.UndoSteps(), 10u);
    EXPECT_TRUE(history.Modified(*sys));

    for (int i = 9; i >= 0; --i) {
        ASSERT_TRUE(history.Undo(*sys));
        EXPECT_EQ(LensDataBytes(*sys), files[static_cast<size_t>(i)]) << "undo to state " << i;
    }
    EXPECT_FALSE(history.Undo(*sys));
    EXPECT_FALSE(history.Modified(*sys));
    for (size_t i = 1; i <= 10; ++i) {
        ASSERT_TRUE(history.Redo(*sys));
        EXPECT_EQ(LensDataBytes(*sys), files[i]) << "redo to state " << i;
    }
    EXPECT_FALSE(history.Redo(*sys));

    history.Undo(*sys);
    history.Undo(*sys);
    sys->ObjectDistance = -500;
    EXPECT_TRUE(history.Record(*sys));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.UndoSteps(), 9u);
    history.Undo(*sys);
    EXPECT_EQ(LensDataBytes(*sys), files[8]);
}

// A trace after an edit belongs to the edit: one undo returns the data and the
// results that were stored with them.
TEST(EditHistory, ATraceIsFoldedIntoThePresentStep) {
    auto sys = Example("double-gauss.lns");
    const std::vector<uint8_t> opened = LensDataBytes(*sys);
    TEditHistory history(*sys);
    EXPECT_FALSE(history.Record(*sys));  // nothing changed: no step

    sys->Surface(2).SetRadiusValue(sys->Surface(2).Radius * 1.01L);
    EXPECT_TRUE(history.Record(*sys));
    Trace(*sys);
    EXPECT_FALSE(history.Record(*sys));
    const std::vector<uint8_t> traced = LensDataBytes(*sys);
    EXPECT_EQ(history.UndoSteps(), 1u);

    history.Undo(*sys);
    EXPECT_EQ(LensDataBytes(*sys), opened);
    history.Redo(*sys);
    EXPECT_EQ(LensDataBytes(*sys), traced);

    // A focus the user set away from the paraxial one is a step; the trace that moves it back is not.
    sys->ImageDistance += 0.2L;
    EXPECT_TRUE(history.Record(*sys));
    Trace(*sys);
    EXPECT_FALSE(history.Record(*sys));
    EXPECT_EQ(history.UndoSteps(), 2u);
}

TEST(EditHistory, ContinuedTypingIsOneStep) {
    TOptSystem sys;
    TEditHistory history(sys);
    sys.SystemName = "O";
    history.Record(sys);  // an edit of its own
    for (const char* name : {"T", "Tr", "Tri", "Trip"}) {
        sys.SystemName = name;
        history.Record(sys, "name");
    }
    EXPECT_EQ(history.UndoSteps(), 2u);
    history.Undo(sys);
    EXPECT_EQ(sys.SystemName, "O");
    history.Redo(sys);
    EXPECT_EQ(sys.SystemName, "Trip");

    // After an undo, typing on starts a new step; typed back to where it began, the step goes.
    history.Undo(sys);
    sys.SystemName = "OK";
    history.Record(sys, "name");
    sys.SystemName = "O";
    history.Record(sys, "name");
    EXPECT_EQ(history.UndoSteps(), 1u);
    EXPECT_FALSE(history.CanRedo());
}

TEST(EditHistory, KeepsAtLeastAHundredStepsAndMoreWhileTheyAreSmall) {
    auto sys = Example("double-gauss.lns");
    const std::vector<uint8_t> opened = LensDataBytes(*sys);
    TEditHistory history(*sys);
    for (int i = 1; i <= 150; ++i) {
        sys->Medium(1).Thickness = i;
        history.Record(*sys);
    }
    EXPECT_EQ(history.UndoSteps(), 150u);  // the default limits keep all of these
    while (history.Undo(*sys)) {
    }
    EXPECT_EQ(LensDataBytes(*sys), opened);

    // The oldest steps go beyond the most steps, or beyond the budget above the least.
    struct Case {
        const char* what;
        TEditHistory::Limits limits;
        size_t kept;
    };
    // A state costs its file; what the file leaves out is shared while it stays the same.
    const TSystemSnapshot state = TakeSnapshot(*sys);
    const Case cases[] = {
        {"most steps", {5, 20, size_t{1} << 30}, 20},
        {"budget", {5, 1000, state.Beyond->size() + 11 * state.File.size()}, 10},
        {"least steps", {15, 1000, 1}, 15},
    };
    for (const Case& c : cases) {
        auto s = Example("double-gauss.lns");
        TEditHistory h(*s, c.limits);
        for (int i = 1; i <= 30; ++i) {
            s->Medium(1).Thickness = i;
            h.Record(*s);
        }
        EXPECT_EQ(h.UndoSteps(), c.kept) << c.what;
        while (h.Undo(*s)) {
        }
        EXPECT_EQ(s->Medium(1).Thickness, 30 - static_cast<Real>(c.kept)) << c.what;
    }
}

TEST(EditHistory, ModifiedFollowsSaveAndUndo) {
    auto sys = Example("achromat.lns");
    TEditHistory history(*sys);
    EXPECT_FALSE(history.Modified(*sys));
    Trace(*sys);  // a trace is no edit
    EXPECT_FALSE(history.Modified(*sys));
    sys->Medium(1).Thickness += 1;
    history.Record(*sys);
    EXPECT_TRUE(history.Modified(*sys));
    history.MarkSaved(*sys);
    EXPECT_FALSE(history.Modified(*sys));
    history.Undo(*sys);  // back before the save: differs from the file
    EXPECT_TRUE(history.Modified(*sys));
    history.Redo(*sys);
    EXPECT_FALSE(history.Modified(*sys));

    // A new system holds nothing to lose; the saved one, brought back by undo, neither.
    TOptSystem blank;
    history.MarkEmpty(blank);
    EXPECT_FALSE(history.Modified(blank));
    EXPECT_FALSE(history.Modified(*sys));
    sys->Medium(1).Thickness += 1;
    EXPECT_TRUE(history.Modified(*sys));
}
