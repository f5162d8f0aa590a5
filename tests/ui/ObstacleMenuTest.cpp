/*
 * GoogleTest cases that drive the main window's Obstacle menu the way a user would. A new obstacle
 * is pointed at a tetrahedron mesh written to a temporary directory. Bake is then triggered while
 * a polling timer answers the modal file chooser. The first test checks the node's place under a
 * Transform, the written matrix file and the filled "v2vTreated" data. The second changes the
 * parent's "rz" and cancels the progress dialog from a queued call, expecting the earlier matrix
 * to survive.
 */
#include "ui/MainWindow.h"

#include "commands/Command.h"
#include "graph/DagNode.h"
#include "math/MatMNd.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFile>
#include <QMenuBar>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <list>

namespace {

// A regular tetrahedron about the origin, small enough to bake at once.
const char* const TetrahedronText =
    "OBS mesh tetrahedron\nvertex count\n4\n1 1 1\n1 -1 -1\n-1 1 -1\n-1 -1 1\n"
    "vertex normal count\n4\n0.57735 0.57735 0.57735\n0.57735 -0.57735 -0.57735\n"
    "-0.57735 0.57735 -0.57735\n-0.57735 -0.57735 0.57735\n"
    "triangle index count\n12\n0 1 2\n0 3 1\n0 2 3\n1 3 2\nend mesh\n";

class ObstacleMenuTest : public ::testing::Test {
protected:
    // Deleting the window before clearing the counter registry keeps one test's nodes and counters
    // from leaking into the next.
    ~ObstacleMenuTest() override {
        delete window;
        DagNode::counterRegistry().clear();
    }

    // Every top-level menu and entry whose text matches is triggered. A label matching nothing
    // fires nothing, with no error.
    void trigger(const QString& title, const QString& label) {
        for (QAction* menu : window->menuBar()->actions()) {
            if (menu->text() != title) continue;
            for (QAction* entry : menu->menu()->actions())
                if (entry->text() == label) entry->trigger();
        }
    }

    // Answers the next file chooser with the path, from inside its event loop.
    static void answerNextFileDialog(const QString& path) {
        // The 10 ms polling is needed because triggering Bake blocks inside the chooser's modal
        // loop. The timer stops and deletes itself before accepting, so it answers one dialog
        // only.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            timer->stop();
            timer->deleteLater();
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        timer->start(10);
    }

    DagNode* newObstacle() {
        trigger("&Obstacle", "&New Obstacle");
        std::list<DagNode*> found;
        DagNode::root()->findDescendantsByType("Obstacle", found);
        // Anything other than exactly one Obstacle, such as a leftover from a failed creation,
        // yields null so the caller's ASSERT stops the test.
        if (found.size() != 1) return nullptr;
        const QString mesh = dir.filePath("tetra.obs");
        // The temporary stream closes at the end of this statement, so the mesh is fully on disk
        // before "meshfile" names it.
        std::ofstream(mesh.toLocal8Bit().constData()) << TetrahedronText;
        found.front()->setString("meshfile", mesh.toLocal8Bit().constData());
        found.front()->setString("matrixfile", "");
        return found.front();
    }

    MainWindow* window = new MainWindow;
    QTemporaryDir dir;
};

TEST_F(ObstacleMenuTest, NewObstacleAndBakeFromTheMenus) {
    DagNode* obstacle = newObstacle();
    ASSERT_NE(obstacle, nullptr);
    EXPECT_EQ(obstacle->parent()->typeName(), "Transform");
    EXPECT_EQ(obstacle->parent()->parent(), DagNode::root());

    Command::execute(String("select -path ") + obstacle->path());
    answerNextFileDialog(dir.filePath("baked"));
    trigger("&Obstacle", "&Bake");
    const QString baked = dir.filePath("baked.mat");
    EXPECT_TRUE(QFile::exists(baked));
    EXPECT_EQ(obstacle->getString("matrixfile"), String(baked.toLocal8Bit().constData()));
    EXPECT_FALSE(static_cast<const MatMNd*>(obstacle->data("v2vTreated"))->empty());
}

// Placing the matrix runs under a progress dialog over the main window with the window frozen;
// cancelling it keeps the matrix placed before and lets the playback go on.
TEST_F(ObstacleMenuTest, CancellingThePlacementDialogKeepsThePlacedMatrix) {
    DagNode* obstacle = newObstacle();
    ASSERT_NE(obstacle, nullptr);
    Command::execute(String("select -path ") + obstacle->path());
    answerNextFileDialog(dir.filePath("baked.mat"));
    trigger("&Obstacle", "&Bake");
    // This is a copy, not a reference, so it stays as the baseline even if the node's data is
    // later replaced.
    const MatMNd placed = *static_cast<const MatMNd*>(obstacle->data("v2vTreated"));
    ASSERT_FALSE(placed.empty());

    bool frozenMeanwhile = false;
    QString label;
    // A zero-delay call runs only once an event loop turns, here the progress dialog's. It samples
    // the freeze state and label before cancelling.
    QTimer::singleShot(0, [&] {
        auto* dialog = window->findChild<QProgressDialog*>();
        if (dialog == nullptr) return;
        frozenMeanwhile = window->isFrozen();
        label = dialog->labelText();
        dialog->cancel();
    });
    obstacle->parent()->setDouble("rz", 45.0);
    const MatMNd& after = *static_cast<const MatMNd*>(obstacle->data("v2vTreated"));
    EXPECT_TRUE(frozenMeanwhile);
    EXPECT_EQ(label, "Placing obstacle matrix...");
    EXPECT_FALSE(window->isFrozen());
    EXPECT_EQ(window->findChild<QProgressDialog*>(), nullptr);
    ASSERT_EQ(after.rows(), placed.rows());
    ASSERT_EQ(after.cols(), placed.cols());
    // Each element must match exactly, not within a tolerance.
    for (int i = 0; i < placed.count(); ++i) ASSERT_EQ(after[i], placed[i]);
}

}  // namespace
