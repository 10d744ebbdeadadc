// The lens text file: its line layout, value words, the examples round trip,
// and files that must be refused without touching the system read into.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/LensDataFile.h"
#include "model/LensTextFile.h"
#include "model/OptSystem.h"
#include "platform/Errors.h"

using namespace velm;

namespace {

// Builds a path in the system temporary directory with a fixed prefix; each test that writes such
// a file removes it again before it ends.
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("velm_text_" + name)).string();
}

// Splits saved bytes into lines at each CR LF, without the line ends, so tests can index lines by
// position. For example, "a\r\nb\r\n" gives {"a", "b"}, and empty input gives no lines.
std::vector<std::string> Lines(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> lines;
    std::string text(bytes.begin(), bytes.end());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        // A last piece without CR LF is reported as a failure and dropped; the break also stops
        // the search from running on from npos.
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        // Skips both bytes of the CR LF so the next line starts on its first character.
        start = end + 2;
    }
    return lines;
}

// Writes each line followed by eol in binary mode, so a "\n" is not widened to CR LF on any
// platform. The default CR LF matches what the saver writes, and passing "\n" produces the LF-only
// file the reader must also accept.
void WriteLines(const std::string& path, const std::vector<std::string>& lines, const char* eol = "\r\n") {
    std::ofstream f(path, std::ios::binary);
    for (const auto& l : lines) f << l << eol;
}

// Writes the bytes exactly as given, for truncated files and files that are not text at all.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A two-surface system using every kind of value the file holds.
std::unique_ptr<TOptSystem> RichSystem() {
    auto s = std::make_unique<TOptSystem>();
    s->SetSurfaceCount(2);
    s->SetWavelengthCount(3);
    s->SystemName = "\x83\x8C\x83\x93\x83\x59 name  ";  // "レンズ name" in Shift-JIS, trailing blanks
    TOpticalSurface& a = s->Surface(1);
    a.SetRadiusValue(25.8L);
    a.Diameter = 25.4L;
    a.Conic = -0.5L;
    a.ConicOn = 1;
    a.AsphericKind = 1;
    a.AsphericTermCount = 3;
    a.AsphericCoef[1] = 1.5e-5L;
    a.AsphericCoef[2] = -2.25e-9L;
    a.AsphericCoef[3] = 3.125e-13L;
    a.FreeformOn = 1;
    a.FreeformTermCount = 2;
    a.FreeformCoef[1] = 0.001L;
    a.FreeformYPower[1] = 2;
    a.FreeformZPower[1] = 0;
    a.FreeformCoef[2] = -0.0002L;
    a.FreeformYPower[2] = 1;
    a.FreeformZPower[2] = 3;
    a.ApertureShape = ShapeUpperOval;
    a.ApertureOn = 1;
    a.DecenterOn = 1;
    a.DecenterShift['Y'] = 0.1L;
    a.SetRotation(2, 3, -0.75L);
    a.FresnelKind = 2;
    a.CylinderKind = 3;
    a.TraceMethod = 3;
    a.SpareByte = 1;
    s->Surface(2).ApertureShape = ShapeRect;
    s->Medium(1).Thickness = 5.3L;
    s->Medium(1).GlassName = "N-BK7 ";
    s->Medium(1).AbbeNumber = 64.17L;
    // Each of the ten indices differs by 0.001, so a round trip that mixed up two wavelength slots
    // would show up as a wrong value.
    for (int l = 0; l < 10; ++l) s->Medium(1).Index[l] = 1.5168L + l * 0.001L;
    s->Medium(2).Thickness = 46.43L;
    s->FirstLine = 1;
    s->LineNames[4] = "x";
    s->StopSurface = 2;
    s->BeamDiameter = 25.4L;
    // The same -1e100 appears in a default system's file as the INFINITY line, and it must read
    // back exactly.
    s->ObjectDistance = -1e100L;
    s->ImageDistance = 46.4321L;
    s->ImageSurface().Diameter = 3;
    s->FocalLength[0] = 49.92L;
    // One third has no finite decimal form, so the round-trip test compares it within 1e-15 rather
    // than exactly.
    s->SagBackFocus[9] = -1.0L / 3;
    s->Afocal = 1;
    s->FishEye = 1;
    s->RayRangeCheck = 0;
    return s;
}

