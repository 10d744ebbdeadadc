#pragma once
#include <QString>
#include <string>

#include "platform/Real.h"

namespace velm {

class StringGrid;
class TOptSystem;
class TOpticalSurface;

// The columns of surface and medium data that the basic data editor, the
// refractive-index editor and the united data view show, each written and read
// by one function whatever column a grid puts it in.
//
// Rows: 1 the object surface and object space, r = 2..N+1 surface r - 1 and
// the medium after it, N + 2 the image surface. Every read parses cell by cell
// in row order and stops at the first cell that fails, keeping what it stored.

enum class CurvatureMode { Radius, Curvature };

// Column 0: "物点面", the surface numbers 1..N, "焦点面".
void ShowSurfaceRowLabels(StringGrid& grid, const TOptSystem& sys);

// Heading "曲率半径" and the radii ("FLAT" for a plane) of rows 1..N+2, or
// heading "曲率" and the curvatures.
void ShowSurfaceColumn(StringGrid& grid, int col, const TOptSystem& sys, CurvatureMode mode);
// " " in row 1, the clear diameters in rows 2..N+2.
void ShowDiameterColumn(StringGrid& grid, int col, const TOptSystem& sys);
// Row 1 the object distance ("INFINITY"), rows 2..N the thicknesses.
void ShowSpacingColumn(StringGrid& grid, int col, const TOptSystem& sys);
// Rows 1..N+1: the glass names, Abbe numbers, or the index of one line of media 0..N.
void ShowGlassColumn(StringGrid& grid, int col, const TOptSystem& sys);
void ShowAbbeColumn(StringGrid& grid, int col, const TOptSystem& sys);
void ShowIndexColumn(StringGrid& grid, int col, const TOptSystem& sys, int line);
// The lines in use side by side in display order from `firstCol`: headings
// "d 線", ... in row 0 and the indices of media 0..N below them.
void ShowLineColumns(StringGrid& grid, int firstCol, const TOptSystem& sys);

// Column of line `line` (in use) when the lines start at `firstCol`.
int LineColumn(int firstCol, int line, int wavelengthCount);
// "d 線", "C 線", ... by line index.
std::string LineHeading(int line);

// Rows 1..N+2: radius ("FLAT", above 1e10 flat) or curvature (0 flat) from
// `col` and, below the object row, the diameter from `diameterCol`, row by row.
void ApplySurfaceColumns(const StringGrid& grid, int col, int diameterCol, TOptSystem& sys, CurvatureMode mode);

// Where a typed finite object distance goes besides the model.
enum class ObjectDistanceCopies { Views, ViewsAndSpotField };
// Row 1 of the spacing column: "INFINITY" or a number. A number also becomes
// the object point of the plan and wire-frame views and, where asked, the text
// of the spot diagram's object-distance field.
void ApplyObjectDistance(const StringGrid& grid, int col, TOptSystem& sys, ObjectDistanceCopies copies);
// Rows 2..N of the spacing column.
void ApplyThicknesses(const StringGrid& grid, int col, TOptSystem& sys);
// Rows 1..N+1 into media 0..N.
void ApplyGlassColumn(const StringGrid& grid, int col, TOptSystem& sys);
void ApplyAbbeColumn(const StringGrid& grid, int col, TOptSystem& sys);
void ApplyIndexColumn(const StringGrid& grid, int col, TOptSystem& sys, int line);
// Every line in use, each over all rows before the next line.
void ApplyLineColumns(const StringGrid& grid, int firstCol, TOptSystem& sys);

// A typed radius or curvature stored as both (a plane: radius 1e4000, curvature 0).
void EnterRadius(TOpticalSurface& s, Real radius);
void EnterCurvature(TOpticalSurface& s, Real curvature);

}  // namespace velm
