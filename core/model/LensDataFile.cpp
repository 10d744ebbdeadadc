/*
 * Reads and writes the binary lens data file. BinaryWriter appends little-endian 10-byte reals,
 * single bytes and fixed 256-byte texts. BinaryReader walks the same fields through a byte vector,
 * checking the remaining length and rejecting damaged values. The SaveBinary and LoadBinary
 * methods of the surface, medium and system records emit and consume fields in one fixed order, so
 * each pair must be changed together. Loading fills a scratch system that replaces the target only
 * after the whole file was parsed, and saving goes through a temporary file renamed over the path.
 */
#include "model/LensDataFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Errors.h"

namespace velm {

// ---- field encodings --------------------------------------------------------

void BinaryWriter::WriteReal(Real v) {
    static_assert(sizeof(Real) >= 10, "long double must be the x87 extended format");
    // The buffer is sized to the whole type, but only its first 10 bytes are copied and appended:
    // the mantissa, sign and exponent. Any padding long double carries beyond them never reaches
    // the file, and the assert stops the memcpy from reading past a smaller type.
    unsigned char raw[sizeof(Real)];
    std::memset(raw, 0, sizeof raw);
    std::memcpy(raw, &v, 10);
    bytes_.insert(bytes_.end(), raw, raw + 10);
}

void BinaryWriter::WriteByte(uint8_t b) { bytes_.push_back(b); }

void BinaryWriter::WriteText(const std::string& s) {
    // The length must fit in one byte, so longer texts are cut to 255 bytes. Every text then takes
    // exactly 256 bytes: "BK7" gives the byte 3, the three characters and 252 zero bytes.
    size_t n = s.size() > 255 ? 255 : s.size();
    bytes_.push_back(static_cast<uint8_t>(n));
    bytes_.insert(bytes_.end(), s.begin(), s.begin() + n);
    bytes_.insert(bytes_.end(), 255 - n, 0);
}

BinaryReader::BinaryReader(std::vector<uint8_t> bytes, std::string fileName)
    : bytes_(std::move(bytes)), fileName_(std::move(fileName)) {}

void BinaryReader::Need(size_t n) {
    // pos_ never passes bytes_.size(), so the subtraction is the count of unread bytes and cannot
    // wrap.
    if (bytes_.size() - pos_ < n)
        throw EInOutError("Read beyond end of file in \"" + fileName_ + "\" (the file is shorter than its counts require)");
}

Real BinaryReader::ReadReal() {
    Need(10);
    const uint8_t* p = bytes_.data() + pos_;
    // Bytes 0 to 7 hold the mantissa, whose top bit (bit 7 of byte 7) is the explicit integer bit.
    // Bytes 8 and 9 hold the sign bit and the 15-bit exponent.
    uint16_t signExp = static_cast<uint16_t>(p[8] | (p[9] << 8));
    // Masking drops the sign, so negative values are checked the same way as positive ones.
    uint16_t exponent = signExp & 0x7FFF;
    bool integerBit = (p[7] & 0x80) != 0;
    // Infinities, NaNs and unnormals are never written by the program; an x87
    // would refuse them as operands, so they mark a damaged file.
    if (!anyReal_ && (exponent == 0x7FFF || (exponent != 0 && !integerBit))) Invalid("a number that is not a valid extended real");
    // Reaching here means the pattern passed the check or AcceptAnyReal was set. An exponent of 0,
    // as for zero and denormals, passes whatever the integer bit holds.
    Real v = 0;
    std::memcpy(&v, p, 10);
    pos_ += 10;
    return v;
}

uint8_t BinaryReader::ReadByte() {
    Need(1);
    return bytes_[pos_++];
}

std::string BinaryReader::ReadText() {
    // The whole 256-byte field is required even for a short text. The length byte is at most 255,
    // so the characters always lie inside the field, and the filler after them is skipped without
    // being checked.
    Need(256);
    const uint8_t* p = bytes_.data() + pos_;
    std::string s(reinterpret_cast<const char*>(p + 1), p[0]);
    pos_ += 256;
    return s;
}

void BinaryReader::Invalid(const std::string& what) const {
    throw EInOutError("Invalid lens data file \"" + fileName_ + "\": " + what);
}

// ---- records ------------------------------------------------------------------

void TOpticalSurface::SaveBinary(BinaryWriter& out) const {
    // The field order here is the file layout and must match LoadBinary step for step. Each
    // wavelength slot l stores its PowerM and PowerS pair together, so the two arrays are
    // interleaved rather than stored one after the other.
    out.WriteReal(Curvature);
    out.WriteReal(Radius);
    out.WriteReal(Diameter);
    for (int l = 0; l < 10; ++l) {
        out.WriteReal(PowerM[l]);
        out.WriteReal(PowerS[l]);
    }
    out.WriteReal(Conic);
    out.WriteReal(AxisRotationTilt);
    out.WriteReal(AxisRotationAzimuth);
    out.WriteReal(DecenterTilt);
    out.WriteReal(DecenterAzimuth);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.WriteReal(RotationMatrix.m[r][c]);
    // The three axis-indexed arrays are written axis by axis, with the three values for one axis
    // together.
    for (char a : {'X', 'Y', 'Z'}) {
        out.WriteReal(AxisShift[a]);
        out.WriteReal(DecenterDirection[a]);
        out.WriteReal(DecenterShift[a]);
    }
    // The two counts come before the coefficients, so the reader knows how many follow; the
    // coefficient arrays are indexed from 1.
    out.WriteByte(AsphericTermCount);
    out.WriteByte(FreeformTermCount);
    out.WriteReal(FreeformTilt);
    out.WriteReal(FreeformTiltSin);
    out.WriteReal(FreeformTiltCos);
    // The MaxTerms bound keeps the loop inside the coefficient arrays. Only the first
    // AsphericTermCount coefficients are stored, so higher ones are not in the file.
    for (int k = 1; k <= AsphericTermCount && k <= MaxTerms; ++k) out.WriteReal(AsphericCoef[k]);
    // Each arbitrary-order term is a triple: the coefficient and its two powers.
    for (int k = 1; k <= FreeformTermCount && k <= MaxTerms; ++k) {
        out.WriteReal(FreeformCoef[k]);
        out.WriteReal(FreeformYPower[k]);
        out.WriteReal(FreeformZPower[k]);
    }
    out.WriteReal(CylinderCurvature);
    out.WriteReal(CylinderTilt);
    out.WriteReal(CylinderTiltSin);
    out.WriteReal(CylinderTiltCos);
    out.WriteByte(ApertureShape);
    out.WriteReal(CentralObscuration);
    out.WriteReal(ApertureHeight);
    out.WriteReal(ApertureWidth);
    out.WriteReal(ApertureShiftY);
    out.WriteReal(ApertureShiftZ);
    out.WriteReal(ApertureTiltSin);
    out.WriteReal(ApertureTiltCos);
    out.WriteReal(FresnelZeroZone);
    out.WriteReal(FresnelPitch);
    out.WriteReal(FresnelOffset);
    // Eleven flag and kind bytes end the surface record. The list order is the file order, and
    // LoadBinary uses the same list as pointers.
    for (uint8_t b : {AxisRotationOn, AxisShiftOn, DecenterOn, FresnelKind, AsphericKind, FreeformOn, ConicOn,
                      CylinderKind, ApertureOn, SpareByte, TraceMethod})
        out.WriteByte(b);
}

void TOpticalSurface::LoadBinary(BinaryReader& in) {
    Curvature = in.ReadReal();
    Radius = in.ReadReal();
    Diameter = in.ReadReal();
    for (int l = 0; l < 10; ++l) {
        PowerM[l] = in.ReadReal();
        PowerS[l] = in.ReadReal();
    }
    Conic = in.ReadReal();
    AxisRotationTilt = in.ReadReal();
    AxisRotationAzimuth = in.ReadReal();
    DecenterTilt = in.ReadReal();
    DecenterAzimuth = in.ReadReal();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) RotationMatrix.m[r][c] = in.ReadReal();
    for (char a : {'X', 'Y', 'Z'}) {
        AxisShift[a] = in.ReadReal();
        DecenterDirection[a] = in.ReadReal();
        DecenterShift[a] = in.ReadReal();
    }
    uint8_t a = in.ReadByte();
    // Counts are checked before the loops below use them as array bounds, so a count above
    // MaxTerms raises the invalid-file error before any coefficient is read.
    if (a > MaxTerms) in.Invalid("aspheric term count " + std::to_string(a) + " above 32");
    AsphericTermCount = a;
    uint8_t f = in.ReadByte();
    if (f > MaxTerms) in.Invalid("arbitrary-order term count " + std::to_string(f) + " above 32");
    FreeformTermCount = f;
    FreeformTilt = in.ReadReal();
    FreeformTiltSin = in.ReadReal();
    FreeformTiltCos = in.ReadReal();
    // Coefficients above the count are not touched, so a merge read keeps the target's values
    // there.
    for (int k = 1; k <= AsphericTermCount; ++k) AsphericCoef[k] = in.ReadReal();
    for (int k = 1; k <= FreeformTermCount; ++k) {
        FreeformCoef[k] = in.ReadReal();
        FreeformYPower[k] = in.ReadReal();
        FreeformZPower[k] = in.ReadReal();
    }
    CylinderCurvature = in.ReadReal();
    CylinderTilt = in.ReadReal();
    CylinderTiltSin = in.ReadReal();
    CylinderTiltCos = in.ReadReal();
    ApertureShape = in.ReadByte();
    CentralObscuration = in.ReadReal();
    ApertureHeight = in.ReadReal();
    ApertureWidth = in.ReadReal();
    ApertureShiftY = in.ReadReal();
    ApertureShiftZ = in.ReadReal();
    ApertureTiltSin = in.ReadReal();
    ApertureTiltCos = in.ReadReal();
    FresnelZeroZone = in.ReadReal();
    FresnelPitch = in.ReadReal();
    FresnelOffset = in.ReadReal();
    for (uint8_t* b : {&AxisRotationOn, &AxisShiftOn, &DecenterOn, &FresnelKind, &AsphericKind, &FreeformOn, &ConicOn,
                       &CylinderKind, &ApertureOn, &SpareByte, &TraceMethod})
        *b = in.ReadByte();
}

