/*
 * Tests CommandEditor, the line edit that runs each line entered into it as a command on a
 * UiTestScene and keeps a history of them. enter() sets the text and presses Return, and key()
 * sends one key, so each test drives the editor as a user would and then checks the scene, the
 * text, history() and historyCursor().
 */
#include "ui/CommandEditor.h"

#include "UiTestScene.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

class CommandEditorTest : public ::testing::Test {
protected:
    void enter(const QString& line) {
        editor.setText(line);
        // Return is what runs the line; setText alone runs nothing.
        QTest::keyClick(&editor, Qt::Key_Return);
    }
    void key(Qt::Key k) { QTest::keyClick(&editor, k); }

    UiTestScene scene;
    CommandEditor editor;
};

TEST_F(CommandEditorTest, ReturnRunsTheLineThenClearsItAndAsksForARedraw) {
    QSignalSpy redraws(&editor, &CommandEditor::repaintglwidget);
    enter("new -type Curve -path :");
    // The first Curve made under the root path : is named Curve0.
    EXPECT_NE(DagNode::findNodeByPath(":Curve0"), nullptr);
    EXPECT_TRUE(editor.text().isEmpty());
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_EQ(editor.history(), QStringList{"new -type Curve -path :"});
}

TEST_F(CommandEditorTest, ReturnOnAnEmptyLineRunsNothingAndRemembersNothing) {
    QSignalSpy redraws(&editor, &CommandEditor::repaintglwidget);
    key(Qt::Key_Return);
    EXPECT_TRUE(editor.history().isEmpty());
    EXPECT_EQ(redraws.count(), 0);
}

TEST_F(CommandEditorTest, UpAndDownWalkTheHistoryAndStopAtItsEnds) {
    enter("first");
    enter("second");
    enter("third");
    const struct {
        Qt::Key key;
        const char* shown;
    } steps[] = {{Qt::Key_Up, "third"},    {Qt::Key_Up, "second"},  {Qt::Key_Up, "first"},
                 {Qt::Key_Up, "first"},    {Qt::Key_Down, "second"}, {Qt::Key_Down, "third"},
                 {Qt::Key_Down, ""},       {Qt::Key_Down, ""}};
    int i = 0;
    for (const auto& step : steps) {
        key(step.key);
        EXPECT_EQ(editor.text(), QString(step.shown)) << "step " << i;
        ++i;
    }
    // After stepping down past the newest of the three lines the cursor rests at 3, one past the
    // last entry, and the line shows empty.
    EXPECT_EQ(editor.historyCursor(), 3);
}

TEST_F(CommandEditorTest, DownDoesNothingAtTheEndAndUpDoesNothingWithoutHistory) {
    editor.setText("typed");
    // With no history Up keeps the typed text, and Down at the end keeps it too.
    key(Qt::Key_Up);
    EXPECT_EQ(editor.text(), "typed");
    key(Qt::Key_Down);
    EXPECT_EQ(editor.text(), "typed");
}

TEST_F(CommandEditorTest, RunningARecalledLinePutsTheCursorBackAtTheEnd) {
    enter("new -type Curve -path :");
    enter("new -type Locator -path :");
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    ASSERT_EQ(editor.text(), "new -type Curve -path :");
    // Running a recalled line appends it again, so history holds 3 entries and the cursor goes
    // back to the end.
    key(Qt::Key_Return);
    EXPECT_TRUE(editor.text().isEmpty());
    EXPECT_EQ(editor.history().size(), 3);
    EXPECT_EQ(editor.historyCursor(), 3);
    // Curve0 exists already, so this run makes Curve1.
    EXPECT_NE(DagNode::findNodeByPath(":Curve1"), nullptr);
    key(Qt::Key_Up);
    // Up now shows the newest entry, the line just run.
    EXPECT_EQ(editor.text(), "new -type Curve -path :");
}

TEST_F(CommandEditorTest, OtherKeysEditTheLine) {
    QTest::keyClicks(&editor, "sel");
    EXPECT_EQ(editor.text(), "sel");
    key(Qt::Key_Backspace);
    EXPECT_EQ(editor.text(), "se");
}

}  // namespace

namespace {

TEST_F(CommandEditorTest, TheKeypadEnterIsNotReturn) {
    editor.setText("new -type Curve -path :");
    // Key_Enter is the keypad key; only Key_Return runs the line, so nothing is created and
    // nothing is remembered.
    key(Qt::Key_Enter);
    EXPECT_EQ(DagNode::findNodeByPath(":Curve0"), nullptr);
    EXPECT_TRUE(editor.history().isEmpty());
}

}  // namespace
