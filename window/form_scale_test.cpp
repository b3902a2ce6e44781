/*
 * Checks the scaling arithmetic on plain rects and fonts, then a real window built under several
 * application fonts. The expected window is a table of rects at scale 1; under a larger font each
 * edge must land within half a pixel of its table value times the ratio of line heights. The
 * window tests set the application's font before they build the window, and cleanup() puts the
 * starting font back, because later data functions copy whatever font the application has when
 * they run.
 */
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "fakes.h"
#include "form1.h"
#include "form_scale.h"
#include "test_working_dir.h"

using sorvelin::Form1;
using sorvelin::kLayoutFontPixels;
using sorvelin::layoutScale;
using sorvelin::scaledClientArea;
using sorvelin::scaledRect;
using sorvelin::testing::CallLog;
using sorvelin::testing::RecordingMessageBox;
using sorvelin::testing::TestWorkingDir;

namespace {

// The window's layout at the layout's font size: its client area and place, and each control.
const QRect kDesignClientArea(76, 101, 721, 334);
// One row of the expected layout: the object name that findChild() looks up, and the rect that
// geometry() must return at scale 1.
struct DesignedControl {
  const char* name;
  QRect rect;
};
const std::vector<DesignedControl> kDesignControls = {
    {"Text1", QRect(8, 8, 545, 33)},        {"Command1", QRect(560, 8, 153, 33)},
    {"List1", QRect(8, 48, 545, 238)},      {"datei1", QRect(560, 48, 153, 238)},
    {"Command2", QRect(8, 296, 233, 33)},   {"Command3", QRect(248, 296, 233, 33)},
    {"Command4", QRect(488, 296, 225, 33)},
};

// The application's font at `points` points.
QFont fontOfPoints(qreal points) {
  // A copy of the application's font with only its size replaced, so family and style stay those
  // the window will use.
  QFont font = QApplication::font();
  font.setPointSizeF(points);
  return font;
}

QFont fontOfPixels(int pixels) {
  // A pixel size does not depend on the screen's dots per inch, unlike the point size above.
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  return font;
}

qreal lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

// Whether each edge of `actual` lies within half a pixel of the edge of `designed` times `scale`.
bool edgesScaled(const QRect& actual, const QRect& designed, double scale) {
  // Rounding to the nearest pixel moves an edge by at most 0.5, reached at exact halves, hence the
  // inclusive bound.
  const auto near = [scale](int edge, int designedEdge) {
    return std::abs(edge - designedEdge * scale) <= 0.5;
  };
  return near(actual.x(), designed.x()) && near(actual.y(), designed.y()) &&
         near(actual.x() + actual.width(), designed.x() + designed.width()) &&
         near(actual.y() + actual.height(), designed.y() + designed.height());
}

QString describe(const QRect& rect) {
  return QStringLiteral("%1, %2, %3 by %4")
      .arg(rect.x())
      .arg(rect.y())
      .arg(rect.width())
      .arg(rect.height());
}

// The part of `button` in which its style draws the caption.
QRect captionRoom(QPushButton& button) {
  QStyleOptionButton option;
  // Takes over the button's rect, state and font metrics, from which the style works out the room
  // left inside its frame.
  option.initFrom(&button);
  option.text = button.text();
  return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
}

}  // namespace

// Qt Test runs the private slots in turn; a slot whose name ends in _data fills the rows for the
// test it is named after, and init() and cleanup() run around each row.
class FormScaleTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  void scaledRectRoundsEachEdge_data();
  void scaledRectRoundsEachEdge();
  void scaledRectKeepsNeighboursApart();
  void scaledClientAreaScalesSizeFromItsCorner_data();
  void scaledClientAreaScalesSizeFromItsCorner();
  void layoutScaleIsOneUpToTheLayoutSize_data();
  void layoutScaleIsOneUpToTheLayoutSize();
  void layoutScaleIsTheRatioOfLineHeights_data();
  void layoutScaleIsTheRatioOfLineHeights();
  void defaultFontIsTheLayoutSize();
  void form1KeepsItsLayoutUpToTheLayoutSize_data();
  void form1KeepsItsLayoutUpToTheLayoutSize();
  void form1GrowsWithALargerFont_data();
  void form1GrowsWithALargerFont();

 private:
  // A window over the scratch working directory in the application's font, shown and active.
  std::unique_ptr<Form1> shownForm();

  // The application's font before any test changes it.
  QFont startFont_;
  std::unique_ptr<TestWorkingDir> dir_;
  // Outlives every window made here, since the message box a window owns is built on it.
  CallLog log_;
};

