/*
 * Tests CurveEditor windows on a UiTestScene: the list of curve-driven plugs, the CECurveView
 * mapping between world coordinates and pixels, its mouse editing of keys, its zoom, pan and
 * framing, its painting, and how windows close when their nodes go. animate() wires clock to curve
 * to plug, so curves can be made under any node. viewOn() opens an editor on a curve and fixes its
 * view at 400 × 400 over the default [-10, 10] window, which makes 20 pixels per world unit and
 * every pixel check below a short sum. The fixture destructor removes all editor windows between
 * tests.
 */
#include "EditorProbe.h"
#include "UiTestScene.h"

#include "commands/Command.h"
#include "scene/NCurve.h"
#include "ui/CECurveView.h"
#include "ui/CEDataItem.h"
#include "ui/CEDataView.h"
#include "ui/CurveCentralWidget.h"
#include "ui/CurveEditor.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <list>

namespace {

class CurveEditorTest : public ::testing::Test {
protected:
    // Every window the test opened is removed here, so none carries into the next test.
    ~CurveEditorTest() override { EditorWindows::deleteAll(); }

    // A curve under parent driving parent's plug, fed by the clock as "setkey" makes them.
    static DagNode* animate(DagNode* parent, const char* plug) {
        DagNode* curve = Command::execute(String("new -type Curve -path ") + parent->path());
        // fd of the clock feeds the curve's x, and the curve's y drives the named plug of parent.
        DagNode::connect(UiTestScene::clock(), "fd", curve, "x");
        Plug::connect(curve->plug("y"), parent->plug(plug));
        return curve;
    }
    static QStringList labels(CurveEditor* editor) {
        QStringList list;
        for (CEDataItem* item : editor->central()->dataView()->items()) list << item->label().c_str();
        return list;
    }
    static std::list<Pnt2d> keys(DagNode* curve) { return curve->getPnt2dList("ci"); }

    // A view of 400 x 400 pixels on the default window [-10, 10] x [-10, 10], showing curve.
    CECurveView* viewOn(DagNode* curve) {
        editor = CurveEditor::open(curve);
        CECurveView* view = editor->central()->curveView();
        view->setFixedSize(400, 400);
        // The last listed item is marked selected and made the view's curve, so clicks in the view
        // edit its keys.
        editor->central()->dataView()->items().back()->setSelected(true);
        view->setCurve(editor->central()->dataView()->items().back());
        return view;
    }
    static void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons held, Qt::KeyboardModifiers mods) {
        QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, mods);
        QCoreApplication::sendEvent(w, &event);
    }

    UiTestScene scene;
    DagNode* transform = Command::execute("new -type Transform");
    CurveEditor* editor = nullptr;
};

TEST_F(CurveEditorTest, MapsWorldAndPixelsWithTruncation) {
    CECurveView view(nullptr, nullptr);
    view.resize(400, 400);
    // At 20 pixels per world unit, the x pixel is (x + 10) × 20 and the y pixel is (10 − y) × 20,
    // each truncated toward zero.
    EXPECT_EQ(view.toPixelX(-10), 0);
    EXPECT_EQ(view.toPixelX(10), 400);
    EXPECT_EQ(view.toPixelX(0), 200);
    EXPECT_EQ(view.toPixelX(-10.01), 0);  // -0.2 truncates toward zero
    // (-10.25 + 10) × 20 is exactly -5.
    EXPECT_EQ(view.toPixelX(-10.25), -5);
    EXPECT_EQ(view.toPixelY(10), 0);
    EXPECT_EQ(view.toPixelY(-10), 400);
    // (10 − 2.5) × 20 = 150.
    EXPECT_EQ(view.toPixelY(2.5), 150);
    // 300 / 20 − 10 = 5 and 10 − 100 / 20 = 5.
    EXPECT_EQ(view.toWorld(QPoint(300, 100)), Pnt2d(5, 5));
    EXPECT_EQ(view.toWorldY(400), -10.0);
    // Far outside the window (and even at a window of no width) pixels stay defined.
    EXPECT_LT(view.toPixelX(1e300), 1 << 23);
    // A window of zero width must still map to a defined pixel, here 0.
    view.setWorldWindow(0, 0, 0, 0);
    EXPECT_EQ(view.toPixelX(0), 0);
}

