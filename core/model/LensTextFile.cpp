/*
 * Reads and writes the lens text file, which holds the same records as the binary lens data file
 * but one value per line. TextWriter turns reals, integers, flags, texts, line labels and shape
 * words into CR LF lines. TextReader splits a whole file into lines up front, hands them out in
 * order and counts lines for error messages. The SaveText and LoadText methods of surface, medium
 * and system walk their fields in one fixed order, so each pair must be edited together. Loading
 * fills a scratch system that replaces the target only after the last needed line was read.
 */
#include "model/LensTextFile.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "model/LensDataFile.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Parse.h"
#include "platform/Sjis.h"

namespace velm {

namespace {

// Label l names wavelength slot l, so slot 0 is written as nd and the word nt reads back as 9.
const char* const LineLabels[10] = {"nd", "nC", "nF", "ng", "ne", "nh", "ni", "nr", "ns", "nt"};
// Shape word k stands for the ApertureShape value k, for 0..3.
const char* const ShapeWords[4] = {"Round", "Rect", "Oval", "UpperOval"};

}  // namespace

// ---- value kinds ----------------------------------------------------------------

void TextWriter::WriteLine(const std::string& s) {
    // Every line ends with CR LF whatever the platform, and the reader accepts this as well as a
    // bare LF.
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back('\r');
    bytes_.push_back('\n');
}

void TextWriter::WriteFloat(Real v) { WriteLine(LensTextFloat(v)); }

void TextWriter::WriteInteger(int v) { WriteLine(std::to_string(v)); }

// Any nonzero byte is written as TRUE, so a flag byte of 2 reads back as 1.
void TextWriter::WriteBoolean(uint8_t b) { WriteLine(b ? "TRUE" : "FALSE"); }

void TextWriter::WriteText(const std::string& s) {
    // A line break inside a text would put every following value one line off.
    std::string line = s.size() > 255 ? TruncateSjis(s, 255) : s;
    // CR and LF become spaces after the cut to 255 bytes, so the text always occupies exactly one
    // line.
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    WriteLine(line);
}

// Values of 10 and above have no label and give an empty line, which ReadLineLabel ignores.
void TextWriter::WriteLineLabel(uint8_t line) { WriteLine(line < 10 ? LineLabels[line] : ""); }

// A shape without a word still takes its line, so the file reads back in step
// (the empty line is not a shape word and leaves the field alone).
void TextWriter::WriteShape(uint8_t shape) { WriteLine(shape < 4 ? ShapeWords[shape] : ""); }

// The file is split on LF only, and one CR before each LF is removed. A last line without LF is
// kept, while a final LF adds no empty line: "a CR LF b" gives the lines a and b, and "a LF LF"
// gives a and one empty line.
TextReader::TextReader(const std::vector<uint8_t>& bytes, std::string fileName) : fileName_(std::move(fileName)) {
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = start;
        while (end < bytes.size() && bytes[end] != '\n') ++end;
        size_t stop = end;
        // Only a CR directly before the LF is dropped; a CR anywhere else stays in the line.
        if (stop > start && bytes[stop - 1] == '\r') --stop;
        lines_.emplace_back(reinterpret_cast<const char*>(bytes.data()) + start, stop - start);
        start = end + 1;
    }
}

void TextReader::Invalid(const std::string& what) const {
    // lineNumber_ was already advanced past the offending line, so it equals that line's 1-based
    // number.
    throw EInOutError("Invalid lens text file \"" + fileName_ + "\", line " + std::to_string(lineNumber_) + ": " +
                      what);
}

std::string TextReader::NextLine() {
    // Lines are handed out strictly in order, and this check turns reading past the last line into
    // an EInOutError instead of an out-of-range index.
    if (lineNumber_ >= static_cast<int>(lines_.size()))
        throw EInOutError("Read beyond end of file in \"" + fileName_ + "\" (the file ends after line " +
                          std::to_string(lines_.size()) + ")");
    return lines_[lineNumber_++];
}

