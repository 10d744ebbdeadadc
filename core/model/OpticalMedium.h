#pragma once
#include <string>

#include "platform/Real.h"

namespace velm {

class BinaryReader;
class BinaryWriter;
class TextReader;
class TextWriter;

// The space after a surface: thickness, refractive index per line, Abbe number, glass name.
// A negative index marks the space after a mirror.
class TOpticalMedium {
public:
    Real Thickness;
    Real ReducedThickness[10];  // by line index
    Real Index[10];             // by line index
    Real AbbeNumber;
    std::string GlassName;      // Shift-JIS bytes, at most 255

    TOpticalMedium();

    void Clear();
    void Assign(const TOpticalMedium& source);

    Real GetIndex(int line) const { return Index[line]; }
    void SetIndex(int line, Real v) { Index[line] = v; }
    Real GetReducedThickness(int line) const { return ReducedThickness[line]; }
    void SetReducedThickness(int line, Real v) { ReducedThickness[line] = v; }
    void UpdateReducedThickness(int line, Real n) { ReducedThickness[line] = Thickness / n; }

    void LoadBinary(BinaryReader& in);
    void SaveBinary(BinaryWriter& out) const;
    void LoadText(TextReader& in);
    void SaveText(TextWriter& out) const;
};

// Cut a byte string to the 255 bytes a text field holds.
std::string CutTo255(const std::string& s);

}  // namespace velm