TEST_F(CurveEditorTest, GridStepIsTheLargestSeriesTermBelowTheSpan) {
    const std::pair<double, double> cases[] = {{0.3, 1},  {1, 1},   {2, 1},    {2.01, 2},  {5, 2},
                                               {5.5, 5},  {11, 10}, {50, 20},  {60, 50},   {101, 100},
                                               {501, 500}};
    // The terms run 1, 2, 5, 10, 20, 50 and so on, and the step is the largest strictly below the
    // span, never under 1: span 2 gives 1, 2.01 gives 2, 5.5 gives 5, and 0.3 or 1 still give 1.
    for (const auto& c : cases) EXPECT_EQ(CECurveView::gridStep(c.first), c.second) << c.first;
    // An infinite span gives a huge but finite step, and NaN falls back to 1.
    EXPECT_GT(CECurveView::gridStep(INFINITY), 1e300);
    EXPECT_EQ(CECurveView::gridStep(NAN), 1.0);
}

TEST_F(CurveEditorTest, ListsCurveDrivenPlugsOfParentNodeAndChildren) {
    DagNode* tx = animate(transform, "tx");
    auto* child = new EditorProbe(transform, "Child");
    animate(child, "amount");
    animate(transform, "rx");

    CurveEditor* onTransform = CurveEditor::open(transform);
    EXPECT_EQ(onTransform->windowTitle(), "Curve Editor");
    // The node's own plugs, tx then rx, come before the child's amount, whatever the order the
    // curves were made in.
    EXPECT_EQ(labels(onTransform), QStringList({"tx", "rx", "amount"}));

    CurveEditor* onCurve = CurveEditor::open(tx);
    // Opened on the curve tx the list is tx, rx and y(x), and a window opened on the clock lists
    // nothing.
    EXPECT_EQ(labels(onCurve), QStringList({"tx", "rx", "y(x)"}));
    EXPECT_TRUE(labels(CurveEditor::open(UiTestScene::clock())).isEmpty());
    // Registered with the node and with every listed curve.
    EXPECT_TRUE(EditorWindows::registeredWith(transform->dataBlock(), onTransform));
    EXPECT_TRUE(EditorWindows::registeredWith(tx->dataBlock(), onTransform));
}

TEST_F(CurveEditorTest, ClickingAnEntrySelectsItAndShowsItsCurve) {
    DagNode* tx = animate(transform, "tx");
    DagNode* ty = animate(transform, "ty");
    CurveEditor* e = CurveEditor::open(transform);
    CEDataItem* first = e->central()->dataView()->items()[0];
    CEDataItem* second = e->central()->dataView()->items()[1];
    CECurveView* view = e->central()->curveView();
    EXPECT_EQ(view->currentItem(), nullptr);
    // A left click marks the first entry, sets its curve's sel to 1 and shows that curve in the
    // view.
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_TRUE(first->isSelected());
    EXPECT_EQ(tx->getInt("sel"), 1);
    EXPECT_EQ(view->currentItem(), first);
    QTest::mouseClick(first, Qt::LeftButton);  // clears the mark only
    EXPECT_FALSE(first->isSelected());
    EXPECT_EQ(view->currentItem(), first);
    EXPECT_EQ(tx->getInt("sel"), 1);
    QTest::mouseClick(first, Qt::LeftButton);
    // After the first entry is marked again, a right click on the second shows that curve and sets
    // its sel, and the first entry loses its mark.
    QTest::mouseClick(second, Qt::RightButton);
    EXPECT_FALSE(first->isSelected());
    EXPECT_EQ(view->currentItem(), second);
    EXPECT_EQ(ty->getInt("sel"), 1);
}