Real TextReader::ReadFloat() {
    const std::string line = NextLine();
    // A parse failure from ReadTextFloat is raised again through Invalid, so the message carries
    // this file's name and line number.
    try {
        return ReadTextFloat(line);
    } catch (const EInOutError&) {
        Invalid("invalid numeric format '" + line + "'");
    }
}

long long TextReader::ReadInteger() {
    const std::string line = NextLine();
    // Leading spaces and tabs are skipped, and a blank or empty line is rejected.
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) Invalid("invalid numeric format '" + line + "'");
    const size_t begin = i;
    // At most one sign is taken and at least one digit must follow, so a lone "+" or "-" is
    // rejected.
    if (line[i] == '+' || line[i] == '-') ++i;
    const size_t digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    // After the digits the line must end or continue with a space or tab: "12x" fails while " -12
    // " passes.
    if (i == digits || (i < line.size() && line[i] != ' ' && line[i] != '\t'))
        Invalid("invalid numeric format '" + line + "'");
    // errno is cleared so that an ERANGE left by an earlier call is not mistaken for this one. A
    // value beyond the long long range is rejected rather than clamped.
    errno = 0;
    const long long v = std::strtoll(line.c_str() + begin, nullptr, 10);
    if (errno == ERANGE) Invalid("invalid numeric format '" + line + "'");
    return v;
}

// Only the exact line FALSE gives 0, so an empty line or "false" reads as true.
uint8_t TextReader::ReadBoolean() { return NextLine() == "FALSE" ? 0 : 1; }

// Texts are cut to 255 bytes on reading as well, the most the writer can emit.
std::string TextReader::ReadText() { return TruncateSjis(NextLine(), 255); }

void TextReader::ReadLineLabel(uint8_t& field) {
    // The comparison is exact and case sensitive, so "ND" counts as an unknown word.
    const std::string word = NextLine();
    for (int l = 0; l < 10; ++l)
        if (word == LineLabels[l]) field = static_cast<uint8_t>(l);
}

void TextReader::ReadShape(uint8_t& field) {
    const std::string word = NextLine();
    for (int k = 0; k < 4; ++k)
        if (word == ShapeWords[k]) field = static_cast<uint8_t>(k);
}

// ---- blocks ---------------------------------------------------------------------

