/*
 * Tests the attribute editor window opened over an EditorProbe node in a UiTestScene. They check
 * the grid's rows and the widgets in each, and the input buttons that open a driver's editor,
 * animate a double through a clock-driven curve, or open a colour chooser. They also check how
 * windows are hidden, detached from their node and deleted when the node goes, a new scene starts
 * or a scene is loaded. The last test drives editors through a full MainWindow, opening them from
 * commands and viewport keys.
 */
#include "EditorProbe.h"
#include "UiTestScene.h"

#include "commands/Command.h"
#include "graph/PlugDouble.h"
#include "graph/SceneFile.h"
#include "scene/NCurve.h"
#include "ui/AttrBool.h"
#include "ui/AttrDouble.h"
#include "ui/AttrInt.h"
#include "ui/AttrPnt3d.h"
#include "ui/AttrRgb3d.h"
#include "ui/AttrString.h"
#include "ui/AttrVec3d.h"
#include "ui/AttributeCentral.h"
#include "ui/AttributeEditor.h"
#include "ui/AttributeName.h"
#include "ui/CurveEditor.h"
#include "ui/InputEditorLauncher.h"
#include "ui/MainWindow.h"
#include "ui/SceneGLWidget.h"
#include "ui/MainWindowUserInterface.h"
#include "ui/SpinBoxPnt3d.h"
#include "ui/SpinBoxRgb3d.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <sstream>

namespace {

class AttributeEditorTest : public ::testing::Test {
protected:
    // The destructor body runs before the members are destroyed, so every editor window goes
    // before the scene is torn down.
    ~AttributeEditorTest() override { EditorWindows::deleteAll(); }

    AttributeEditor* openOn(DagNode* node) { return AttributeEditor::open(node); }

    // Grid columns as these tests read them: 0 is the input button, 1 the name, 2 the value widget
    // and 3 the output button. Row 0 holds the node's name in column 0. An empty cell gives null.
    static QWidget* cell(AttributeEditor* editor, int row, int column) {
        QLayoutItem* item = editor->central()->grid()->itemAtPosition(row, column);
        return item != nullptr ? item->widget() : nullptr;
    }
    static QString nameAt(AttributeEditor* editor, int row) {
        auto* name = qobject_cast<AttributeName*>(cell(editor, row, 1));
        return name != nullptr ? QString(name->text().c_str()) : QString();
    }
    static QPushButton* inputButton(AttributeEditor* editor, int row) {
        return qobject_cast<QPushButton*>(cell(editor, row, 0));
    }
    // The list that findChildrenByType fills is copied into a vector so tests can index it.
    static std::vector<DagNode*> curvesUnder(DagNode* node) {
        std::list<DagNode*> curves;
        node->findChildrenByType("Curve", curves);
        return std::vector<DagNode*>(curves.begin(), curves.end());
    }

    UiTestScene scene;
    // Members are initialised in declaration order, so scene.root() already exists here.
    EditorProbe* probe = new EditorProbe(scene.root(), "Probe");
};

TEST_F(AttributeEditorTest, ListsEditablePlugsInCreationOrderWithTheirWidgets) {
    AttributeEditor* editor = openOn(probe);
    EXPECT_EQ(editor->windowTitle(), "Attribute Editor");
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->parent(), nullptr);
    EXPECT_TRUE(EditorWindows::registeredWith(probe->dataBlock(), editor));
    EXPECT_EQ(qobject_cast<AttributeName*>(cell(editor, 0, 0))->text(), String("Probe"));

