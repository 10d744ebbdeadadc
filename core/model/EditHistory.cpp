#include "model/EditHistory.h"

#include <memory>

namespace velm {

void TEditHistory::Reset(const TOptSystem& system) {
    states_.clear();
    states_.push_back(TakeSnapshot(system));
    present_ = 0;
    presentEntered_ = TakeEnteredData(system);
    continuing_.clear();
    saved_ = presentEntered_;
    empty_.reset();
}

TEnteredData TEditHistory::EnteredDataOf(size_t index) const {
    auto system = std::make_unique<TOptSystem>();
    RestoreSnapshot(states_[index], *system);
    return TakeEnteredData(*system, &presentEntered_);
}

bool TEditHistory::Record(const TOptSystem& system, const std::string& continuing) {
    TSystemSnapshot whole = TakeSnapshot(system, &states_[present_]);
    if (whole == states_[present_]) return false;  // most commands change nothing at all
    TEnteredData entered = TakeEnteredData(system, &presentEntered_);
    if (presentEntered_.SameAs(entered)) {
        // Derived data only: they belong to the present state.
        states_[present_] = std::move(whole);
        presentEntered_ = std::move(entered);
        return false;
    }
    states_.erase(states_.begin() + static_cast<std::ptrdiff_t>(present_) + 1, states_.end());
    const bool continues = !continuing.empty() && continuing == continuing_ && present_ > 0;
    if (continues && EnteredDataOf(present_ - 1).SameAs(entered)) {
        // Typed back to where the edit began: the step goes away.
        states_.pop_back();
        --present_;
        continuing_.clear();
    } else if (!continues) {
        states_.emplace_back();
        ++present_;
        continuing_ = continuing;
    }
    states_[present_] = std::move(whole);
    presentEntered_ = std::move(entered);
    Trim();
    return !continues;
}

void TEditHistory::Adopt(const TOptSystem& system) {
    TSystemSnapshot whole = TakeSnapshot(system, &states_[present_]);
    if (whole == states_[present_]) return;
    presentEntered_ = TakeEnteredData(system, &presentEntered_);
    states_[present_] = std::move(whole);
    continuing_.clear();
}

void TEditHistory::MoveTo(size_t index, TOptSystem& target) {
    RestoreSnapshot(states_[index], target);
    present_ = index;
    presentEntered_ = TakeEnteredData(target, &presentEntered_);
    continuing_.clear();
}

bool TEditHistory::Undo(TOptSystem& target) {
    if (!CanUndo()) return false;
    MoveTo(present_ - 1, target);
    return true;
}

bool TEditHistory::Redo(TOptSystem& target) {
    if (!CanRedo()) return false;
    MoveTo(present_ + 1, target);
    return true;
}

void TEditHistory::MarkSaved(const TOptSystem& system) { saved_ = TakeEnteredData(system); }

void TEditHistory::MarkEmpty(const TOptSystem& system) { empty_ = TakeEnteredData(system); }

bool TEditHistory::Modified(const TOptSystem& system) const {
    const TEnteredData now = TakeEnteredData(system, saved_ ? &*saved_ : nullptr);
    return !(saved_ && saved_->SameAs(now)) && !(empty_ && empty_->SameAs(now));
}

size_t TEditHistory::ByteSize() const {
    size_t n = 0;
    const TSystemSnapshot* previous = nullptr;
    for (const TSystemSnapshot& s : states_) {
        n += s.ByteSize(previous);
        previous = &s;
    }
    return n;
}

void TEditHistory::Trim() {
    // Called after a step was added, when the present state is the newest.
    while (present_ > 0 && (UndoSteps() > limits_.MaximumDepth ||
                            (UndoSteps() > limits_.MinimumDepth && ByteSize() > limits_.MemoryBudget))) {
        states_.pop_front();
        --present_;
    }
}

}  // namespace velm
