#include "model/EditHistory.h"

namespace velm {

TEditHistory::State TEditHistory::Take(const TOptSystem& system) const {
    const State* now = states_.empty() ? nullptr : &states_[present_];
    State s;
    s.Whole = TakeSnapshot(system, now ? &now->Whole : nullptr);
    s.Entered = TakeEnteredData(system, now ? &now->Entered : nullptr);
    return s;
}

void TEditHistory::Reset(const TOptSystem& system) {
    states_.clear();
    present_ = 0;
    states_.push_back(Take(system));
    continuing_.clear();
    saved_ = states_.front().Entered;
    empty_.reset();
}

bool TEditHistory::Record(const TOptSystem& system, const std::string& continuing) {
    State& now = states_[present_];
    TSystemSnapshot whole = TakeSnapshot(system, &now.Whole);
    if (whole == now.Whole) return false;  // most commands change nothing at all
    State s{std::move(whole), TakeEnteredData(system, &now.Entered)};
    if (now.Entered.SameAs(s.Entered)) {
        // Derived data only: they belong to the present state.
        now = std::move(s);
        return false;
    }
    states_.erase(states_.begin() + static_cast<std::ptrdiff_t>(present_) + 1, states_.end());
    if (!continuing.empty() && continuing == continuing_ && present_ > 0) {
        if (states_[present_ - 1].Entered.SameAs(s.Entered)) {
            // Typed back to where the edit began: the step goes away.
            states_.pop_back();
            --present_;
            states_[present_] = std::move(s);
            continuing_.clear();
            return false;
        }
        states_[present_] = std::move(s);
        return false;
    }
    states_.push_back(std::move(s));
    ++present_;
    continuing_ = continuing;
    Trim();
    return true;
}

void TEditHistory::Adopt(const TOptSystem& system) {
    State& now = states_[present_];
    TSystemSnapshot whole = TakeSnapshot(system, &now.Whole);
    if (whole == now.Whole) return;
    now = State{std::move(whole), TakeEnteredData(system, &now.Entered)};
    continuing_.clear();
}

bool TEditHistory::Undo(TOptSystem& target) {
    if (!CanUndo()) return false;
    RestoreSnapshot(states_[present_ - 1].Whole, target);
    --present_;
    continuing_.clear();
    return true;
}

bool TEditHistory::Redo(TOptSystem& target) {
    if (!CanRedo()) return false;
    RestoreSnapshot(states_[present_ + 1].Whole, target);
    ++present_;
    continuing_.clear();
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
    const State* previous = nullptr;
    for (const State& s : states_) {
        n += s.Whole.ByteSize(previous ? &previous->Whole : nullptr);
        n += s.Entered.Data.ByteSize(previous ? &previous->Entered.Data : nullptr);
        previous = &s;
    }
    return n;
}

void TEditHistory::Trim() {
    // Called after a step was added, when the present state is the newest.
    while (present_ > 0 &&
           (UndoSteps() > MaximumDepth || (UndoSteps() > MinimumDepth && ByteSize() > MemoryBudget))) {
        states_.pop_front();
        --present_;
    }
}

}  // namespace velm
