#pragma once

namespace velm {

// "削除" and "挿入" of the grids that show surface rows (row 1 the object
// surface, row r = 2..N+1 surface r - 1): both ask first and end with the
// refresh after a change of the surface count. The basic data editor and the
// united data view run them with their grid's current row.

// Deletes the surface of `row` (rows 2..N+1; other rows do nothing). The only
// surface of a system cannot be deleted.
void DeleteSurfaceOfRow(int row);
// Inserts a new surface after the surface of `row` (rows 1..N; other rows do nothing).
void InsertSurfaceAtRow(int row);

}  // namespace velm