    struct Row {
        const char* name;
        const char* widgetClass;  // null: name only
        bool buttons;
    };
    // Rows follow the plugs' creation order. "keys" shows a name but no widget.
    const Row rows[] = {
        {"flag", "AttrBool", false},    {"count", "AttrInt", false},
        {"amount", "AttrDouble", true}, {"label", "AttrString", false},
        {"pos", "AttrPnt3d", false},    {"dir", "AttrVec3d", false},
        {"colour", "AttrRgb3d", true},  {"keys", nullptr, false},
    };
    // Row 0 is the node's name, so plug rows start at 1.
    int r = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(nameAt(editor, r), row.name);
        QWidget* widget = cell(editor, r, 2);
        if (row.widgetClass == nullptr) {
            EXPECT_EQ(widget, nullptr);
        } else {
            EXPECT_STREQ(widget->metaObject()->className(), row.widgetClass);
        }
        EXPECT_EQ(inputButton(editor, r) != nullptr, row.buttons);
        EXPECT_EQ(cell(editor, r, 3) != nullptr, row.buttons);
        if (row.buttons) {
            EXPECT_EQ(inputButton(editor, r)->size(), QSize(16, 14));
        }
        ++r;
    }
    // The eight plug rows end at row 8, so Close sits on row 9 and the grid has 10 rows.
    auto* close = qobject_cast<QPushButton*>(cell(editor, r, 0));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "&Close");
    EXPECT_EQ(editor->central()->grid()->rowCount(), r + 1);
}

TEST_F(AttributeEditorTest, NodeWithoutEditablePlugsShowsNameAndClose) {
    // With its third argument false, the node is expected to show only its name and Close, with
    // Close on row 1.
    auto* bare = new EditorProbe(probe, "Bare", false);
    AttributeEditor* editor = openOn(bare);
    EXPECT_NE(qobject_cast<AttributeName*>(cell(editor, 0, 0)), nullptr);
    auto* close = qobject_cast<QPushButton*>(cell(editor, 1, 0));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(EditorWindows::registeredWith(bare->dataBlock(), editor));  // hidden, not gone
}

TEST_F(AttributeEditorTest, ConnectedPointRowsGetButtonsThatOpenTheDriver) {
    auto* driver = new EditorProbe(scene.root(), "Driver");
    AttributeEditor* before = openOn(probe);
    EXPECT_EQ(inputButton(before, 5), nullptr);  // "pos", not connected
    // The earlier window keeps the rows it was built with, so a second window is opened to see the
    // new buttons.
    ASSERT_TRUE(Plug::connect(driver->plug("pos"), probe->plug("pos")));
    ASSERT_TRUE(Plug::connect(driver->plug("dir"), probe->plug("dir")));
    // Opening again makes a second window on the probe. Together with the driver's window, that
    // gives the three counted below.
    AttributeEditor* after = openOn(probe);
    ASSERT_NE(inputButton(after, 5), nullptr);
    EXPECT_EQ(inputButton(after, 6), nullptr);  // a vector row never has buttons
    QTest::mouseClick(inputButton(after, 5), Qt::LeftButton);
    EXPECT_EQ(EditorWindows::on<AttributeEditor>(driver).size(), 1u);
    // The output button does nothing.
    QTest::mouseClick(qobject_cast<QPushButton*>(cell(after, 5, 3)), Qt::LeftButton);
    EXPECT_EQ(EditorWindows::all<AttributeEditor>().size(), 3u);
}

TEST_F(AttributeEditorTest, InputButtonOfUndrivenDoubleAnimatesItOnce) {
    // The clock stands at frame 12, so the new curve's single key is expected at (12, 0.25).
    UiTestScene::clock()->setInt("f", 12);
    probe->setDouble("amount", 0.25);
    // "twice" follows "amount" through the probe, so it shows whether the curve changed the value.
    ASSERT_EQ(probe->getDouble("twice"), 0.5);
    AttributeEditor* editor = openOn(probe);
    // Row 3 is "amount".
    QTest::mouseClick(inputButton(editor, 3), Qt::LeftButton);  // "amount"
    const std::vector<DagNode*> curves = curvesUnder(probe);
    ASSERT_EQ(curves.size(), 1u);
    DagNode* curve = curves[0];
    EXPECT_EQ(probe->plug("amount")->inputNode(), curve);
    EXPECT_EQ(curve->plug("x")->inputNode(), UiTestScene::clock());
    // The curve holds the value the plug had, at the current frame: nothing visible changes.
    EXPECT_EQ(curve->getPnt2dList("ci"), (std::list<Pnt2d>{{12, 0.25}}));
    EXPECT_EQ(probe->getDouble("amount"), 0.25);
    EXPECT_EQ(probe->getDouble("twice"), 0.5);
    EXPECT_EQ(EditorWindows::on<CurveEditor>(curve).size(), 1u);

    // A second click on a plug that is already driven adds no curve, but opens one more curve
    // editor on the same curve.
    QTest::mouseClick(inputButton(editor, 3), Qt::LeftButton);
    EXPECT_EQ(curvesUnder(probe).size(), 1u);
    EXPECT_EQ(EditorWindows::on<CurveEditor>(curve).size(), 2u);
}