// A medium record holds two reals, then the glass name as a 256-byte text, then ten interleaved
// pairs of reduced thickness and index, one pair per wavelength slot.
void TOpticalMedium::SaveBinary(BinaryWriter& out) const {
    out.WriteReal(Thickness);
    out.WriteReal(AbbeNumber);
    out.WriteText(GlassName);
    for (int l = 0; l < 10; ++l) {
        out.WriteReal(ReducedThickness[l]);
        out.WriteReal(Index[l]);
    }
}

void TOpticalMedium::LoadBinary(BinaryReader& in) {
    Thickness = in.ReadReal();
    AbbeNumber = in.ReadReal();
    GlassName = in.ReadText();
    for (int l = 0; l < 10; ++l) {
        ReducedThickness[l] = in.ReadReal();
        Index[l] = in.ReadReal();
    }
}

void TOptSystem::SaveBinary(BinaryWriter& out) const {
    // Surfaces run 1..n while media run 0..n, so there is one more medium than surfaces: for n = 3
    // the file holds 3 surface records, then 4 medium records.
    const int n = GetSurfaceCount();
    out.WriteText(SystemName);
    // The count is stored in one byte, and LoadBinary accepts only 1 to MaxSurfaces.
    out.WriteByte(GetSurfaceCount());
    out.WriteByte(WavelengthCount);
    for (int i = 1; i <= n; ++i) Surface(i).SaveBinary(out);
    for (int i = 0; i <= n; ++i) Medium(i).SaveBinary(out);
    // LineIndex and LineNames are indexed 1..10, while the per-wavelength arrays below use 0..9.
    for (int j = 1; j <= 10; ++j) out.WriteByte(LineIndex[j]);
    out.WriteByte(FirstLine);
    out.WriteByte(LastLine);
    for (int j = 1; j <= 10; ++j) out.WriteText(LineNames[j]);
    out.WriteReal(BeamDiameter);
    out.WriteByte(StopSurface);
    out.WriteReal(EntrancePupilPos);
    out.WriteReal(ExitPupilPos);
    // The object and image surfaces are full surface records, placed on either side of the two
    // distances.
    ObjectSurface().SaveBinary(out);
    out.WriteReal(ObjectDistance);
    out.WriteReal(ImageDistance);
    ImageSurface().SaveBinary(out);
    // The ten focal arrays are written row by row. For each wavelength slot l, one value comes
    // from each array in the listed order, so BackFocus[0] .. SagFocalLength[0] come before
    // anything of slot 1.
    for (int l = 0; l < 10; ++l) {
        for (const Real* a : {BackFocus, FrontFocus, ImagePrincipal, ObjectPrincipal, FocalLength, SagBackFocus,
                              SagFrontFocus, SagImagePrincipal, SagObjectPrincipal, SagFocalLength})
            out.WriteReal(a[l]);
    }
    // Six system flag bytes close the record; nothing follows them in the file.
    for (uint8_t b : {Afocal, NonCoaxial, SinMax, RayRangeCheck, ApertureInput, FishEye}) out.WriteByte(b);
}

