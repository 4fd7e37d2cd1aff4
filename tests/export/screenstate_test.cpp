// An export lays out a copy of the formula with the metrics of its own
// resolution: while it writes (watched at every write) and after it, the
// screen's resolution, scale, heights, width tables, the tree's layout, the
// window's display list and the off-screen image are exactly as before.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/Calc.h"
#include "display/DisplayList.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "editor/structs.h"
#include "editor/Commands.h"
#include "export/Savers.h"
#include "export/WriteEPS.h"
#include "platform/fault.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "support/env.h"
#include "support/platform_support.h"
#include "support/treebuild.h"

namespace {

// Every number of the screen's state an export could disturb.
std::vector<long> ScreenState() {
  std::vector<long> s = {(long)Resolution, (long)dpimult, (long)forhold, (long)dpiforhold, EqView.size.cx, EqView.size.cy};
  s.insert(s.end(), Heights, Heights + NumSizes);
  s.insert(s.end(), &FontWidth[0][0][0], &FontWidth[0][0][0] + NumFonts * NumSizes * NumCodes);
  s.insert(s.end(), &FontWidth255[0][0], &FontWidth255[0][0] + NumFonts * NumSizes);
  // The tree's layout, in the order of the window's boxes.
  for (const ItemBox& b : EqView.list.boxes) {
    const ItemStruct* it = b.item;
    s.insert(s.end(), {b.x, b.y, it->Xpos, it->Ypos, it->Width, it->Height, b.line->Xpos, b.line->Ypos, b.line->Ytop,
                       b.line->Ymin, b.line->Width, b.line->Height});
  }
  s.push_back((long)EqView.list.prims.size());
  platform::BitmapView v;
  if (platform::ViewBitmap(EqView.bitmap, &v) && v.bits)
    for (size_t i = 0; i < (size_t)v.stride * v.height; ++i) s.push_back(v.bits[i]);
  s.push_back((long)EqView.bitmap);
  return s;
}

std::vector<long> Expected;
int Watched = 0, Differed = 0;
void Watch() {
  ++Watched;
  if (ScreenState() != Expected) ++Differed;
}

class ScreenState_ : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartHeadless();
    GetVurkFonts();
    ReleaseFormula();
  }
  void SetUp() override {
    headless::Reset();
    Resolution = 100;
    CalcNewResolution();
    GetAllFontWidths();
  }
  void TearDown() override {
    fault::OnWrite = nullptr;
    tb::Clear();
    headless::Reset();
  }
};

TEST_F(ScreenState_, ExportsLeaveTheScreenAloneWhileAndAfterWriting) {
  using namespace tb;
  Install({Line({Char('x'), Script(Line({Char('2', SizeSmall)}), nullptr), Char('+'),
                 Fraction(Line({Root(Line({Char('3', SizeSmall)}), Line({Char('a')}))}), Line({Char('b')})),
                 Brackets(Line({Summa(Line({Char('n', SizeSmall)}), Line({Char('k', SizeSmall)}), Line({Char('k')}))}),
                          '(', ')')}),
           Line(Text("second line", SizeNormal))});
  CalcFormular();
  DrawView(EqView, 0);
  Expected = ScreenState();
  const std::string dir = testenv::ScratchDir("screenstate");
  struct Case {
    const char* id;
    ExportStatus (*run)(const std::string& path);
  } cases[] = {
      {"eps", [](const std::string& p) { return WriteEPSFile(p.c_str()); }},
      {"bmp300", [](const std::string& p) { return WriteBitmapFile(p.c_str(), 300); }},
      {"bmp72", [](const std::string& p) { return WriteBitmapFile(p.c_str(), 72); }},
      {"bmp100", [](const std::string& p) { return WriteBitmapFile(p.c_str(), 100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Watched = Differed = 0;
    fault::OnWrite = Watch;
    const ExportStatus status = c.run(dir + "/" + c.id);
    fault::OnWrite = nullptr;
    EXPECT_TRUE(status.ok) << status.message;
    EXPECT_GT(Watched, 0);
    EXPECT_EQ(Differed, 0);
    EXPECT_TRUE(ScreenState() == Expected);
  }
  EXPECT_TRUE(headless::Boxes.empty());
}

// A failed export reports its reason in the status (the text, then the file
// and the system's reason), shows no box of its own and writes nothing; the
// dialog export shows the status in "Save Error:".
TEST_F(ScreenState_, FailuresComeBackAsStatus) {
  tb::Install({tb::Line({tb::Char('x')})});
  CalcFormular();
  const std::string dir = testenv::ScratchDir("screenstate-fail");
  fault::FailWriteAt(1);
  ExportStatus s = WriteEPSFile((dir + "/a.eps").c_str());
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.message, "Unable to write file !! The file was not saved.\n" + dir + "/a.eps: No space left on device");
  EXPECT_TRUE(headless::Boxes.empty());
  EXPECT_NE(access((dir + "/a.eps").c_str(), F_OK), 0);
  s = WriteBitmapFile((dir + "/missing/b.bmp").c_str(), 300);
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.message.rfind("Unable to open file !!", 0), 0u) << s.message;
  fault::FailWriteAt(1);
  headless::FileAnswers = {dir + "/c.bmp"};
  SaveAsBitmap();
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "Save Error:");
  EXPECT_EQ(headless::Boxes[0].text,
            "Unable to write file !! The file was not saved.\n" + dir + "/c.bmp: No space left on device");
}

}  // namespace