TEST_F(AttributeEditorTest, InputButtonWithoutClockMakesNothing) {
    DagNode* clock = UiTestScene::clock();
    // With the clock gone, the input button has nothing to drive a curve with.
    delete clock;
    AttributeEditor* editor = openOn(probe);
    QTest::mouseClick(inputButton(editor, 3), Qt::LeftButton);
    EXPECT_TRUE(curvesUnder(probe).empty());
    EXPECT_TRUE(EditorWindows::all<CurveEditor>().empty());
}

TEST_F(AttributeEditorTest, ChooserStartsFromTruncatedColour) {
    struct Case {
        double component;
        int channel;
    };
    // The expected values show the component truncated after scaling by 255 and clamped to 0 to
    // 255. For example, 0.999 * 255 = 254.745 gives 254, 0.5 gives 127, 1.7 gives 255 and -0.2
    // gives 0.
    const Case cases[] = {{0.999, 254}, {1.0, 255}, {0.0, 0}, {0.5, 127}, {1.7, 255}, {-0.2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        const QColor colour = InputEditorLauncher::chooserColour(Rgb3d(c.component, 0.0, 1.0));
        EXPECT_TRUE(colour.isValid());
        EXPECT_EQ(colour.red(), c.channel);
        EXPECT_EQ(colour.alpha(), 255);
    }
}

// Answers the colour chooser from inside its event loop: picks colour, or cancels with an
// invalid one.
void answerColourChooser(const QColor& colour) {
    // The click that opens the dialog blocks in the dialog's own event loop, so the answer must be
    // armed beforehand. The timer polls every 10 ms from inside that loop until a modal
    // QColorDialog is active, then stops and deletes itself.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, colour] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        timer->stop();
        timer->deleteLater();
        if (!colour.isValid()) {
            dialog->reject();
            return;
        }
        dialog->setCurrentColor(colour);
        dialog->accept();
    });
    timer->start(10);
}

TEST_F(AttributeEditorTest, ColourChooserWritesPlugAndBoxesOrNothingOnCancel) {
    AttributeEditor* editor = openOn(probe);
    auto* row = qobject_cast<AttrRgb3d*>(cell(editor, 7, 2));
    ASSERT_NE(row, nullptr);

    // Cancel: the plug's red must still read 0.2 afterwards.
    answerColourChooser(QColor());
    QTest::mouseClick(inputButton(editor, 7), Qt::LeftButton);
    EXPECT_EQ(probe->getRgb3d("colour").r, 0.2);

    // Blue 51 / 255 = 0.2 must reach both the plug and the row's third spin box.
    answerColourChooser(QColor(255, 0, 51));
    QTest::mouseClick(inputButton(editor, 7), Qt::LeftButton);
    const Rgb3d c = probe->getRgb3d("colour");
    EXPECT_DOUBLE_EQ(c.r, 1.0);
    EXPECT_DOUBLE_EQ(c.g, 0.0);
    EXPECT_DOUBLE_EQ(c.b, 0.2);
    EXPECT_DOUBLE_EQ(row->spinBox()->box(2)->value(), 0.2);
}