void TOpticalSurface::SaveText(TextWriter& out) const {
    // The order here is the text layout and must match LoadText line for line. It follows the
    // binary record order, with counts and kinds as integers, flags as TRUE or FALSE, and the
    // aperture shape as a word.
    out.WriteFloat(Curvature);
    out.WriteFloat(Radius);
    out.WriteFloat(Diameter);
    for (int l = 0; l < 10; ++l) {
        out.WriteFloat(PowerM[l]);
        out.WriteFloat(PowerS[l]);
    }
    out.WriteFloat(Conic);
    out.WriteFloat(AxisRotationTilt);
    out.WriteFloat(AxisRotationAzimuth);
    out.WriteFloat(DecenterTilt);
    out.WriteFloat(DecenterAzimuth);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.WriteFloat(RotationMatrix.m[r][c]);
    for (char a : {'X', 'Y', 'Z'}) {
        out.WriteFloat(AxisShift[a]);
        out.WriteFloat(DecenterDirection[a]);
        out.WriteFloat(DecenterShift[a]);
    }
    // The counts come before the coefficients, and only as many coefficient lines as the counts,
    // bounded by MaxTerms, are written.
    out.WriteInteger(AsphericTermCount);
    out.WriteInteger(FreeformTermCount);
    out.WriteFloat(FreeformTilt);
    out.WriteFloat(FreeformTiltSin);
    out.WriteFloat(FreeformTiltCos);
    for (int k = 1; k <= AsphericTermCount && k <= MaxTerms; ++k) out.WriteFloat(AsphericCoef[k]);
    for (int k = 1; k <= FreeformTermCount && k <= MaxTerms; ++k) {
        out.WriteFloat(FreeformCoef[k]);
        out.WriteFloat(FreeformYPower[k]);
        out.WriteFloat(FreeformZPower[k]);
    }
    out.WriteFloat(CylinderCurvature);
    out.WriteFloat(CylinderTilt);
    out.WriteFloat(CylinderTiltSin);
    out.WriteFloat(CylinderTiltCos);
    out.WriteShape(ApertureShape);
    out.WriteFloat(CentralObscuration);
    out.WriteFloat(ApertureHeight);
    out.WriteFloat(ApertureWidth);
    out.WriteFloat(ApertureShiftY);
    out.WriteFloat(ApertureShiftZ);
    out.WriteFloat(ApertureTiltSin);
    out.WriteFloat(ApertureTiltCos);
    out.WriteFloat(FresnelZeroZone);
    out.WriteFloat(FresnelPitch);
    out.WriteFloat(FresnelOffset);
    out.WriteBoolean(AxisRotationOn);
    out.WriteBoolean(AxisShiftOn);
    out.WriteBoolean(DecenterOn);
    // Kinds and TraceMethod are written as integers rather than flags, so a value such as 2
    // survives the round trip.
    out.WriteInteger(FresnelKind);
    out.WriteInteger(AsphericKind);
    out.WriteBoolean(FreeformOn);
    out.WriteBoolean(ConicOn);
    out.WriteInteger(CylinderKind);
    out.WriteBoolean(ApertureOn);
    out.WriteBoolean(SpareByte);
    out.WriteInteger(TraceMethod);
}

void TOpticalSurface::LoadText(TextReader& in) {
    Curvature = in.ReadFloat();
    Radius = in.ReadFloat();
    Diameter = in.ReadFloat();
    for (int l = 0; l < 10; ++l) {
        PowerM[l] = in.ReadFloat();
        PowerS[l] = in.ReadFloat();
    }
    Conic = in.ReadFloat();
    AxisRotationTilt = in.ReadFloat();
    AxisRotationAzimuth = in.ReadFloat();
    DecenterTilt = in.ReadFloat();
    DecenterAzimuth = in.ReadFloat();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) RotationMatrix.m[r][c] = in.ReadFloat();
    for (char a : {'X', 'Y', 'Z'}) {
        AxisShift[a] = in.ReadFloat();
        DecenterDirection[a] = in.ReadFloat();
        DecenterShift[a] = in.ReadFloat();
    }
    // Counts are read whole and range-checked before the cast, so 300 is rejected instead of
    // wrapping to 44.
    const long long a = in.ReadInteger();
    if (a < 0 || a > MaxTerms) in.Invalid("aspheric term count " + std::to_string(a) + " outside 0..32");
    AsphericTermCount = static_cast<uint8_t>(a);
    const long long f = in.ReadInteger();
    if (f < 0 || f > MaxTerms) in.Invalid("arbitrary-order term count " + std::to_string(f) + " outside 0..32");
    FreeformTermCount = static_cast<uint8_t>(f);
    FreeformTilt = in.ReadFloat();
    FreeformTiltSin = in.ReadFloat();
    FreeformTiltCos = in.ReadFloat();
    // Only as many coefficients as the count are read; in a merge read the ones above it keep the
    // target's values.
    for (int k = 1; k <= AsphericTermCount; ++k) AsphericCoef[k] = in.ReadFloat();
    for (int k = 1; k <= FreeformTermCount; ++k) {
        FreeformCoef[k] = in.ReadFloat();
        FreeformYPower[k] = in.ReadFloat();
        FreeformZPower[k] = in.ReadFloat();
    }
    CylinderCurvature = in.ReadFloat();
    CylinderTilt = in.ReadFloat();
    CylinderTiltSin = in.ReadFloat();
    CylinderTiltCos = in.ReadFloat();
    // An unrecognised shape line leaves ApertureShape at the scratch system's value: the cleared
    // default, or the target's value in a merge read.
    in.ReadShape(ApertureShape);
    CentralObscuration = in.ReadFloat();
    ApertureHeight = in.ReadFloat();
    ApertureWidth = in.ReadFloat();
    ApertureShiftY = in.ReadFloat();
    ApertureShiftZ = in.ReadFloat();
    ApertureTiltSin = in.ReadFloat();
    ApertureTiltCos = in.ReadFloat();
    FresnelZeroZone = in.ReadFloat();
    FresnelPitch = in.ReadFloat();
    FresnelOffset = in.ReadFloat();
    AxisRotationOn = in.ReadBoolean();
    AxisShiftOn = in.ReadBoolean();
    DecenterOn = in.ReadBoolean();
    // Kind fields keep only the low 8 bits, so 257 is stored as 1.
    FresnelKind = in.ReadByteInteger();
    AsphericKind = in.ReadByteInteger();
    FreeformOn = in.ReadBoolean();
    ConicOn = in.ReadBoolean();
    CylinderKind = in.ReadByteInteger();
    ApertureOn = in.ReadBoolean();
    SpareByte = in.ReadBoolean();
    TraceMethod = in.ReadByteInteger();
}

