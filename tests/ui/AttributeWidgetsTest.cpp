/*
 * Checks the attribute rows that bind an editor widget to one plug of an EditorProbe node. Each
 * test builds a row on a probe plug under the shared grid parent, drives its spin box, check box
 * or line edit as a user or caller would, and reads the plug back through the probe. Building a
 * row only reads the plug, while each user edit writes the plug at once and dirties what depends
 * on it. The three-box composite widgets are also checked on their own for signal order, range and
 * layout.
 */
#include "EditorProbe.h"

#include "ui/AttrBool.h"
#include "ui/AttrDouble.h"
#include "ui/AttrInt.h"
#include "ui/AttrPnt3d.h"
#include "ui/AttrRgb3d.h"
#include "ui/AttrString.h"
#include "ui/AttrVec3d.h"
#include "ui/SpinBoxPnt3d.h"
#include "ui/SpinBoxRgb3d.h"
#include "ui/SpinBoxVec3d.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// A node with a plug of every kind, and a parent widget for the rows, as the editor's grid.
class AttributeWidgetsTest : public ::testing::Test {
protected:
    // probe is created with root as its parent and has no delete of its own here; grid is freed by
    // its unique_ptr.
    ~AttributeWidgetsTest() override { delete root; }

    // Types text into a box as a person would: select all, then the keys.
    static void retype(QWidget* box, const QString& text) {
        box->setFocus();
        // Selecting everything first makes the typed keys replace the box's text rather than
        // insert into it, so the whole new value goes through the box's own parsing.
        QTest::keySequence(box, QKeySequence::SelectAll);
        QTest::keyClicks(box, text);
    }

    EditorProbe* root = new EditorProbe(nullptr, "Root", false);
    EditorProbe* probe = new EditorProbe(root, "Probe");
    std::unique_ptr<QWidget> grid = std::make_unique<QWidget>();
};

TEST_F(AttributeWidgetsTest, BuildingWritesNothingEvenWhenTheBoxesClamp) {
    // The probe can hold values its boxes cannot show, such as 5.0 against a 0..1 range.
    probe->setDouble("amount", 5.0);   // outside its bounds 0..1
    probe->setInt("count", -9);        // outside -5..5
    probe->plug("twice")->getDouble(); // clean
    AttrDouble amount(probe->plug("amount"), grid.get());
    AttrInt count(probe->plug("count"), grid.get());
    // The boxes clamp what they show (5.0 to 1.0, -9 to -5), yet the plugs below keep the
    // unclamped values, so the clamp during construction was not written back.
    EXPECT_EQ(amount.spinBox()->value(), 1.0);
    EXPECT_EQ(count.spinBox()->value(), -5);
    EXPECT_EQ(probe->getDouble("amount"), 5.0);
    EXPECT_EQ(probe->getInt("count"), -9);
    // twice was read once above to leave it clean; it stays clean only if building the rows wrote
    // nothing to amount.
    EXPECT_FALSE(probe->plug("twice")->isDirty());
}

TEST_F(AttributeWidgetsTest, EachWidgetWritesItsPlug) {
    AttrBool flag(probe->plug("flag"), grid.get());
    EXPECT_TRUE(flag.checkBox()->isChecked());
    // flag starts checked, so one click unchecks it and writes false.
    flag.checkBox()->click();
    EXPECT_FALSE(probe->getBool("flag"));

    AttrInt count(probe->plug("count"), grid.get());
    count.spinBox()->stepUp();
    // A single arrow step writes the new value, 4, at once.
    EXPECT_EQ(probe->getInt("count"), 4);

    AttrString label(probe->plug("label"), grid.get());
    EXPECT_EQ(label.lineEdit()->text(), "abc");
    label.lineEdit()->setFocus();
    // end(false) puts the cursor after abc without selecting, so the typed keys append and each
    // keystroke reaches the plug.
    label.lineEdit()->end(false);
    QTest::keyClicks(label.lineEdit(), "xy");
    EXPECT_EQ(probe->getString("label"), String("abcxy"));

    AttrVec3d dir(probe->plug("dir"), grid.get());
    dir.spinBox()->box(0)->setValue(-1.5);
    EXPECT_EQ(probe->getVec3d("dir").x, -1.5);
    // Only the x box was edited; z still carries the 6.0 the row was built with.
    EXPECT_EQ(probe->getVec3d("dir").z, 6.0);
}

