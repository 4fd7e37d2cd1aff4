// Exports that reopen: seeded random formulas exported as EPS and LaTeX and
// loaded back are the same tree and layout; the exports stay what the real
// tools read (Ghostscript renders the EPS, latex compiles the fragment); the
// reader finds the formula in an SVG, PNG and PDF made the way
// export/Embed.h lays down (the PNG by ImageMagick, the PDF by Ghostscript,
// the SVG checked by xmllint) and names what is wrong with a damaged one;
// an export of a formula too large for Load is refused before it is written.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "editor/FileOps.h"
#include "editor/Commands.h"
#include "export/Cairo.h"
#include "export/Embed.h"
#include "export/FormulaFile.h"
#include "export/WriteEPS.h"
#include "export/WriteTeX.h"
#include "formula/File.h"
#include "support/env.h"
#include "support/randomedit.h"
#include "tests/editor/editor_fixture.h"

namespace {

using testenv::Shell;

void RequireTool(const char* tool) {
  ASSERT_EQ(system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()), 0) << tool << " is not installed";
}

class EmbedTest : public EditorTest {
 protected:
  static std::string Settled() {
    CalcFormular();
    RedrawView();
    CalcFormular();
    return treecheck::Fields();
  }
  static void Export(void (*save)(), const std::string& path) {
    headless::FileAnswers = {path};
    save();
    ASSERT_TRUE(headless::Boxes.empty()) << headless::Boxes[0].text;
  }
  static void LoadBack(const std::string& path) {
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(LoadFormulaFile(path, &error, &warnings)) << error;
    EXPECT_TRUE(warnings.empty());
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
};

// Random formulas through EPS and LaTeX: loaded back, the same tree.
TEST_F(EmbedTest, RandomFormulasReopenFromEpsAndLatex) {
  const std::string dir = testenv::ScratchDir("embed_random");
  for (unsigned seed : {21u, 22u}) {
    ASSERT_EQ(NewFormula(), 1);
    std::mt19937 rng(seed);
    for (int step = 1; step <= 1500; ++step) {
      randomedit::Event(rng);
      if (step % 100 != 0) continue;
      SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
      headless::Boxes.clear();
      const std::string before = Settled();
      Export(SaveAsEPS, dir + "/r.eps");
      Export(SaveAsTEX, dir + "/r.tex");
      ASSERT_EQ(NewFormula(), 1);
      LoadBack(dir + "/r.eps");
      ASSERT_TREE_OK();
      ASSERT_EQ(Settled(), before);
      ASSERT_EQ(NewFormula(), 1);
      LoadBack(dir + "/r.tex");
      ASSERT_TREE_OK();
      ASSERT_EQ(Settled(), before);
      if (treecheck::Records() > 300) {
        ASSERT_EQ(NewFormula(), 1);
      }
    }
  }
}

// The carrying exports are still what the tools read: Ghostscript renders the
// EPS without an error, latex compiles a document that inputs the fragment.
TEST_F(EmbedTest, ToolsReadTheCarryingExports) {
  RequireTool("gs");
  RequireTool("latex");
  const std::string dir = testenv::ScratchDir("embed_tools");
  Type("x");
  F(3);
  Type("2");
  Grey(keys::Right);
  CreateRowsColumn(2, 2);
  Type("a");
  Export(SaveAsEPS, dir + "/f.eps");
  Export(SaveAsTEX, dir + "/f.tex");
  const std::string eps = testenv::ReadFile(dir + "/f.eps");
  ASSERT_NE(eps.find("%%EndComments\n%Vurk2-Formula-Begin 1\n%"), std::string::npos);
  int status;
  std::string out = Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pngmono -r72 -sOutputFile='" + dir +
                            "/f.png' '" + dir + "/f.eps'",
                        &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "");
  Write(dir + "/doc.tex", "\\documentclass{article}\n\\begin{document}\n\\input{f.tex}\n\\end{document}\n");
  out = Shell("cd '" + dir + "' && latex -interaction=nonstopmode -halt-on-error doc.tex", &status);
  EXPECT_EQ(status, 0) << out;
}