// The field order matches the binary medium record, with the glass name on a line of its own.
void TOpticalMedium::SaveText(TextWriter& out) const {
    out.WriteFloat(Thickness);
    out.WriteFloat(AbbeNumber);
    out.WriteText(GlassName);
    for (int l = 0; l < 10; ++l) {
        out.WriteFloat(ReducedThickness[l]);
        out.WriteFloat(Index[l]);
    }
}

void TOpticalMedium::LoadText(TextReader& in) {
    Thickness = in.ReadFloat();
    AbbeNumber = in.ReadFloat();
    GlassName = in.ReadText();
    for (int l = 0; l < 10; ++l) {
        ReducedThickness[l] = in.ReadFloat();
        Index[l] = in.ReadFloat();
    }
}

void TOptSystem::SaveText(TextWriter& out) const {
    const int n = GetSurfaceCount();
    out.WriteText(SystemName);
    // The count line is followed by n surface blocks and then n + 1 medium blocks, with media
    // numbered from 0.
    out.WriteInteger(n);
    out.WriteInteger(WavelengthCount);
    for (int i = 1; i <= n; ++i) Surface(i).SaveText(out);
    for (int i = 0; i <= n; ++i) Medium(i).SaveText(out);
    // The ten LineIndex bytes of the binary record are not written here. FirstLine and LastLine go
    // out as labels such as nd instead of numbers.
    out.WriteLineLabel(FirstLine);
    out.WriteLineLabel(LastLine);
    for (int j = 1; j <= 10; ++j) out.WriteText(LineNames[j]);
    out.WriteFloat(BeamDiameter);
    out.WriteInteger(StopSurface);
    out.WriteFloat(EntrancePupilPos);
    out.WriteFloat(ExitPupilPos);
    ObjectSurface().SaveText(out);
    out.WriteFloat(ObjectDistance);
    out.WriteFloat(ImageDistance);
    ImageSurface().SaveText(out);
    // Focal data is written per wavelength slot: ten lines for slot 0, then ten for slot 1, and so
    // on, 100 lines in all.
    for (int l = 0; l < 10; ++l) {
        for (const Real* a : {BackFocus, FrontFocus, ImagePrincipal, ObjectPrincipal, FocalLength, SagBackFocus,
                              SagFrontFocus, SagImagePrincipal, SagObjectPrincipal, SagFocalLength})
            out.WriteFloat(a[l]);
    }
    for (uint8_t b : {Afocal, NonCoaxial, SinMax, RayRangeCheck, ApertureInput, FishEye}) out.WriteBoolean(b);
}