void FormScaleTest::initTestCase() { startFont_ = QApplication::font(); }

void FormScaleTest::init() { dir_ = std::make_unique<TestWorkingDir>(); }

void FormScaleTest::cleanup() {
  // The test's window is a local of the test and is already gone here, so neither the font change
  // nor the removed directory reaches it.
  QApplication::setFont(startFont_);
  dir_.reset();
}

std::unique_ptr<Form1> FormScaleTest::shownForm() {
  // The window takes its font while it is built and shown, so a test must call
  // QApplication::setFont() before this.
  auto form = std::make_unique<Form1>(std::make_unique<RecordingMessageBox>(log_));
  form->show();
  if (!QTest::qWaitForWindowActive(form.get())) qWarning("the window did not become active");
  return form;
}

void FormScaleTest::scaledRectRoundsEachEdge_data() {
  QTest::addColumn<QRect>("rect");
  QTest::addColumn<double>("scale");
  QTest::addColumn<QRect>("scaled");
  QTest::newRow("1 keeps the rect") << QRect(8, 296, 233, 33) << 1.0 << QRect(8, 296, 233, 33);
  QTest::newRow("a whole factor") << QRect(8, 296, 233, 33) << 2.0 << QRect(16, 592, 466, 66);
  // Edges 13.33, 493.33, 401.67 and 548.33.
  QTest::newRow("edges to the nearest pixel")
      << QRect(8, 296, 233, 33) << 5.0 / 3 << QRect(13, 493, 389, 55);
  // The size alone would be 1.4 pixels, 1; the edges 1.4 and 2.8 are 1 and 3.
  QTest::newRow("the size follows its edges") << QRect(1, 1, 1, 1) << 1.4 << QRect(1, 1, 2, 2);
  // Edge 1.5 becomes 2 and edge 3 stays 3, which leaves a width of 1.
  QTest::newRow("halves away from zero") << QRect(1, 1, 1, 1) << 1.5 << QRect(2, 2, 1, 1);
  // Edges -4.5, -1.5 and -1.5, 1.5.
  QTest::newRow("left of and above the origin")
      << QRect(-3, -1, 2, 2) << 1.5 << QRect(-5, -2, 3, 4);
  // Both edges are 10 * 2 = 20, so their difference stays 0.
  QTest::newRow("an empty rect stays empty") << QRect(10, 10, 0, 0) << 2.0 << QRect(20, 20, 0, 0);
}

void FormScaleTest::scaledRectRoundsEachEdge() {
  QFETCH(QRect, rect);
  QFETCH(double, scale);
  QFETCH(QRect, scaled);
  QCOMPARE(scaledRect(rect, scale), scaled);
}

// The window's bottom row, three buttons 7 pixels apart: at no factor do two of them overlap, and
// each gap stays within a pixel of the gap scaled.
void FormScaleTest::scaledRectKeepsNeighboursApart() {
  const QRect row[] = {QRect(8, 296, 233, 33), QRect(248, 296, 233, 33), QRect(488, 296, 225, 33)};
  // Factors 1.00 to 4.00 in steps of 0.01, each computed from an integer so that no error adds up.
  for (int step = 100; step <= 400; ++step) {
    const double scale = step / 100.0;
    for (int i = 0; i + 1 < 3; ++i) {
      const QRect left = scaledRect(row[i], scale);
      const QRect right = scaledRect(row[i + 1], scale);
      // QRect::right() is the last column inside the rect, one less than the edge meant here, so
      // the edge is x plus width.
      const int gap = right.x() - (left.x() + left.width());
      QVERIFY2(!left.intersects(right), qPrintable(QStringLiteral("at %1").arg(scale)));
      // Two edges are rounded, each by half a pixel at most and halves in the same direction, so
      // the gap is off by less than 1. At 1.5 the edges 361.5 and 372 become 362 and 372: a gap of
      // 10 for 10.5.
      QVERIFY2(std::abs(gap - 7 * scale) < 1, qPrintable(QStringLiteral("at %1").arg(scale)));
      QCOMPARE(right.y(), left.y());
      QCOMPARE(right.height(), left.height());
    }
  }
}