TEST_F(CurveEditorTest, LeftClickAddsOrRemovesKeys) {
    DagNode* curve = animate(transform, "tx");
    CECurveView* view = viewOn(curve);
    // Pixel (300, 100) is world (5, 5), so a click there adds that key.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(300, 100));
    EXPECT_EQ(keys(curve), (std::list<Pnt2d>{{5, 5}}));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(304, 100));  // 4 pixels away: a new key
    EXPECT_EQ(keys(curve).size(), 2u);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(297, 103));  // 3 away on both axes
    // The click 3 pixels from (5, 5) on both axes removed that key and left only the one at x 304.
    EXPECT_EQ(keys(curve), (std::list<Pnt2d>{{view->toWorldX(304), 5}}));
    // Neither a control click nor a right click on empty space adds a key.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, QPoint(100, 100));
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(keys(curve).size(), 1u);
    // Two keys at one x: a click on them takes the first.
    NCurve::setKey(curve, Pnt2d(view->toWorldX(304), 2));
    const Pnt2d first = keys(curve).front();
    // A click on the shared pixel removes only the first key, so one key with a different value
    // stays.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->toPixel(first));
    EXPECT_EQ(keys(curve).size(), 1u);
    EXPECT_NE(keys(curve).front(), first);
}

TEST_F(CurveEditorTest, ControlDragZoomsAndPans) {
    CECurveView* view = viewOn(animate(transform, "tx"));
    // Control with the left button zooms: dragging up 10 pixels scales the window about its centre
    // by 1.01 to the power 10.
    sendMouse(view, QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton, Qt::LeftButton,
              Qt::ControlModifier);
    sendMouse(view, QEvent::MouseMove, {200, 190}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    const double a = std::pow(1.01, 10);
    EXPECT_DOUBLE_EQ(view->xMax(), 10 * a);
    EXPECT_DOUBLE_EQ(view->yMin(), -10 * a);

    view->setWorldWindow(-10, -10, 10, 10);
    // Control with the middle button pans: from the last recorded move at (200, 190), 20 pixels
    // right is 1 world unit and 10 up is 0.5, which moves the window to xMin −11 and yMax 9.5.
    sendMouse(view, QEvent::MouseMove, {220, 180}, Qt::NoButton, Qt::MiddleButton, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view->xMin(), -11.0);  // the plot follows the pointer
    EXPECT_DOUBLE_EQ(view->yMax(), 9.5);  // from the last recorded move

    view->setWorldWindow(-10, -10, 10, 10);
    // Control with the right button zooms each axis on its own: from (220, 180), 10 pixels right
    // shrinks x by 1.01 to the power −10 and 10 down grows y by 1.01 to the power 10.
    sendMouse(view, QEvent::MouseMove, {230, 190}, Qt::NoButton, Qt::RightButton, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view->xMax(), 10 * std::pow(1.01, -10));
    EXPECT_DOUBLE_EQ(view->yMax(), 10 * std::pow(1.01, 10));

    view->setWorldWindow(-10, -10, 10, 10);
    // Without control a drag leaves the window as it was.
    sendMouse(view, QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(view->xMax(), 10.0);
}

TEST_F(CurveEditorTest, FrameFitsTheKeysWithAMargin) {
    DagNode* curve = animate(transform, "tx");
    CECurveView* view = viewOn(curve);
    NCurve::setKey(curve, Pnt2d(0, 0));
    view->frameView();  // one key: unchanged
    EXPECT_EQ(view->xMax(), 10.0);
    NCurve::setKey(curve, Pnt2d(10, 0));
    view->frameView();  // no height: unchanged
    EXPECT_EQ(view->xMax(), 10.0);
    NCurve::setKey(curve, Pnt2d(4, 5));
    QTest::keyClick(view, Qt::Key_Space);
    // The keys span x 0..10 and y 0..5, so Space centres the window on (5, 2.5) and grows each
    // half-size by 1.04060401, which is 1.01 to the fourth power.
    EXPECT_DOUBLE_EQ(view->xMin(), 5 - 5 * 1.04060401);
    EXPECT_DOUBLE_EQ(view->xMax(), 5 + 5 * 1.04060401);
    EXPECT_DOUBLE_EQ(view->yMax(), 2.5 + 2.5 * 1.04060401);
}

TEST_F(CurveEditorTest, PaintsFrameRangeAndCurve) {
    DagNode* curve = animate(transform, "tx");
    CECurveView* view = viewOn(curve);
    const QColor light(230, 230, 230), mid(189, 189, 189);
    QImage empty = view->grab().toImage();
    // Column 110 is world x −4.5, before frame 0; column 310 is 5.5, inside the clock's range; row
    // 200 is world y 0.
    EXPECT_EQ(empty.pixelColor(110, 50), light);  // before the start frame 0
    EXPECT_EQ(empty.pixelColor(310, 50), mid);    // inside 0..100
    EXPECT_EQ(empty.pixelColor(310, 200), QColor(128, 128, 128));  // the x axis

    NCurve::setKey(curve, Pnt2d(-5, 5));
    NCurve::setKey(curve, Pnt2d(5, -5));
    QImage plotted = view->grab().toImage();
    // The key (−5, 5) falls on pixel (100, 100), and the key (5, −5) on (300, 300).
    EXPECT_EQ(plotted.pixelColor(100, 100), Qt::black);  // a key's black square
    // The line between the keys falls through the column halfway to the middle.
    bool lineFound = false;
    for (int y = 101; y < 200; ++y) lineFound = lineFound || plotted.pixelColor(150, y) == Qt::black;
    EXPECT_TRUE(lineFound);

    // A window far from the origin draws at once.
    view->setWorldWindow(1e12, 1e12, 1e12 + 20, 1e12 + 20);
    view->grab();
}

TEST_F(CurveEditorTest, PaintingLeavesTheSceneAtItsFrame) {
    DagNode* curve = animate(transform, "tx");
    NCurve::setKey(curve, Pnt2d(0, 3));
    NCurve::setKey(curve, Pnt2d(100, 7));
    DagNode* clock = UiTestScene::clock();
    // Before painting, the clock is at 0 and tx holds 3, the first key's value.
    ASSERT_EQ(clock->getDouble("fd"), 0.0);
    ASSERT_EQ(transform->getDouble("tx"), 3.0);
    CECurveView* view = viewOn(curve);
    view->setWorldWindow(-10, 0, 110, 10);
    // Painting the curve over −10..110 must leave fd, the curve's x and tx as they were.
    view->grab();
    EXPECT_EQ(clock->getDouble("fd"), 0.0);
    EXPECT_EQ(curve->getDouble("x"), 0.0);
    EXPECT_EQ(transform->getDouble("tx"), 3.0);

    // Keys edited in the view reach the animated plug, painted or not.
    clock->setInt("f", 50);
    const double halfway = transform->getDouble("tx");
    // Adding the key (50, 9) with the clock at 50 sets tx to 9 at once; removing it gives back the
    // value read before.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->toPixel(Pnt2d(50, 9)));
    ASSERT_EQ(keys(curve), (std::list<Pnt2d>{{0, 3}, {50, 9}, {100, 7}}));
    EXPECT_EQ(transform->getDouble("tx"), 9.0);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->toPixel(Pnt2d(50, 9)));
    EXPECT_EQ(transform->getDouble("tx"), halfway);
    EXPECT_EQ(clock->getDouble("fd"), 50.0);
}

TEST_F(CurveEditorTest, DeletingAListedCurveOrItsNodeClosesTheWindow) {
    DagNode* curve = animate(transform, "tx");
    CECurveView* view = viewOn(curve);
    CurveEditor* onCurve = editor;
    CurveEditor* onTransform = CurveEditor::open(transform);
    CurveEditor* onClock = CurveEditor::open(UiTestScene::clock());
    NCurve::setKey(curve, Pnt2d(0, 0));
    view->repaint();

    // Deleting the curve closes both windows listing it, the one on the curve and the one on its
    // parent, and clears their node and central widget, while the window on the clock stays open.
    delete curve;
    for (CurveEditor* gone : {onCurve, onTransform}) {
        EXPECT_FALSE(gone->isVisible());
        EXPECT_EQ(gone->node(), nullptr);
        EXPECT_EQ(gone->central(), nullptr);
    }
    EXPECT_TRUE(transform->dataBlock()->editors().empty());
    // flushDeletions and processEvents run any deferred deletion before the clock window is
    // checked.
    EditorWindows::flushDeletions();
    QCoreApplication::processEvents();
    EXPECT_TRUE(onClock->isVisible());

    // A new scene closes the remaining window, the one on the clock.
    Command::execute("newscene");
    EXPECT_FALSE(onClock->isVisible());
    EXPECT_EQ(onClock->node(), nullptr);
    delete onTransform;
}

}  // namespace