TEST_F(AttributeWidgetsTest, EditingDirtiesWhatDependsOnThePlug) {
    AttrDouble amount(probe->plug("amount"), grid.get());
    EXPECT_DOUBLE_EQ(probe->getDouble("twice"), 1.0);
    // At build time twice read 1.0; with amount at 0.25 it is marked dirty and then reads 0.5.
    amount.spinBox()->setValue(0.25);
    EXPECT_TRUE(probe->plug("twice")->isDirty());
    EXPECT_DOUBLE_EQ(probe->getDouble("twice"), 0.5);
    // One arrow step is 1, held by the bounds.
    amount.spinBox()->stepUp();
    EXPECT_DOUBLE_EQ(probe->getDouble("amount"), 1.0);
}

TEST_F(AttributeWidgetsTest, ComponentEditWritesTheTripleTheBoxesShow) {
    AttrPnt3d pos(probe->plug("pos"), grid.get());
    probe->setPnt3d("pos", Pnt3d(7, 8, 9));  // changed elsewhere: the row keeps its snapshot
    EXPECT_EQ(pos.spinBox()->box(0)->value(), 1.0);
    // Editing box 1 writes all three boxes as one triple, so x comes from the row's snapshot (1)
    // and not the 7 set on the probe, while y takes the new 3.
    pos.spinBox()->box(1)->setValue(3.0);
    const Pnt3d p = probe->getPnt3d("pos");
    EXPECT_EQ(p.x, 1.0);
    EXPECT_EQ(p.y, 3.0);
    EXPECT_EQ(p.z, 3.0);
}

TEST_F(AttributeWidgetsTest, ColourFromOutsideSetsPlugAndBoxes) {
    AttrRgb3d colour(probe->plug("colour"), grid.get());
    // setValue from code writes the plug and updates the boxes in one call, and value() reads the
    // triple back from the boxes.
    colour.setValue(Rgb3d(0.1, 0.9, 0.3));
    const Rgb3d c = probe->getRgb3d("colour");
    EXPECT_DOUBLE_EQ(c.r, 0.1);
    EXPECT_DOUBLE_EQ(c.g, 0.9);
    EXPECT_DOUBLE_EQ(c.b, 0.3);
    EXPECT_DOUBLE_EQ(colour.spinBox()->box(1)->value(), 0.9);
    EXPECT_DOUBLE_EQ(colour.value().g, 0.9);
}

TEST_F(AttributeWidgetsTest, TypedNumbersUseADecimalPointWhateverTheLanguage) {
    const QLocale before;
    // The German locale normally writes a decimal comma, yet the rows must show and accept a
    // point; the old default is restored at the end so later tests see it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        AttrDouble amount(probe->plug("amount"), grid.get());
        AttrPnt3d pos(probe->plug("pos"), grid.get());
        EXPECT_EQ(amount.spinBox()->text(), "0.500000");
        // The grid is shown so its boxes can take keyboard focus for retype.
        grid->show();
        retype(amount.spinBox(), "0.75");
        EXPECT_DOUBLE_EQ(probe->getDouble("amount"), 0.75);

        retype(amount.spinBox(), "x");  // refused: the plug keeps what it had
        EXPECT_DOUBLE_EQ(probe->getDouble("amount"), 0.75);

        retype(pos.spinBox()->box(2), "-2.5");
        EXPECT_DOUBLE_EQ(probe->getPnt3d("pos").z, -2.5);
    }
    QLocale::setDefault(before);
}

TEST_F(AttributeWidgetsTest, CompositeReportsEveryComponentChange) {
    SpinBoxVec3d box(-10, 10, grid.get());
    std::vector<Vec3d> seen;
    QObject::connect(&box, &SpinBoxVec3d::valueChanged, [&](const Vec3d& v) { seen.push_back(v); });
    box.setValue(Vec3d(1, 2, 3));
    // setValue sets the boxes one at a time, so three signals arrive, each with the boxes not yet
    // set at their old values: the first carries x 1 with y still 0, the last carries x 1 and z 3.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].x, 1.0);
    EXPECT_EQ(seen[0].y, 0.0);  // the other boxes as they stood
    EXPECT_EQ(seen[2].z, 3.0);
    EXPECT_EQ(seen[2].x, 1.0);
    box.box(0)->setValue(20);  // held by the range
    EXPECT_EQ(seen.back().x, 10.0);
    // The three boxes share one size and are drawn without frames, as parts of one row.
    EXPECT_EQ(box.box(0)->size(), box.box(2)->size());
    EXPECT_FALSE(box.box(1)->hasFrame());
}

}  // namespace