// 23-character float lines at the start of the first surface block.
constexpr int kFirstSurfaceLine = 3;  // 0-based: name, surface count, wavelength count

}  // namespace

TEST(LensTextFile, LineLayoutOfADefaultSystem) {
    TOptSystem s;
    s.SetSurfaceCount(1);
    s.SetWavelengthCount(1);
    const auto lines = Lines(LensTextBytes(s));
    // 3 + surface 77 + 2 media x 23 + 2 labels + 10 names + 4 + object 77 + 2 + image 77 + 100 + 6.
    ASSERT_EQ(lines.size(), 404u);
    EXPECT_EQ(lines[0], "OptName");
    EXPECT_EQ(lines[1], "1");
    EXPECT_EQ(lines[2], "1");
    EXPECT_EQ(lines[kFirstSurfaceLine], " 0.00000000000000E+0000");      // curvature
    // Radius of a surface with zero curvature: the flat value is written as this fixed text, not
    // as a reciprocal of the curvature.
    EXPECT_EQ(lines[kFirstSurfaceLine + 1], " 1.00000000000000E+4000");  // flat radius
    EXPECT_EQ(lines[kFirstSurfaceLine + 2], " 1.00000000000000E+0000");  // diameter
    EXPECT_EQ(lines[kFirstSurfaceLine + 46], "0");                       // aspheric term count
    EXPECT_EQ(lines[kFirstSurfaceLine + 47], "0");                       // arbitrary-order term count
    EXPECT_EQ(lines[kFirstSurfaceLine + 55], "Round");
    EXPECT_EQ(lines[kFirstSurfaceLine + 66], "FALSE");  // AxisRotationOn
    EXPECT_EQ(lines[kFirstSurfaceLine + 76], "0");      // TraceMethod
    const int media = kFirstSurfaceLine + 77;
    EXPECT_EQ(lines[media + 2], "air");
    EXPECT_EQ(lines[media + 4], " 1.00000000000000E+0000");  // Index[d]
    EXPECT_EQ(lines[media + 46], "nd");                      // FirstLine
    EXPECT_EQ(lines[media + 47], "nd");                      // LastLine
    EXPECT_EQ(lines[media + 48], "nd");
    EXPECT_EQ(lines[media + 57], "nt");
    EXPECT_EQ(lines[media + 59], "1");                                         // StopSurface
    // After FirstLine, LastLine, the ten names, StopSurface and three more lines (media+46 to
    // +61), the 77-line object block fills media+62 to +138. The line after it is the object
    // distance.
    EXPECT_EQ(lines[media + 62 + 77], "-1.00000000000000E+0100");             // INFINITY
    // The six option lines close the file. In a default system only the fourth, RayRangeCheck, is
    // TRUE, which matches the positions n-6 (Afocal), n-3 and n-1 (FishEye) used later.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 6, lines.end()),
              (std::vector<std::string>{"FALSE", "FALSE", "FALSE", "TRUE", "FALSE", "FALSE"}));
}