void TOptSystem::LoadText(TextReader& in) {
    SystemName = in.ReadText();
    // The surface count is range-checked before SetSurfaceCount, so the block loops below stay
    // within the model's surfaces and media.
    const long long n = in.ReadInteger();
    if (n < 1 || n > MaxSurfaces) in.Invalid("surface count " + std::to_string(n) + " outside 1..64");
    SetSurfaceCount(static_cast<uint8_t>(n));
    const long long w = in.ReadInteger();
    if (w < 1 || w > MaxWavelengths) in.Invalid("wavelength count " + std::to_string(w) + " outside 1..10");
    WavelengthCount = static_cast<uint8_t>(w);
    for (int i = 1; i <= n; ++i) Surface(i).LoadText(in);
    for (int i = 0; i <= n; ++i) Medium(i).LoadText(in);
    // A label outside nd..nt leaves FirstLine or LastLine unchanged rather than failing.
    in.ReadLineLabel(FirstLine);
    in.ReadLineLabel(LastLine);
    for (int j = 1; j <= 10; ++j) LineNames[j] = in.ReadText();
    BeamDiameter = in.ReadFloat();
    const long long stop = in.ReadInteger();
    if (stop < 1 || stop > MaxSurfaces) in.Invalid("stop surface " + std::to_string(stop) + " outside 1..64");
    StopSurface = static_cast<uint8_t>(stop);
    EntrancePupilPos = in.ReadFloat();
    ExitPupilPos = in.ReadFloat();
    ObjectSurface().LoadText(in);
    ObjectDistance = in.ReadFloat();
    ImageDistance = in.ReadFloat();
    ImageSurface().LoadText(in);
    for (int l = 0; l < 10; ++l) {
        for (Real* a : {BackFocus, FrontFocus, ImagePrincipal, ObjectPrincipal, FocalLength, SagBackFocus,
                        SagFrontFocus, SagImagePrincipal, SagObjectPrincipal, SagFocalLength})
            a[l] = in.ReadFloat();
    }
    // Six flag lines end the record, and any lines after them are not read.
    for (uint8_t* b : {&Afocal, &NonCoaxial, &SinMax, &RayRangeCheck, &ApertureInput, &FishEye}) *b = in.ReadBoolean();
}

// ---- files ----------------------------------------------------------------------

std::vector<uint8_t> LensTextBytes(const TOptSystem& system) {
    TextWriter w;
    system.SaveText(w);
    return w.Bytes();
}

namespace {
void LoadInto(const std::vector<uint8_t>& bytes, const std::string& fileName, TOptSystem& target, bool clearFirst) {
    // The reader copies the lines out of bytes, so the vector is only borrowed. The scratch system
    // starts cleared or as a copy of target, and target is assigned only after LoadText returns,
    // so any EInOutError leaves it unchanged.
    TextReader in(bytes, fileName);
    auto scratch = std::make_unique<TOptSystem>();
    if (!clearFirst) scratch->Assign(target);
    scratch->LoadText(in);
    target.Assign(*scratch);
}
}  // namespace

// The bytes come from the binary module's ReadWholeFile, so errors on opening the file read the
// same for both formats.
void LoadLensTextFile(const std::string& path, TOptSystem& target) { LoadInto(ReadWholeFile(path), path, target, true); }
void LoadLensTextFileOver(const std::string& path, TOptSystem& target) {
    LoadInto(ReadWholeFile(path), path, target, false);
}
void LoadLensTextBytes(const std::vector<uint8_t>& bytes, const std::string& fileName, TOptSystem& target) {
    LoadInto(bytes, fileName, target, true);
}
void LoadLensTextBytesOver(const std::vector<uint8_t>& bytes, const std::string& fileName, TOptSystem& target) {
    LoadInto(bytes, fileName, target, false);
}

void SaveLensTextFile(const std::string& path, const TOptSystem& system) {
    // The whole text is built in memory first, then handed to WriteWholeFileSafely.
    WriteWholeFileSafely(path, LensTextBytes(system));
}

}  // namespace velm