void FormScaleTest::scaledClientAreaScalesSizeFromItsCorner_data() {
  QTest::addColumn<QRect>("area");
  QTest::addColumn<double>("scale");
  QTest::addColumn<QRect>("scaled");
  QTest::newRow("1 keeps the area") << kDesignClientArea << 1.0 << kDesignClientArea;
  // Place 126.67, 168.33; size 1201.67 by 556.67, where the edges on the screen, 1328.33 and
  // 725.33, would give 1201 by 557.
  QTest::newRow("place and size on their own")
      << kDesignClientArea << 5.0 / 3 << QRect(127, 168, 1202, 557);
}

void FormScaleTest::scaledClientAreaScalesSizeFromItsCorner() {
  QFETCH(QRect, area);
  QFETCH(double, scale);
  QFETCH(QRect, scaled);
  QCOMPARE(scaledClientArea(area, scale), scaled);
}

void FormScaleTest::layoutScaleIsOneUpToTheLayoutSize_data() {
  QTest::addColumn<QFont>("font");
  QTest::newRow("the layout's size") << fontOfPixels(kLayoutFontPixels);
  QTest::newRow("9 pt at 96 dpi") << fontOfPoints(9);
  QTest::newRow("7 pt") << fontOfPoints(7);
  // The smallest pixel size; the factor must not drop below 1 even here.
  QTest::newRow("1 px") << fontOfPixels(1);
}

void FormScaleTest::layoutScaleIsOneUpToTheLayoutSize() {
  QFETCH(QFont, font);
  QCOMPARE(layoutScale(font), 1.0);
}

void FormScaleTest::layoutScaleIsTheRatioOfLineHeights_data() {
  QTest::addColumn<QFont>("font");
  QTest::addColumn<int>("pixels");
  QTest::newRow("13 px") << fontOfPixels(13) << 13;
  QTest::newRow("15 pt") << fontOfPoints(15) << 20;
  QTest::newRow("36 px") << fontOfPixels(36) << 36;
}

void FormScaleTest::layoutScaleIsTheRatioOfLineHeights() {
  QFETCH(QFont, font);
  QFETCH(int, pixels);
  // Pins the resolved size first: 15 points at 96 dots per inch are 15 * 96 / 72 = 20 pixels. On a
  // screen with another density this fails before the ratio is looked at.
  QCOMPARE(QFontInfo(font).pixelSize(), pixels);
  const double scale = layoutScale(font);
  QCOMPARE(scale, lineHeight(font) / lineHeight(fontOfPixels(kLayoutFontPixels)));
  // Lines grow about as the size does; hinting rounds their ascent and descent.
  const double sizeRatio = double(pixels) / kLayoutFontPixels;
  // Within a tenth of the size ratio: at 20 pixels that is 1.667, so 1.5 to 1.833 passes.
  QVERIFY2(std::abs(scale - sizeRatio) <= 0.1 * sizeRatio, qPrintable(QString::number(scale)));
}

// The layout's size is the one the platform gives when nothing sets a font: the window's own
// layout checks run at it.
void FormScaleTest::defaultFontIsTheLayoutSize() {
  // QFontInfo gives the size really used; QFont::pixelSize() is -1 for a font set in points.
  QCOMPARE(QFontInfo(QApplication::font()).pixelSize(), kLayoutFontPixels);
  QCOMPARE(layoutScale(QApplication::font()), 1.0);
}

void FormScaleTest::form1KeepsItsLayoutUpToTheLayoutSize_data() {
  QTest::addColumn<QFont>("font");
  QTest::newRow("default font") << QApplication::font();
  QTest::newRow("9 pt") << fontOfPoints(9);
  QTest::newRow("7 pt") << fontOfPoints(7);
}