void TOptSystem::LoadBinary(BinaryReader& in) {
    SystemName = in.ReadText();
    // The count is checked and SetSurfaceCount is called before any surface is read, so Surface(i)
    // and Medium(i) below refer to entries that exist.
    uint8_t n = in.ReadByte();
    if (n < 1 || n > MaxSurfaces) in.Invalid("surface count " + std::to_string(n) + " outside 1..64");
    SetSurfaceCount(n);
    uint8_t w = in.ReadByte();
    if (w < 1 || w > MaxWavelengths) in.Invalid("wavelength count " + std::to_string(w) + " outside 1..10");
    WavelengthCount = w;
    for (int i = 1; i <= n; ++i) Surface(i).LoadBinary(in);
    for (int i = 0; i <= n; ++i) Medium(i).LoadBinary(in);
    for (int j = 1; j <= 10; ++j) {
        uint8_t line = in.ReadByte();
        // Each line index must name one of the ten wavelength slots 0..9.
        if (line > 9) in.Invalid("line index " + std::to_string(line) + " outside 0..9");
        LineIndex[j] = line;
    }
    FirstLine = in.ReadByte();
    uint8_t last = in.ReadByte();
    if (last > 9) in.Invalid("last line " + std::to_string(last) + " outside 0..9");
    LastLine = last;
    for (int j = 1; j <= 10; ++j) LineNames[j] = in.ReadText();
    BeamDiameter = in.ReadReal();
    uint8_t stop = in.ReadByte();
    // The allowed range is 1..MaxSurfaces, independent of the surface count n read above.
    if (stop < 1 || stop > MaxSurfaces) in.Invalid("stop surface " + std::to_string(stop) + " outside 1..64");
    StopSurface = stop;
    EntrancePupilPos = in.ReadReal();
    ExitPupilPos = in.ReadReal();
    ObjectSurface().LoadBinary(in);
    ObjectDistance = in.ReadReal();
    ImageDistance = in.ReadReal();
    ImageSurface().LoadBinary(in);
    for (int l = 0; l < 10; ++l) {
        for (Real* a : {BackFocus, FrontFocus, ImagePrincipal, ObjectPrincipal, FocalLength, SagBackFocus,
                        SagFrontFocus, SagImagePrincipal, SagObjectPrincipal, SagFocalLength})
            a[l] = in.ReadReal();
    }
    for (uint8_t* b : {&Afocal, &NonCoaxial, &SinMax, &RayRangeCheck, &ApertureInput, &FishEye}) *b = in.ReadByte();
}