TEST(LensTextFile, RichSystemRoundTripsAndSavesIdentically) {
    auto original = RichSystem();
    const std::string path = TempPath("rich.txt");
    SaveLensTextFile(path, *original);

    const auto lines = Lines(ReadWholeFile(path));
    EXPECT_EQ(lines[0], original->SystemName);  // trailing blanks written as they are
    EXPECT_NE(std::find(lines.begin(), lines.end(), "UpperOval"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Rect"), lines.end());
    // A FirstLine of 1 is stored as its label "nC", not as a number.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "nC"), lines.end());  // FirstLine 1

    TOptSystem loaded;
    // Seeds a slot that the file does not hold. After the load it reads 2, not 7, so
    // LoadLensTextFile resets the table instead of keeping it.
    loaded.SetLineIndex(3, 7);  // a load clears the slot table
    LoadLensTextFile(path, loaded);
    // Saving the loaded system must give the file's exact bytes, so nothing is lost or reformatted
    // on a second pass.
    EXPECT_EQ(LensTextBytes(loaded), ReadWholeFile(path));
    EXPECT_EQ(loaded.SystemName, original->SystemName);
    EXPECT_EQ(loaded.Medium(1).GlassName, "N-BK7 ");
    EXPECT_EQ(loaded.GetSurfaceCount(), 2);
    EXPECT_EQ(loaded.WavelengthCount, 3);
    EXPECT_EQ(loaded.GetLineIndex(3), 2);
    EXPECT_EQ(loaded.FirstLine, 1);
    EXPECT_EQ(loaded.LastLine, 2);
    EXPECT_EQ(loaded.LineNames[4], "x");
    EXPECT_EQ(loaded.StopSurface, 2);
    EXPECT_EQ(loaded.Surface(1).Radius, 25.8L);
    EXPECT_EQ(loaded.Surface(1).AsphericCoef[3], 3.125e-13L);
    EXPECT_EQ(loaded.Surface(1).FreeformZPower[2], 3);
    EXPECT_EQ(loaded.Surface(1).ApertureShape, ShapeUpperOval);
    EXPECT_EQ(loaded.Surface(1).TraceMethod, 3);
    EXPECT_EQ(loaded.Surface(1).SpareByte, 1);
    EXPECT_EQ(loaded.Surface(1).GetRotation(2, 3), -0.75L);
    EXPECT_EQ(loaded.Surface(2).ApertureShape, ShapeRect);
    // Surface 2 never had its radius set; it comes back as FlatRadius exactly, not as a large
    // finite number.
    EXPECT_EQ(loaded.Surface(2).Radius, FlatRadius);
    EXPECT_EQ(loaded.ObjectDistance, -1e100L);
    EXPECT_NEAR(static_cast<double>(loaded.SagBackFocus[9]), -1.0 / 3, 1e-15);
    EXPECT_EQ(loaded.Afocal, 1);
    EXPECT_EQ(loaded.FishEye, 1);
    EXPECT_EQ(loaded.RayRangeCheck, 0);
    std::filesystem::remove(path);
}

// Each binary example goes through text and back. Values written with 15 significant digits are
// compared within tolerances, and counts, names and flags are compared exactly.
TEST(LensTextFile, EveryExampleReadsBackWithTheSameData) {
    for (const char* file : {"singlet.lns", "achromat.lns", "cooke-triplet.lns", "double-gauss.lns"}) {
        SCOPED_TRACE(file);
        TOptSystem original;
        LoadLensDataFile(std::string(VELM_EXAMPLES_DIR) + "/" + file, original);
        const std::string path = TempPath(std::string(file) + ".txt");
        SaveLensTextFile(path, original);
        TOptSystem loaded;
        LoadLensTextFile(path, loaded);

        // Text holds 15 significant digits: the binary forms agree field by field
        // to that precision, and everything else exactly.
        TOptSystem rounded;
        rounded.Assign(original);
        const int n = original.GetSurfaceCount();
        EXPECT_EQ(loaded.GetSurfaceCount(), n);
        EXPECT_EQ(loaded.WavelengthCount, original.WavelengthCount);
        EXPECT_EQ(loaded.LastLine, original.LastLine);
        EXPECT_EQ(loaded.StopSurface, original.StopSurface);
        for (int i = 0; i <= n; ++i) {
            EXPECT_EQ(loaded.Medium(i).GlassName, original.Medium(i).GlassName);
            EXPECT_NEAR(static_cast<double>(loaded.Medium(i).Thickness),
                        static_cast<double>(original.Medium(i).Thickness), 1e-12);
            for (int l = 0; l < 10; ++l)
                EXPECT_NEAR(static_cast<double>(loaded.Medium(i).Index[l]),
                            static_cast<double>(original.Medium(i).Index[l]), 1e-14);
        }
        for (int i = 1; i <= n; ++i) {
            const Real r0 = original.Surface(i).Radius, r1 = loaded.Surface(i).Radius;
            // A flat radius must come back exactly as the special value. Other radii are compared
            // as a ratio, because their sizes differ too much for one absolute tolerance.
            if (r0 == FlatRadius) EXPECT_EQ(r1, FlatRadius);
            else EXPECT_NEAR(static_cast<double>(r1 / r0), 1.0, 1e-14);
            EXPECT_EQ(loaded.Surface(i).Diameter, original.Surface(i).Diameter);
        }
        for (int l = 0; l < 10; ++l) {
            EXPECT_NEAR(static_cast<double>(loaded.FocalLength[l]), static_cast<double>(original.FocalLength[l]),
                        1e-12);
            EXPECT_NEAR(static_cast<double>(loaded.BackFocus[l]), static_cast<double>(original.BackFocus[l]), 1e-12);
        }
        EXPECT_EQ(loaded.ObjectDistance, original.ObjectDistance);
        // Pointers to members let one loop compare the six option flags.
        for (auto field : {&TOptSystem::Afocal, &TOptSystem::NonCoaxial, &TOptSystem::SinMax,
                           &TOptSystem::RayRangeCheck, &TOptSystem::ApertureInput, &TOptSystem::FishEye})
            EXPECT_EQ(loaded.*field, original.*field);
        // Every stored field: the second text save is byte for byte the first.
        EXPECT_EQ(LensTextBytes(loaded), ReadWholeFile(path));
        std::filesystem::remove(path);
    }
}

TEST(LensTextFile, ValueWordsAsRead) {
    TOptSystem s;
    s.SetSurfaceCount(1);
    s.SetWavelengthCount(1);
    auto lines = Lines(LensTextBytes(s));
    const size_t n = lines.size();
    const int shape = kFirstSurfaceLine + 55;
    const int fresnelKind = kFirstSurfaceLine + 69;
    const int media = kFirstSurfaceLine + 77;
    lines[n - 6] = "false";   // Afocal: only "FALSE" is false
    lines[n - 3] = "FALSE";   // RayRangeCheck
    lines[n - 1] = "";        // FishEye: an empty line is true as well
    lines[shape] = "oval";    // not a shape word (case matters): the shape stays
    // 258 is 256 + 2, so only its low 8 bits survive and FresnelKind becomes 2; the words after
    // the number are ignored.
    lines[fresnelKind] = "258  trailing words";  // integers keep their low 8 bits
    lines[media + 46] = "nF";  // FirstLine
    lines[media + 47] = "xx";  // LastLine: unknown label, stays
    lines[media + 23] = "  12.5 mm";  // thickness of medium 1: blanks before, words after
    lines[kFirstSurfaceLine + 2] = "2.5e1";  // diameter in another number form
    const std::string path = TempPath("words.txt");
    WriteLines(path, lines);

    TOptSystem loaded;
    // The target is preset because LoadLensTextFileOver leaves a field alone when its line holds
    // an unknown word. "oval" and "xx" therefore keep Oval and 4.
    loaded.Surface(1).ApertureShape = ShapeOval;
    loaded.LastLine = 4;
    LoadLensTextFileOver(path, loaded);
    EXPECT_EQ(loaded.Afocal, 1);
    EXPECT_EQ(loaded.RayRangeCheck, 0);
    EXPECT_EQ(loaded.FishEye, 1);
    EXPECT_EQ(loaded.Surface(1).ApertureShape, ShapeOval);
    EXPECT_EQ(loaded.Surface(1).FresnelKind, 2);
    // "nF" maps to 2, just as "nC" mapped to 1 in the round-trip test.
    EXPECT_EQ(loaded.FirstLine, 2);
    EXPECT_EQ(loaded.LastLine, 4);
    EXPECT_EQ(loaded.Medium(1).Thickness, 12.5L);
    // "2.5e1" is accepted as 25, so the reader is not limited to the 23-character form it writes.
    EXPECT_EQ(loaded.Surface(1).Diameter, 25.0L);

    // The same file with LF line ends reads alike.
    WriteLines(path, lines, "\n");
    TOptSystem lfOnly;
    LoadLensTextFile(path, lfOnly);
    EXPECT_EQ(lfOnly.Afocal, 1);
    EXPECT_EQ(lfOnly.Medium(1).Thickness, 12.5L);
    std::filesystem::remove(path);
}

// Shape 7 has no word, yet the writer still emits a line for it. Reading that line gives
// ShapeRound, and the later values (obscuration, TraceMethod, the last option) prove that no line
// was skipped or shifted.
TEST(LensTextFile, ShapeWithoutAWordKeepsTheFileInStep) {
    auto s = RichSystem();
    s->Surface(1).ApertureShape = 7;
    const auto bytes = LensTextBytes(*s);
    const std::string path = TempPath("shape7.txt");
    WriteBytes(path, bytes);
    TOptSystem loaded;
    LoadLensTextFile(path, loaded);
    EXPECT_EQ(loaded.Surface(1).ApertureShape, ShapeRound);  // the cleared value
    EXPECT_EQ(loaded.Surface(1).CentralObscuration, s->Surface(1).CentralObscuration);
    EXPECT_EQ(loaded.Surface(1).TraceMethod, 3);
    EXPECT_EQ(loaded.FishEye, 1);
    std::filesystem::remove(path);
}

// Merging only overwrites what the file holds. Coefficients above the term count, surfaces above
// the surface count and the slot table all survive, while the surface count still becomes 2.
TEST(LensTextFile, MergeReadKeepsWhatTheFileDoesNotHold) {
    TOptSystem buffer;  // cleared: 64 surfaces
    buffer.Surface(1).AsphericCoef[5] = 7;
    buffer.Surface(3).Diameter = 9;
    buffer.SetLineIndex(1, 4);
    auto s = RichSystem();
    const std::string path = TempPath("over.txt");
    SaveLensTextFile(path, *s);
    LoadLensTextFileOver(path, buffer);
    EXPECT_EQ(buffer.GetSurfaceCount(), 2);
    EXPECT_EQ(buffer.Surface(1).AsphericCoef[5], 7);  // above the term count
    EXPECT_EQ(buffer.Surface(3).Diameter, 9);         // above the surface count
    EXPECT_EQ(buffer.GetLineIndex(1), 4);             // the slot table is not in the file
    std::filesystem::remove(path);
}

TEST(LensTextFile, BadFilesAreRefusedAndLeaveTheTargetUnchanged) {
    auto good = RichSystem();
    const auto bytes = LensTextBytes(*good);
    const auto lines = Lines(bytes);
    const int termCount = kFirstSurfaceLine + 46;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Replaces one line of the good file and joins the lines with CR LF again, so each case
    // differs from a valid file in exactly one place.
    auto edited = [&](size_t line, const std::string& text) {
        auto l = lines;
        l[line] = text;
        std::string all;
        for (const auto& x : l) all += x + "\r\n";
        return std::vector<uint8_t>(all.begin(), all.end());
    };
    cases.push_back({"empty file", {}});
    // 300 bytes end inside the first surface block. Dropping the last 8 bytes removes the final
    // option line and cuts into the one before it.
    cases.push_back({"cut in a surface block", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 300)});
    cases.push_back({"cut before the options", std::vector<uint8_t>(bytes.begin(), bytes.end() - 8)});
    cases.push_back({"surface count 0", edited(1, "0")});
    // 65 is one above the 64 surfaces a cleared system holds. 257 would come out as 1 if only the
    // low 8 bits were kept, so it must be refused rather than wrapped.
    cases.push_back({"surface count 65", edited(1, "65")});
    cases.push_back({"surface count 257", edited(1, "257")});
    cases.push_back({"surface count not a number", edited(1, "two")});
    cases.push_back({"wavelength count 11", edited(2, "11")});
    cases.push_back({"term count 33", edited(termCount, "33")});
    cases.push_back({"negative term count", edited(termCount, "-1")});
    cases.push_back({"number line with a word", edited(kFirstSurfaceLine + 1, "FLAT")});
    cases.push_back({"number with a comma", edited(kFirstSurfaceLine + 2, "25,4")});
    cases.push_back({"number out of range", edited(kFirstSurfaceLine + 2, "1e99999")});
    cases.push_back({"integer with a point", edited(termCount, "3.0")});
    const std::string binary = std::string(VELM_EXAMPLES_DIR) + "/singlet.lns";
    cases.push_back({"a lens data file", ReadWholeFile(binary)});

    const std::string path = TempPath("bad.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, c.bytes);
        TOptSystem target;
        target.SetSurfaceCount(1);
        target.SystemName = "unchanged";
        // The target's own saved bytes serve as its fingerprint. A load that changed any stored
        // field before failing would make this differ from the bytes after the attempt.
        const auto before = LensTextBytes(target);
        try {
            LoadLensTextFile(path, target);
            ADD_FAILURE() << "accepted";
        } catch (const EInOutError& e) {
            // The message must contain the file path, so a user can tell which file was refused.
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_EQ(LensTextBytes(target), before);
    }
    std::filesystem::remove(path);
    TOptSystem target;
    // A missing input file and an unwritable output directory raise the same EInOutError as a
    // malformed file.
    EXPECT_THROW(LoadLensTextFile(TempPath("does_not_exist.txt"), target), EInOutError);
    EXPECT_THROW(SaveLensTextFile("/nonexistent-dir/x.txt", target), EInOutError);
}

// Found by fuzzing: a zero byte in a number line cut the message short at the line's
// text; a long line filled the message box.
TEST(LensTextFile, NumberErrorsQuoteTheLineReadably) {
    auto good = RichSystem();
    const auto lines = Lines(LensTextBytes(*good));
    // A zero byte is quoted as '?', so it cannot end the message early. 200 sevens followed by x
    // are cut to 60 sevens and "...".
    for (const auto& [text, quoted] : {std::pair<std::string, std::string>{std::string("1\0" "5", 3), "'1?5'"},
                                       {std::string(200, '7') + "x", "'" + std::string(60, '7') + "...'"}}) {
        auto l = lines;
        l[kFirstSurfaceLine] = text;
        std::string all;
        for (const auto& x : l) all += x + "\r\n";
        TOptSystem target;
        try {
            // Reads from memory with a given name. The expected message names that name and the
            // 1-based line number, here kFirstSurfaceLine + 1 = 4.
            LoadLensTextBytes(std::vector<uint8_t>(all.begin(), all.end()), "bad.txt", target);
            ADD_FAILURE() << "accepted";
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), "Invalid lens text file \"bad.txt\", line " +
                                                 std::to_string(kFirstSurfaceLine + 1) +
                                                 ": invalid numeric format " + quoted);
        }
    }
}

TEST(LensTextFile, LineBreaksInsideTextsDoNotShiftTheFile) {
    auto s = RichSystem();
    // The CR and LF each come back as one blank, giving "two  lines", so the name stays on one
    // line. FishEye, read from the last line, shows that the lines after it did not shift.
    s->SystemName = "two\r\nlines";
    const std::string path = TempPath("breaks.txt");
    SaveLensTextFile(path, *s);
    TOptSystem loaded;
    LoadLensTextFile(path, loaded);
    EXPECT_EQ(loaded.SystemName, "two  lines");
    EXPECT_EQ(loaded.FishEye, 1);
    std::filesystem::remove(path);
}