TEST_F(AttributeEditorTest, ParentEntryOpensTheParentExceptOnTheRoot) {
    AttributeEditor* editor = openOn(probe);
    // From the probe, this opens the root's editor. From the root, it opens nothing, so the total
    // stays at two.
    editor->editParent();
    EXPECT_EQ(EditorWindows::on<AttributeEditor>(scene.root()).size(), 1u);
    EditorWindows::on<AttributeEditor>(scene.root())[0]->editParent();
    EXPECT_EQ(EditorWindows::all<AttributeEditor>().size(), 2u);
    editor->editCurves();
    EXPECT_EQ(EditorWindows::on<CurveEditor>(probe).size(), 1u);
}

// Ctrl+C is Copy to a spin box or a text field, and one of them has the focus whenever the
// window is active; the window's Curves entry must still get it.
TEST_F(AttributeEditorTest, TheCurvesShortcutWinsOverTheFocusedRow) {
    AttributeEditor* editor = openOn(probe);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    const struct {
        const char* row;
        QWidget* field;
    } cases[] = {
        {"count", qobject_cast<AttrInt*>(cell(editor, 2, 2))->spinBox()},
        {"amount", qobject_cast<AttrDouble*>(cell(editor, 3, 2))->spinBox()},
        {"label", qobject_cast<AttrString*>(cell(editor, 4, 2))->lineEdit()},
        {"pos", qobject_cast<AttrPnt3d*>(cell(editor, 5, 2))->spinBox()->box(0)},
    };
    // Each Ctrl+C must open exactly one more curve editor on the probe, whichever field had the
    // focus.
    size_t opened = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_NE(c.field, nullptr);
        // Active for the shortcut lookup, whatever the display's focus, which the other test
        // programs share (and the curve editor just opened may have taken).
        QApplication::setActiveWindow(editor);
        c.field->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.field);
        QTest::keyClick(c.field, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(EditorWindows::on<CurveEditor>(probe).size(), ++opened);
    }
}

TEST_F(AttributeEditorTest, EscapeHidesButKeepsTheRegistration) {
    AttributeEditor* editor = openOn(probe);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(EditorWindows::registeredWith(probe->dataBlock(), editor));
    // Deleting the hidden window takes it off the probe's block.
    delete editor;
    EXPECT_TRUE(probe->dataBlock()->editors().empty());
}

TEST_F(AttributeEditorTest, DeletingTheNodeClosesItsEditorsForGood) {
    auto* child = new EditorProbe(probe, "Child");
    AttributeEditor* onProbe = openOn(probe);
    AttributeEditor* onChild = openOn(child);
    AttributeEditor* onRoot = openOn(scene.root());
    QTest::keyClick(onChild, Qt::Key_Escape);  // hidden by the user first: closed again, quietly

    // The child sits under the probe, so deleting the probe detaches both windows while the root's
    // window stays.
    delete probe;
    for (AttributeEditor* gone : {onProbe, onChild}) {
        EXPECT_FALSE(gone->isVisible());
        EXPECT_EQ(gone->node(), nullptr);
        EXPECT_EQ(gone->central(), nullptr);
        gone->editParent();  // lets go of the node: nothing opens
        gone->editCurves();
    }
    // After pending deletions run, the two detached windows still exist, which makes three with
    // the root's. No curve editor remains.
    EditorWindows::flushDeletions();
    EXPECT_TRUE(onRoot->isVisible());
    EXPECT_EQ(EditorWindows::all<AttributeEditor>().size(), 3u);
    EXPECT_TRUE(EditorWindows::all<CurveEditor>().empty());
    delete onProbe;  // its destructor touches no block
    delete onChild;
}

TEST_F(AttributeEditorTest, NewSceneClosesEveryEditor) {
    AttributeEditor* onRoot = openOn(scene.root());
    AttributeEditor* onClock = openOn(UiTestScene::clock());
    AttributeEditor* onProbe = openOn(probe);
    // A new scene detaches every open editor, including the one on the root, which stays in place.
    Command::execute("newscene");
    for (AttributeEditor* e : {onRoot, onClock, onProbe}) {
        EXPECT_FALSE(e->isVisible());
        EXPECT_EQ(e->node(), nullptr);
    }
    EXPECT_TRUE(scene.root()->dataBlock()->editors().empty());
    EditorWindows::flushDeletions();
}

