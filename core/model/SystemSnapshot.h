#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/OptSystem.h"

namespace velm {

// The whole state of an optical system as bytes, for undo and for telling
// whether a command changed anything. `File` is the system's lens data file
// exactly as the writer gives it; `Beyond` holds what the file leaves out but
// the system keeps and shows again when a count grows: the surfaces and media
// above the surface count and the coefficients above each surface's term
// counts. The drawings' outline tables are working storage and not part of it.
struct TSystemSnapshot {
    std::vector<uint8_t> File;
    // Shared between consecutive snapshots while it stays the same, which it
    // does for almost every edit.
    std::shared_ptr<const std::vector<uint8_t>> Beyond;

    bool operator==(const TSystemSnapshot& other) const;
    // Memory held, counting Beyond only where it is not shared with `previous`.
    size_t ByteSize(const TSystemSnapshot* previous = nullptr) const;
};

// `previous`, when given, lends its Beyond part if the new one is the same.
TSystemSnapshot TakeSnapshot(const TOptSystem& system, const TSystemSnapshot* previous = nullptr);

// Puts `target` back as it was when the snapshot was taken; all or nothing.
void RestoreSnapshot(const TSystemSnapshot& snapshot, TOptSystem& target);

// The data a user enters, without what the paraxial trace derives from them:
// surface powers, reduced thicknesses, beam diameter, pupil positions (the
// entrance pupil also as the object space's thickness) and the paraxial results.
// The image plane is kept apart: the trace moves it to the paraxial focus.
struct TEnteredData {
    TSystemSnapshot Data;  // all but the image plane
    Real ImageDistance = 0;
    Real ParaxialFocus = 0;  // BackFocus at the d line

    // `later` holds the same entered data as this: only derived data differ, or
    // the image plane went to the paraxial focus as a trace puts it.
    bool SameAs(const TEnteredData& later) const;
};

TEnteredData TakeEnteredData(const TOptSystem& system, const TEnteredData* previous = nullptr);

}  // namespace velm
