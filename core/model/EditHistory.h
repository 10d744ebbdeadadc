#pragma once
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "model/SystemSnapshot.h"

namespace velm {

// How many undo steps are kept: at least MinimumDepth, and more, up to
// MaximumDepth, while all of them take less than MemoryBudget bytes.
struct TUndoLimits {
    size_t MinimumDepth = 100;
    size_t MaximumDepth = 1000;
    size_t MemoryBudget = size_t{64} << 20;
};

// Undo and redo of one system, kept as whole-system snapshots: a list of
// states, the present one with the undone ones after it. The program reports
// the system after every command it ran (Record): a change of entered data
// becomes a new step, a change of derived data only (a paraxial trace) is
// folded into the present state, so that undo brings back the results that
// belonged to the data. The history also keeps the entered data of the last
// save or open, to tell whether the system has changes not yet saved. A
// paraxial trace is never a step and never a change to save.
class TEditHistory {
public:
    using Limits = TUndoLimits;

    explicit TEditHistory(const TOptSystem& system, Limits limits = {}) : limits_(limits) { Reset(system); }

    // Starts afresh from `system`: no steps, and nothing unsaved.
    void Reset(const TOptSystem& system);

    // The system as a command left it. `continuing` names an edit that goes on
    // from the previous step (typing a name letter by letter): the same name
    // twice in a row gives one step. Returns whether a step was added.
    bool Record(const TOptSystem& system, const std::string& continuing = {});
    // The system changed outside any command: the present state becomes it, with no step.
    void Adopt(const TOptSystem& system);

    size_t UndoSteps() const { return present_; }
    size_t RedoSteps() const { return states_.size() - 1 - present_; }
    bool CanUndo() const { return UndoSteps() > 0; }
    bool CanRedo() const { return RedoSteps() > 0; }
    // Put the state before (after) the present one into `target`; false when there is none.
    bool Undo(TOptSystem& target);
    bool Redo(TOptSystem& target);

    // The system now matches a lens data file (it was opened or saved).
    void MarkSaved(const TOptSystem& system);
    // The system holds nothing to lose: a new one.
    void MarkEmpty(const TOptSystem& system);
    // The entered data of `system` differ from those last saved or opened, and
    // from the last new system.
    bool Modified(const TOptSystem& system) const;

    // Memory held by the states.
    size_t ByteSize() const;

private:
    void MoveTo(size_t index, TOptSystem& target);
    TEnteredData EnteredDataOf(size_t index) const;
    void Trim();

    Limits limits_;
    std::deque<TSystemSnapshot> states_;  // never empty
    size_t present_ = 0;
    TEnteredData presentEntered_;  // the entered data of states_[present_]
    std::string continuing_;
    std::optional<TEnteredData> saved_;
    std::optional<TEnteredData> empty_;
};

}  // namespace velm