TEST_F(AttributeEditorTest, LoadingASceneClosesTheWindowsOnTheOldPlugs) {
    delete probe;  // a type the reader does not know
    std::stringstream file;
    SceneFile::write(file, scene.root());
    AttributeEditor* onRoot = openOn(scene.root());
    AttributeEditor* onClock = openOn(UiTestScene::clock());
    // Loading replaces the old plugs, so the windows opened before it must let go of their nodes.
    ASSERT_TRUE(SceneFile::load(file, scene.root()));
    EXPECT_EQ(onRoot->node(), nullptr);
    EXPECT_EQ(onClock->node(), nullptr);
    EXPECT_TRUE(scene.root()->dataBlock()->editors().empty());
    EditorWindows::flushDeletions();
}

TEST_F(AttributeEditorTest, EditCommandsOpenWindowsThroughTheUserInterface) {
    // The installed interface answers the edit commands. It is uninstalled before any check so
    // later tests do not reach it.
    MainWindowUserInterface ui(nullptr);
    UserInterface::install(&ui);
    Command::execute("edit -path :Probe.amount");
    Command::execute("editcurve -path :Probe");
    // A path that finds no node opens nothing, so only one attribute editor exists.
    Command::execute("edit -path :Nowhere");
    UserInterface::install(nullptr);
    ASSERT_EQ(EditorWindows::on<AttributeEditor>(probe).size(), 1u);
    EXPECT_TRUE(EditorWindows::on<AttributeEditor>(probe)[0]->isVisible());
    ASSERT_EQ(EditorWindows::on<CurveEditor>(probe).size(), 1u);
    EXPECT_EQ(EditorWindows::on<CurveEditor>(probe)[0]->windowTitle(), "Curve Editor");
    EXPECT_EQ(EditorWindows::all<AttributeEditor>().size(), 1u);
}

}  // namespace

namespace {

// The editors as the running program opens them: the main window's interface answers the
// commands and the viewport's keys, and a node deleted from the viewport takes its windows.
TEST(EditorsOfTheMainWindow, OpenFromCommandsAndKeysAndCloseWithTheirNode) {
    // The main window brings its own scene, with its own root node, which goes away when the
    // window is deleted.
    auto* window = new MainWindow;
    Command::execute("new -type Transform");
    Command::execute("edit -path :Transform0.tx");
    Command::execute("select -path :Transform0");
    DagNode* transform = DagNode::findNodeByPath(":Transform0");
    QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+A adds a second attribute editor on the selected transform, after the one from the edit
    // command, and Ctrl+C opens its curve editor.
    QCoreApplication::sendEvent(window->viewport(), &ctrlA);
    QCoreApplication::sendEvent(window->viewport(), &ctrlC);
    const std::vector<AttributeEditor*> attributes = EditorWindows::on<AttributeEditor>(transform);
    const std::vector<CurveEditor*> curves = EditorWindows::on<CurveEditor>(transform);
    EXPECT_EQ(attributes.size(), 2u);
    EXPECT_EQ(curves.size(), 1u);

    // Deleting the node through the command detaches its attribute editors and hides its curve
    // editor.
    Command::execute("delete -path :Transform0");
    for (AttributeEditor* e : attributes) EXPECT_EQ(e->node(), nullptr);
    for (CurveEditor* e : curves) EXPECT_FALSE(e->isVisible());

    AttributeEditor* onRoot = AttributeEditor::open(window->rootNode());
    delete window;  // the scene goes with it
    EXPECT_EQ(onRoot->node(), nullptr);
    // This test has no fixture, so it deletes the remaining windows itself.
    EditorWindows::deleteAll();
    DagNode::counterRegistry().clear();
}

}  // namespace