// ---- files -------------------------------------------------------------------

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    // Binary mode keeps CR LF bytes as they are, which lets the text reader strip the CR itself.
    std::ifstream f(path, std::ios::binary);
    if (!f) throw EInOutError("Cannot open file \"" + path + "\": " + std::strerror(errno));
    // The extra parentheses keep this from being parsed as a function declaration. The iterators
    // read every byte to the end, and an empty file gives an empty vector, which the loaders then
    // reject as too short.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Only bad() is treated as a failed read; an empty or short file is not an error at this
    // point.
    if (f.bad()) throw EInOutError("Cannot read file \"" + path + "\"");
    return bytes;
}

void WriteWholeFileSafely(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary file sits next to the target, so the rename below stays within one folder.
    // mkstemp replaces the six X characters with a unique suffix and needs a writable,
    // zero-terminated char buffer, hence the copy.
    std::string tmp = path + ".tmp-XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) throw EInOutError("Cannot create file \"" + path + "\": " + std::strerror(errno));
    size_t done = 0;
    // write may store fewer bytes than asked, so the loop resumes from done until every byte is
    // out, and a call interrupted with EINTR is simply retried.
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            // errno is saved before close and unlink can overwrite it.
            int e = errno;
            ::close(fd);
            ::unlink(name.data());
            throw EInOutError("Cannot write file \"" + path + "\": " + std::strerror(e));
        }
        done += static_cast<size_t>(w);
    }
    // fsync pushes the data to storage before the rename makes it visible under the target name.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int e = errno;
        ::unlink(name.data());
        throw EInOutError("Cannot write file \"" + path + "\": " + std::strerror(e));
    }
    // mkstemp creates the file private to the user; give it the usual permissions.
    ::chmod(name.data(), 0644);
    // rename replaces the target in one step, and until then the previous file is untouched. On
    // failure the temporary is removed so no stray file is left.
    if (std::rename(name.data(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(name.data());
        throw EInOutError("Cannot write file \"" + path + "\": " + std::strerror(e));
    }
}

// Serializes to memory only; SaveLensDataFile hands these bytes to the temporary-file writer.
std::vector<uint8_t> LensDataBytes(const TOptSystem& system) {
    BinaryWriter w;
    system.SaveBinary(w);
    return w.Bytes();
}

namespace {
// The scratch system is filled first. When clearFirst is false it starts as a copy of target, so
// every field the file does not hold keeps the target's value. An exception from LoadBinary leaves
// target as it was, since Assign runs only after the last field.
void LoadInto(std::vector<uint8_t> bytes, const std::string& fileName, TOptSystem& target, bool clearFirst) {
    BinaryReader in(std::move(bytes), fileName);
    auto scratch = std::make_unique<TOptSystem>();
    if (!clearFirst) scratch->Assign(target);
    scratch->LoadBinary(in);
    target.Assign(*scratch);
}
}  // namespace

// The path also serves as the file name in error messages.
void LoadLensDataFile(const std::string& path, TOptSystem& target) { LoadInto(ReadWholeFile(path), path, target, true); }
void LoadLensDataFileOver(const std::string& path, TOptSystem& target) {
    LoadInto(ReadWholeFile(path), path, target, false);
}
// The bytes are moved on into the reader, so a caller passing a temporary vector avoids a copy.
void LoadLensDataBytes(std::vector<uint8_t> bytes, const std::string& fileName, TOptSystem& target) {
    LoadInto(std::move(bytes), fileName, target, true);
}
void LoadLensDataBytesOver(std::vector<uint8_t> bytes, const std::string& fileName, TOptSystem& target) {
    LoadInto(std::move(bytes), fileName, target, false);
}

// The whole image is built in memory before any file is created, so an exception while building it
// touches nothing on disk.
void SaveLensDataFile(const std::string& path, const TOptSystem& system) {
    WriteWholeFileSafely(path, LensDataBytes(system));
}

}  // namespace velm