// An SVG with the metadata element (well-formed for xmllint), a PNG that
// ImageMagick made with our iTXt chunk spliced in (ImageMagick still reads
// it without a warning), a PDF whose keywords Ghostscript set: each reopens.
TEST_F(EmbedTest, SvgPngAndPdfReopen) {
  RequireTool("xmllint");
  RequireTool("convert");
  RequireTool("identify");
  RequireTool("gs");
  const std::string dir = testenv::ScratchDir("embed_other");
  Type("ab");
  F(5);
  Type("c");
  const std::string shape = "abFrac{c,|,}.";
  const std::string payload = EmbeddedFormulaPayload(Formular);
  int status;

  Write(dir + "/f.svg",
        "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">\n"
        "<metadata><vurk2:formula xmlns:vurk2=\"urn:x-vurk2:formula\" version=\"1\" encoding=\"base64\">\n" +
            payload.substr(0, 40) + "\n" + payload.substr(40) + "\n</vurk2:formula></metadata>\n<rect width=\"1\" height=\"1\"/>\n</svg>\n");
  std::string out = Shell("xmllint --noout '" + dir + "/f.svg'", &status);
  ASSERT_EQ(status, 0) << out;

  out = Shell("convert -size 8x8 xc:white -monochrome '" + dir + "/plain.png'", &status);
  ASSERT_EQ(status, 0) << out;
  std::string png = testenv::ReadFile(dir + "/plain.png");
  ASSERT_GT(png.size(), 33u);
  std::string data = std::string(EmbedKeyword) + std::string("\0\0\0\0\0", 5) + payload;
  std::string chunk = "iTXt" + data;
  unsigned long crc = 0xFFFFFFFFul;
  for (unsigned char c : chunk) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320ul & (0ul - (crc & 1ul)));
  }
  crc ^= 0xFFFFFFFFul;
  auto be32 = [](unsigned long v) {
    return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
  };
  png.insert(33, be32(data.size()) + chunk + be32(crc));  // right after IHDR
  Write(dir + "/f.png", png);
  out = Shell("identify -regard-warnings '" + dir + "/f.png'", &status);  // libpng checks every chunk's CRC
  ASSERT_EQ(status, 0) << out;

  out = Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile='" + dir +
                "/f.pdf' -c \"[ /Keywords (vurk2-formula:" + payload + ") /DOCINFO pdfmark showpage\"",
            &status);
  ASSERT_EQ(status, 0) << out;

  out = Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile='" + dir +
                "/g.pdf' -c \"[ /Vurk2Formula (" + payload + ") /DOCINFO pdfmark showpage\"",
            &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_NE(testenv::ReadFile(dir + "/g.pdf").find("/Vurk2Formula"), std::string::npos) << "gs kept no custom entry";

  for (const char* name : {"f.svg", "f.png", "f.pdf", "g.pdf"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(NewFormula(), 1);
    LoadBack(dir + "/" + name);
    EXPECT_EQ(Dump(), shape.substr(0, shape.size() - 1) + "^.");
    EXPECT_TREE_OK();
    EXPECT_EQ(FormulaFileName, "");
  }

  // Damaged carriers: each refused with what is wrong.
  std::string badCrc = png;
  badCrc[33 + 8 + std::strlen(EmbedKeyword) + 6] ^= 1;
  std::string cutPng = png.substr(0, 40);
  std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\n" + std::string(EmbedBeginLine) + "\n%" + payload + "\n";
  const struct {
    const char* file;
    std::string bytes;
    const char* what;
  } rows[] = {
      {"crc.png", badCrc, "the embedded formula is damaged (bad chunk checksum)"},
      {"cut.png", cutPng, "the PNG file is damaged (its chunks are cut short)"},
      {"plain.png", testenv::ReadFile(dir + "/plain.png"),
       "no formula in this file (neither a .vurk file nor an export carrying one)"},
      {"noend.eps", eps, "the embedded formula is damaged (its end line is missing)"},
      {"notb64.eps", eps + "%!!\n" + EmbedEndLine + "\n", "the embedded formula is damaged (not base64)"},
      {"junk.tex", "%\n" + std::string(EmbedBeginLine) + "\n%AAAA*\n" + EmbedEndLine + "\n",
       "the embedded formula is damaged (not base64)"},
      {"open.svg", "<svg><metadata><vurk2:formula>" + payload, "the embedded formula is damaged (its element is not closed)"},
      {"open.pdf", "%PDF-1.4\n1 0 obj << /Vurk2Formula (" + payload, "the embedded formula is damaged (its /Vurk2Formula string is not closed)"},
      {"other.svg", "<svg><metadata><vurk2:formula>" + Base64Encode("{\"format\":1}") + "</vurk2:formula></metadata></svg>",
       "not a Vurk/2 formula (\"format\" is not \"vurk2\")"},
  };
  Type("keep");
  const std::string before = Dump();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string path = dir + "/" + row.file;
    Write(path, row.bytes);
    std::string error;
    EXPECT_FALSE(LoadFormulaFile(path, &error, nullptr));
    EXPECT_EQ(error, "Cannot load " + path + ": " + row.what);
    EXPECT_EQ(Dump(), before);
  }
}

// A formula of more items than Load reads: every carrying export's Save-As
// shows Save's refusal in its "Save Error:" box and writes nothing.
TEST_F(EmbedTest, ExportsOfTooLargeAFormulaAreRefused) {
  const std::string dir = testenv::ScratchDir("embed_limit");
  // The largest formula a file holds, loaded, and one key more.
  std::string text = "{\"format\":\"vurk2\",\"version\":1,\"lines\":[{\"items\":[";
  for (unsigned i = 0; i + 1 < MaxFileItems; ++i)
    text += std::string(i ? "," : "") + "{\"type\":\"char\",\"font\":0,\"size\":0,\"value\":120,\"accent\":0,\"parentes\":0}";
  text += "],\"end\":{\"type\":\"none\",\"font\":0,\"size\":0}}]}";
  FormelStruct big;
  std::string error;
  ASSERT_TRUE(FormulaFromJson(text, &big, &error, nullptr, Heights)) << error;
  ReplaceFormula(big);
  Type("x");
  const struct {
    const char* file;
    void (*save)();
  } rows[] = {{"f.eps", SaveAsEPS}, {"f.tex", SaveAsTEX}, {"f.png", SaveAsPNG}, {"f.svg", SaveAsSVG}, {"f.pdf", SaveAsPDF}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string path = dir + "/" + row.file;
    headless::Boxes.clear();
    headless::FileAnswers = {path};
    row.save();
    ASSERT_EQ(headless::Boxes.size(), 1u);
    EXPECT_EQ(headless::Boxes[0].title, "Save Error:");
    EXPECT_EQ(headless::Boxes[0].text, "Cannot save " + path +
                                           ": the formula has more than 100000 items, more than a file can hold; "
                                           "nothing was written");
    EXPECT_NE(access(path.c_str(), F_OK), 0);
  }
}

}  // namespace