void FormScaleTest::form1KeepsItsLayoutUpToTheLayoutSize() {
  QFETCH(QFont, font);
  QApplication::setFont(font);
  auto form = shownForm();
  QCOMPARE(form->geometry(), kDesignClientArea);
  // Equal minimum and maximum sizes keep the user from resizing the window, whose controls have
  // fixed places.
  QCOMPARE(form->minimumSize(), kDesignClientArea.size());
  QCOMPARE(form->maximumSize(), kDesignClientArea.size());
  for (const DesignedControl& control : kDesignControls) {
    auto* widget = form->findChild<QWidget*>(control.name);
    QVERIFY2(widget, control.name);
    QCOMPARE(widget->geometry(), control.rect);
  }
}

void FormScaleTest::form1GrowsWithALargerFont_data() {
  QTest::addColumn<QFont>("font");
  QTest::newRow("11 pt") << fontOfPoints(11);
  QTest::newRow("15 pt") << fontOfPoints(15);
  QTest::newRow("24 pt") << fontOfPoints(24);
}

void FormScaleTest::form1GrowsWithALargerFont() {
  QFETCH(QFont, font);
  QApplication::setFont(font);
  // Worked out here from the line heights instead of by layoutScale(), so that a mistake there
  // cannot hide in the expected value.
  const double scale = lineHeight(font) / lineHeight(fontOfPixels(kLayoutFontPixels));
  // Makes sure the font really is larger; at a factor of 1 an unscaled window would pass the edge
  // checks below.
  QVERIFY(scale > 1.1);
  auto form = shownForm();

  const QRect area = form->geometry();
  // With an empty size, all four edges fall on the top left corner, so this checks the place
  // alone.
  QVERIFY2(edgesScaled(QRect(area.topLeft(), QSize(0, 0)),
                       QRect(kDesignClientArea.topLeft(), QSize(0, 0)), scale),
           qPrintable(describe(area)));
  // The size is measured from the window's own corner, as scaledClientArea() rounds it; the edges
  // on the screen could differ by a pixel.
  QVERIFY2(
      edgesScaled(QRect(QPoint(), area.size()), QRect(QPoint(), kDesignClientArea.size()), scale),
      qPrintable(describe(area)));
  QCOMPARE(form->minimumSize(), area.size());
  QCOMPARE(form->maximumSize(), area.size());

  // The controls already checked; comparing each new one with these covers every pair once.
  std::vector<QWidget*> widgets;
  for (const DesignedControl& control : kDesignControls) {
    auto* widget = form->findChild<QWidget*>(control.name);
    QVERIFY2(widget, control.name);
    const QRect rect = widget->geometry();
    QVERIFY2(edgesScaled(rect, control.rect, scale),
             qPrintable(QStringLiteral("%1 at %2").arg(control.name, describe(rect))));
    QVERIFY2(form->rect().contains(rect), control.name);
    for (QWidget* other : widgets)
      QVERIFY2(!other->geometry().intersects(rect),
               qPrintable(other->objectName() + QStringLiteral(" overlaps ") + control.name));
    widgets.push_back(widget);

    // The metrics of the font the control really has, so a control that did not take the larger
    // font is measured as it is.
    const QFontMetrics metrics = widget->fontMetrics();
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      // The caption must fit inside the button's frame, not merely within its outer rect.
      const QRect room = captionRoom(*button);
      const int width = metrics.horizontalAdvance(button->text());
      QVERIFY2(width <= room.width(), qPrintable(QStringLiteral("%1: %2 pixels of caption in %3")
                                                     .arg(control.name)
                                                     .arg(width)
                                                     .arg(room.width())));
      QVERIFY2(metrics.height() <= room.height(), control.name);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      // The hint's height covers a line of text with the edit's frame and margins, so a lower edit
      // would cut its text.
      QVERIFY2(edit->minimumSizeHint().height() <= edit->height(), control.name);
    }
  }
}

QTEST_MAIN(FormScaleTest)
#include "form_scale_test.moc"
