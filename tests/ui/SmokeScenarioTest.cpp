// The whole smoke path with real nodes: the default scene, a smoke emitter and a ring emitter,
// played frame by frame, rewound and replayed, and rendered off screen.
#include "PicturesApart.h"
#include "UiTestScene.h"
#include "support/PlacedRing.h"

#include "commands/Command.h"
#include "graph/DagNode.h"
#include "math/Angles.h"
#include "math/Pnt2d.h"
#include "math/Rgb3d.h"
#include "math/Vec3d.h"
#include "scene/NScene.h"
#include "smoke/NSmokeParticles.h"
#include "smoke/SmokeParticleSystem.h"
#include "smoke/SmokeParticle.h"
#include "sources/PlugNoiseVortices.h"
#include "sources/TurbulenceField.h"
#include "ui/ClockEditor.h"
#include "ui/RenderEditor.h"
#include "ui/RenderWidget.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <memory>
#include <vector>

namespace {

class SmokeScenario : public ::testing::Test {
protected:
    void SetUp() override {
        emitter = Command::execute("new -type SmokeGenerator -path :");
        ASSERT_NE(emitter, nullptr);
        // The camera sits at the origin looking down -z: the emitter stands 3 units ahead.
        emitter->parent()->setDouble("tz", -3.0);
        emitter->setDouble("freq", 24.0);
        particles = dynamic_cast<NSmokeParticles*>(DagNode::findNodeByPath(":SmokeParticles0"));
        ASSERT_NE(particles, nullptr);
        particles->setDouble("ttl", 1.0);
        particles->setDouble("ttd", 1.5);
        particles->setBool("split", true);
        particles->setDouble("maxStretch", 1.8);
        particles->setBool("shaded", true);
        // Between the camera and the smoke a ring emitter sends a ring through the smoke every
        // six frames, on away from the camera.
        rings = Command::execute("new -type CurrentGenerator -path :");
        ASSERT_NE(rings, nullptr);
        rings->parent()->setDouble("tz", -2.6);
        rings->setPnt3d("dst", Pnt3d(0, 0, -1));
        rings->setDouble("radius", 0.5);
        rings->setInt("mod", 6);
        clock = UiTestScene::clock();
    }
    void TearDown() override {
        if (editor) {
            editor->hide();
            // Kept until the program ends, as the software GL driver wants.
            static auto* kept = new std::vector<std::unique_ptr<RenderEditor>>();
            kept->push_back(std::move(editor));
        }
    }

    void stepTo(int f) {
        clock->setInt("f", f);
        scene.root()->update("update");
    }
    // A run from a rewind to frame 24, one second of smoke.
    void playOneSecond() {
        stepTo(5);
        stepTo(0);
        for (int f = 1; f <= 24; ++f) stepTo(f);
    }
    void showRenderWindow() {
        editor = std::make_unique<RenderEditor>();
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }
    SmokeParticleList& list() { return *particles->particles(); }
    static SmokeParticleList* particlesOf(const char* path) {
        auto* system = dynamic_cast<SmokeParticleSystem*>(DagNode::findNodeByPath(path));
        return system != nullptr ? system->particles() : nullptr;
    }

    UiTestScene scene;
    DagNode* emitter = nullptr;
    DagNode* rings = nullptr;
    DagNode* clock = nullptr;
    NSmokeParticles* particles = nullptr;
    std::unique_ptr<RenderEditor> editor;
};

// What one run left at its last frame, in list order.
struct Snapshot {
    std::vector<Pnt3d> positions;
    std::vector<double> ages;
};

TEST_F(SmokeScenario, SmokeIsBornAgesMovesSplitsFadesDiesAndReplaysExactlyAfterARewind) {
    // A rewind to frame 0 empties the list and reseeds the generator: runs start alike.
    stepTo(5);
    stepTo(0);
    ASSERT_TRUE(list().empty());
    const double dt = clock->getDouble("dt");
    const double ttl = 1.0, ttd = 1.5;
    const int last = 36;
    std::vector<std::size_t> counts;
    bool moved = false, split = false, fading = false;
    for (int f = 1; f <= last; ++f) {
        stepTo(f);
        counts.push_back(list().size());
        if (f == 1) {
            // One event of the 2 x 2 x 2 lattice, jittered, each particle with its own phase.
            ASSERT_EQ(list().size(), 8u);
            for (const SmokeParticle& p : list()) {
                EXPECT_LE(std::fabs(p.age - dt), 0.5 / 24.0 + 1e-12);
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_NE(std::fabs(p.position[axis] - (axis == 2 ? -3.0 : 0.0)), 0.1);
            }
            EXPECT_NE(list()[0].age, list()[1].age);
        }
        for (const SmokeParticle& p : list()) {
            EXPECT_LE(p.age, ttd);
            EXPECT_LE(p.age, f * dt + 0.5 / 24.0 + 1e-12);
            moved = moved || (p.position - Pnt3d(0, 0, -3)).length() > 1.0;
            split = split || p.mass < 0.001;
            fading = fading || (p.age > ttl && p.ageWeight(0.5, ttl, ttd) < 1.0);
        }
    }
    std::list<DagNode*> flying;
    DagNode::findNodeByPath(":VortexSet0")->findChildrenByType("VortexRing", flying);
    EXPECT_GE(flying.size(), 3u);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(split);
    EXPECT_TRUE(fading);
    EXPECT_GT(counts.back(), 100u);
    Snapshot first;
    for (const SmokeParticle& p : list()) {
        first.positions.push_back(p.position);
        first.ages.push_back(p.age);
    }

    // Without emission every particle dies within its time to die.
    emitter->setDouble("freq", -1.0);
    for (int f = last + 1; f <= last + 40; ++f) stepTo(f);
    EXPECT_TRUE(list().empty());

    // Back to frame 0: the rings of the vortex set are gone and the smoke with them; the same
    // emitters give the same rings and the same smoke.
    emitter->setDouble("freq", 24.0);
    stepTo(0);
    EXPECT_TRUE(list().empty());
    for (int f = 1; f <= last; ++f) {
        stepTo(f);
        ASSERT_EQ(list().size(), counts[f - 1]) << "frame " << f;
    }
    ASSERT_EQ(list().size(), first.positions.size());
    for (std::size_t i = 0; i < list().size(); ++i) {
        EXPECT_EQ(list()[i].position, first.positions[i]) << i;
        EXPECT_EQ(list()[i].age, first.ages[i]) << i;
    }
}

TEST_F(SmokeScenario, ARenderedFrameShowsTheSmokeWhereItIs) {
    playOneSecond();
    ASSERT_GT(list().size(), 100u);
    ASSERT_NO_FATAL_FAILURE(showRenderWindow());
    RenderWidget* widget = editor->renderWidget();
    widget->renderFrame();
    ASSERT_TRUE(widget->lastFrameRendered());
    const QImage smoky = widget->heldImage().copy();
    QTemporaryDir directory;
    ASSERT_TRUE(widget->saveImageTo(directory.filePath("smoke.jpg")));
    EXPECT_EQ(QImage(directory.filePath("smoke.jpg")).size(), smoky.size());
    const SmokeParticleList smoke = list();
    list().clear();
    widget->renderFrame();
    const QImage empty = widget->heldImage().copy();
    ASSERT_EQ(smoky.size(), empty.size());

    // Where each particle's splat can reach in the picture: its projected centre and the
    // largest corner distance of its quad, through the renderer's 50 degree perspective.
    DagNode* camera = RenderWidget::renderingCamera();
    const double aspect = double(camera->getInt("width")) / camera->getInt("height");
    const double focal = 1.0 / std::tan(25.0 * Pi / 180.0);
    const double w = smoky.width(), h = smoky.height();
    struct Reach {
        double x, y, radius;
    };
    std::vector<Reach> reaches;
    for (const SmokeParticle& p : smoke) {
        const double depth = -p.position.z;
        ASSERT_GT(depth, 0.1);
        const double trace = p.shape(0, 0) + p.shape(1, 1) + p.shape(2, 2);
        const double extent = 2.5 * std::sqrt(2.0 * trace);
        reaches.push_back({(focal / aspect * p.position.x / depth + 1.0) / 2.0 * w,
                           (focal * p.position.y / depth + 1.0) / 2.0 * h, extent * focal / depth / 2.0 * h + 2.0});
    }
    int differing = 0;
    for (int y = 0; y < smoky.height(); ++y)
        for (int x = 0; x < smoky.width(); ++x) {
            if (colourDistance(smoky.pixel(x, y), empty.pixel(x, y)) <= 2) continue;
            ++differing;
            // The held picture's first row is the bottom one, as OpenGL reads it.
            bool near = false;
            for (const Reach& r : reaches)
                near = near || std::hypot(x + 0.5 - r.x, y + 0.5 - r.y) <= r.radius;
            EXPECT_TRUE(near) << x << ", " << y;
            if (!near) return;
        }
    EXPECT_GT(differing, 200);
}

// Where two pictures of one size differ: how many pixels, and their mean column.
struct Difference {
    int pixels = 0;
    double meanX = 0.0;
};

Difference differenceOf(const QImage& a, const QImage& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) <= 2)
                continue;
            ++d.pixels;
            d.meanX += x;
        }
    if (d.pixels > 0) d.meanX /= d.pixels;
    return d;
}

TEST_F(SmokeScenario, BothParticleSystemsShowSideBySideInARenderedFrame) {
    DagNode* gpuEmitter = Command::execute("new -type SmokeGPUGenerator -path :");
    ASSERT_NE(gpuEmitter, nullptr);
    gpuEmitter->parent()->setDouble("tx", 1.0);
    gpuEmitter->parent()->setDouble("tz", -3.0);
    gpuEmitter->setDouble("freq", 24.0);
    auto* gpu = dynamic_cast<SmokeParticleSystem*>(DagNode::findNodeByPath(":SmokeGPUParticles0"));
    ASSERT_NE(gpu, nullptr);
    playOneSecond();
    ASSERT_GT(list().size(), 100u);
    ASSERT_GT(gpu->particles()->size(), 100u);
    ASSERT_NO_FATAL_FAILURE(showRenderWindow());
    RenderWidget* widget = editor->renderWidget();
    const auto render = [widget] {
        widget->renderFrame();
        return widget->heldImage().copy();
    };
    const QImage both = render();
    ASSERT_TRUE(widget->lastFrameRendered());
    const SmokeParticleList second = *gpu->particles();
    gpu->particles()->clear();
    const QImage firstOnly = render();
    *gpu->particles() = second;
    list().clear();
    const QImage secondOnly = render();
    // Each system's smoke is where its emitter stands: the second one's to the right.
    const Difference ofSecond = differenceOf(both, firstOnly), ofFirst = differenceOf(both, secondOnly);
    EXPECT_GT(ofSecond.pixels, 200);
    EXPECT_GT(ofFirst.pixels, 200);
    EXPECT_GT(ofSecond.meanX, ofFirst.meanX + 0.1 * both.width());
}

// The speeds of the smoke that its tint shows are those of the field it moved through, which
// is not the field where it stands after the move: the file keeps them, the shadowing is worked
// out again, and the first picture after a load matches the picture before the save within
// what the file's six digits change, for both particle systems.
TEST_F(SmokeScenario, TheFirstPictureAfterALoadIsThePictureThatWasSaved) {
    DagNode* gpuEmitter = Command::execute("new -type SmokeGPUGenerator -path :");
    ASSERT_NE(gpuEmitter, nullptr);
    gpuEmitter->parent()->setDouble("tx", 1.0);
    gpuEmitter->parent()->setDouble("tz", -3.0);
    gpuEmitter->setDouble("freq", 24.0);
    DagNode::findNodeByPath(":SmokeGPUParticles0")->setBool("shaded", true);
    // Blue smoke tinted red with its speed, over the range of speeds strong rings give it, so
    // that the speeds show.
    rings->setDouble("strength", 2.0);
    for (DagNode* source : {emitter, gpuEmitter}) {
        source->setRgb3d("color", Rgb3d(0.1, 0.2, 1.0));
        source->setRgb3d("colorFast", Rgb3d(1.0, 0.0, 0.0));
        source->setDouble("speedSlow", 0.0);
        source->setDouble("speedFast", 5.0);
    }
    playOneSecond();
    ASSERT_GT(list().size(), 100u);
    ASSERT_NO_FATAL_FAILURE(showRenderWindow());
    RenderWidget* widget = editor->renderWidget();
    widget->renderFrame();
    ASSERT_TRUE(widget->lastFrameRendered());
    const QImage saved = widget->heldImage().copy();
    // As drawn: the drawing sorts the particles along the view.
    const char* systems[] = {":SmokeParticles0", ":SmokeGPUParticles0"};
    std::vector<SmokeParticleList> atSave;
    for (const char* system : systems) atSave.push_back(*particlesOf(system));

    QTemporaryDir directory;
    const std::string file = directory.filePath("smoke.crv").toStdString();
    testing::internal::CaptureStderr();
    Command::execute(String(("save -file " + file).c_str()));
    Command::execute(String(("load -file " + file).c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    widget->renderFrame();
    ASSERT_TRUE(widget->lastFrameRendered());
    const QImage loaded = widget->heldImage().copy();
    for (int k = 0; k < 2; ++k) {
        const SmokeParticleList& after = *particlesOf(systems[k]);
        ASSERT_EQ(after.size(), atSave[k].size()) << systems[k];
        // Particles at the same distance from the eye may swap places in the sort: each is
        // compared with the saved particle where it stands.
        double topSpeed = 0.0, most = 0.0;
        for (const SmokeParticle& particle : after) {
            const SmokeParticle& saved = *std::min_element(
                atSave[k].begin(), atSave[k].end(), [&particle](const SmokeParticle& a, const SmokeParticle& b) {
                    return (a.position - particle.position).length2() < (b.position - particle.position).length2();
                });
            topSpeed = std::max(topSpeed, saved.velocity.length());
            most = std::max(most, (particle.velocity - saved.velocity).length());
        }
        EXPECT_GT(topSpeed, 1.0) << systems[k];
        EXPECT_LE(most, 1e-5 * topSpeed) << systems[k];
    }
    ASSERT_EQ(loaded.size(), saved.size());
    int most = 0, smoky = 0, changed = 0;
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x) {
            const QRgb a = saved.pixel(x, y), b = loaded.pixel(x, y);
            const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                             std::abs(qBlue(a) - qBlue(b))});
            most = std::max(most, difference);
            changed += difference > 4 ? 1 : 0;
            smoky += qGreen(a) < qRed(a) - 8 ? 1 : 0;
        }
    EXPECT_GT(smoky, 200);  // the tint shows
    EXPECT_LE(most, 6);
    EXPECT_LT(changed, 20);
}

// How the smoke stands at one frame, and how many free rings the scene had at frame 0.
struct Outcome {
    std::vector<Pnt3d> positions;
    std::vector<double> ages;
    std::vector<Pnt3d> ringCentres;
    std::size_t rings = 0;
    std::size_t ringsAtFrameZero = 0;
};

std::list<DagNode*> freeRingNodes() {
    std::list<DagNode*> rings;
    DagNode::findNodeByPath(":VortexSet0")->findChildrenByType("VortexRing", rings);
    return rings;
}

std::size_t freeRings() { return freeRingNodes().size(); }

// The scene of the scenario, made as a user makes it: after the scene (and the playback bar,
// which stands at frame 0) exist.
void makeSmokeAndRings() {
    DagNode* emitter = Command::execute("new -type SmokeGenerator -path :");
    ASSERT_NE(emitter, nullptr);
    emitter->parent()->setDouble("tz", -3.0);
    emitter->setDouble("freq", 30.0);
    DagNode* particles = DagNode::findNodeByPath(":SmokeParticles0");
    particles->setBool("split", true);
    particles->setDouble("maxStretch", 1.8);
    DagNode* rings = Command::execute("new -type CurrentGenerator -path :");
    ASSERT_NE(rings, nullptr);
    rings->parent()->setDouble("tz", -2.6);
    rings->setPnt3d("dst", Pnt3d(0, 0, -1));
    rings->setDouble("radius", 0.5);
    rings->setInt("mod", 6);
}

Outcome outcomeNow(std::size_t ringsAtFrameZero) {
    Outcome outcome;
    auto* particles = dynamic_cast<SmokeParticleSystem*>(DagNode::findNodeByPath(":SmokeParticles0"));
    for (const SmokeParticle& p : *particles->particles()) {
        outcome.positions.push_back(p.position);
        outcome.ages.push_back(p.age);
    }
    for (DagNode* ring : freeRingNodes()) outcome.ringCentres.push_back(ring->getPnt3d("center"));
    outcome.rings = freeRings();
    outcome.ringsAtFrameZero = ringsAtFrameZero;
    return outcome;
}

constexpr int LastFrame = 14;

// Play from frame 0 to the last frame, tick by tick, as the playback timer does.
Outcome play(ClockEditor& bar) {
    bar.cmdPlay();
    const std::size_t atZero = freeRings();
    for (int f = 1; f <= LastFrame; ++f) {
        QTimerEvent tick(bar.playbackTimerId());
        QCoreApplication::sendEvent(&bar, &tick);
    }
    EXPECT_EQ(bar.currentFrame(), LastFrame);
    return outcomeNow(atZero);
}

void expectSame(const Outcome& a, const Outcome& b, const char* what) {
    EXPECT_EQ(a.ringsAtFrameZero, b.ringsAtFrameZero) << what;
    EXPECT_EQ(a.rings, b.rings) << what;
    EXPECT_EQ(a.ringCentres, b.ringCentres) << what;
    ASSERT_EQ(a.positions.size(), b.positions.size()) << what;
    std::size_t differing = 0, first = 0;
    for (std::size_t i = a.positions.size(); i-- > 0;)
        if (!(a.positions[i] == b.positions[i]) || a.ages[i] != b.ages[i]) {
            ++differing;
            first = i;
        }
    EXPECT_EQ(differing, 0u) << what << ": the first at " << first;
}

// The render window as the user opens it, writing its pictures into a directory of its own.
class RenderWindow {
public:
    RenderWindow() : previous_(QDir::currentPath()) {
        EXPECT_TRUE(QDir::setCurrent(directory_.path()));
        editor_ = std::make_unique<RenderEditor>();
        editor_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor_.get()));
    }
    ~RenderWindow() {
        QDir::setCurrent(previous_);
        editor_->hide();
        // Kept until the program ends, as the software GL driver wants.
        static auto* kept = new std::vector<std::unique_ptr<RenderEditor>>();
        kept->push_back(std::move(editor_));
    }
    RenderWindow(const RenderWindow&) = delete;
    RenderWindow& operator=(const RenderWindow&) = delete;

    RenderWidget* widget() const { return editor_->renderWidget(); }

    // Render > All Frames, the menu entry as the user picks it.
    void renderAllFrames() {
        QAction* entry = menuEntry("&Render", "&All Frames");
        ASSERT_NE(entry, nullptr);
        testing::internal::CaptureStdout();
        entry->trigger();
        testing::internal::GetCapturedStdout();
    }

private:
    QAction* menuEntry(const QString& title, const QString& label) const {
        for (QAction* menu : editor_->menuBar()->actions())
            if (menu->text() == title)
                for (QAction* entry : menu->menu()->actions())
                    if (entry->text() == label) return entry;
        return nullptr;
    }

    QTemporaryDir directory_;
    QString previous_;
    std::unique_ptr<RenderEditor> editor_;
};

TEST(SmokeFromFrameZero, EveryWayToFrameZeroStartsTheSameSmoke) {
    Outcome firstPlay, replay, playAgain, rendered, scripted;
    {
        UiTestScene scene;
        ClockEditor bar;
        makeSmokeAndRings();
        firstPlay = play(bar);
        bar.cmdStop();
        replay = play(bar);
        // Play pressed again while standing at frame 0.
        bar.cmdStop();
        bar.cmdPause();
        bar.cmdPause();
        playAgain = play(bar);
    }
    {
        UiTestScene scene;
        ClockEditor bar;
        makeSmokeAndRings();
        RenderWindow window;
        UiTestScene::clock()->setInt("sf", 0);
        UiTestScene::clock()->setInt("ef", LastFrame + 1);
        std::size_t atZero = 0;
        QObject::connect(window.widget(), &RenderWidget::animationFrameDone, [&atZero](int frame) {
            if (frame == 0) atZero = freeRings();
        });
        window.renderAllFrames();
        rendered = outcomeNow(atZero);
    }
    {
        // A script that steps a scene nobody has stepped yet.
        UiTestScene scene;
        makeSmokeAndRings();
        scene.root()->update("update");
        const std::size_t atZero = freeRings();
        for (int f = 1; f <= LastFrame; ++f) {
            UiTestScene::clock()->setInt("f", f);
            scene.root()->update("update");
        }
        scripted = outcomeNow(atZero);
    }
    ASSERT_GT(firstPlay.positions.size(), 50u);
    EXPECT_GE(firstPlay.rings, 2u);
    expectSame(firstPlay, replay, "replay after a rewind");
    expectSame(firstPlay, playAgain, "play again at frame 0");
    expectSame(firstPlay, rendered, "all frames rendered");
    expectSame(firstPlay, scripted, "stepped by a script");
}

// The ring the user placed plays through the first run, and frame 0 played again without a run
// in between (Stop, Play, Stop, Play) repeats nothing: no second ring of the emitter, no second
// emission, the placed ring where it was. Stop at the end of a run removes it.
TEST(SmokeFromFrameZero, ARingPlacedByHandPlaysAndFrameZeroAgainChangesNothing) {
    Outcome once, again;
    for (bool stopAndPlayFirst : {false, true}) {
        UiTestScene scene;
        ClockEditor bar;
        makeSmokeAndRings();
        DagNode* placed = placeRing();
        ASSERT_NE(placed, nullptr);
        const Pnt3d start = placed->getPnt3d("center");
        const String path = placed->path();
        if (stopAndPlayFirst) {
            bar.cmdStop();
            bar.cmdPlay();
            bar.cmdStop();
        }
        bar.cmdPlay();
        const std::size_t atZero = freeRings();
        ASSERT_EQ(DagNode::findNodeByPath(path), placed);
        EXPECT_EQ(placed->getPnt3d("center"), start);
        for (int f = 1; f <= LastFrame; ++f) {
            QTimerEvent tick(bar.playbackTimerId());
            QCoreApplication::sendEvent(&bar, &tick);
            if (f == 10) {
                ASSERT_EQ(DagNode::findNodeByPath(path), placed);
                EXPECT_GT((placed->getPnt3d("center") - start).length(), 0.01);
            }
        }
        (stopAndPlayFirst ? again : once) = outcomeNow(atZero);
        bar.cmdStop();
        EXPECT_EQ(freeRings(), once.ringsAtFrameZero - 1);
    }
    EXPECT_EQ(once.ringsAtFrameZero, 2u);
    ASSERT_GT(once.positions.size(), 50u);
    expectSame(once, again, "stop and play before the play");
}

// Frames before 0 are a pre-roll: the smoke and the rings made there go on into frame 0 as into
// any frame, the ring placed by hand included, on the road Play and Render All Frames take. A
// return to frame 0 from a later frame still starts afresh.
TEST(SmokeFromFrameZero, APreRollGoesOnIntoFrameZero) {
    UiTestScene scene;
    ASSERT_NE(Command::execute("new -type SmokeGenerator -path :"), nullptr);
    ASSERT_NE(Command::execute("new -type CurrentGenerator -path :"), nullptr);
    DagNode* placed = placeRing();
    ASSERT_NE(placed, nullptr);
    const String path = placed->path();
    auto* particles = dynamic_cast<SmokeParticleSystem*>(DagNode::findNodeByPath(":SmokeParticles0"));
    ASSERT_NE(particles, nullptr);
    for (int f = -24; f <= -1; ++f) NScene::stepToFrame(f);
    const std::list<DagNode*> before = freeRingNodes();
    const std::size_t smoke = particles->particles()->size();
    const double age = placed->getDouble("t");
    ASSERT_GE(before.size(), 3u);
    ASSERT_GT(smoke, 0u);

    NScene::stepToFrame(0);
    ASSERT_EQ(DagNode::findNodeByPath(path), placed);
    const std::list<DagNode*> after = freeRingNodes();
    const auto kept = std::count_if(before.begin(), before.end(), [&after](DagNode* ring) {
        return std::find(after.begin(), after.end(), ring) != after.end();
    });
    EXPECT_EQ(std::size_t(kept), before.size());
    EXPECT_GE(particles->particles()->size(), smoke);
    EXPECT_GT(placed->getDouble("t"), age);

    NScene::stepToFrame(5);
    NScene::stepToFrame(0);
    EXPECT_EQ(DagNode::findNodeByPath(path), nullptr);
    EXPECT_EQ(freeRings(), 1u);
}

// ---- where a shot starts ------------------------------------------------------------------

// A shot of frames -6 to 2: a pre-roll of six frames, then three frames of the shot.
constexpr int PreRollStart = -6;
constexpr int ShotEnd = 3;

void setShot() {
    UiTestScene::clock()->setInt("sf", PreRollStart);
    UiTestScene::clock()->setInt("ef", ShotEnd);
}

// Steps of the playback bar, frame after frame, as clicks on the timeline make them.
void stepFrames(ClockEditor& bar, int from, int to) {
    for (int f = from; f <= to; ++f) bar.setFrame(f);
}

// Render > All Frames starts the shot afresh before its first frame: rendered again at once,
// after playing on, or from a frame of a pre-roll, it ends as the first time. Stepped frame by
// frame from frame 0 as Stop leaves it, the pre-roll starts afresh at its first frame too and
// shows the frames rendered.
TEST(ShotStart, AShotGivesTheSameFramesHoweverItIsReached) {
    UiTestScene scene;
    ClockEditor bar;
    makeSmokeAndRings();
    setShot();
    RenderWindow window;
    window.renderAllFrames();
    const Outcome first = outcomeNow(0);
    ASSERT_EQ(bar.currentFrame(), ShotEnd - 1);
    window.renderAllFrames();
    const Outcome again = outcomeNow(0);
    stepFrames(bar, ShotEnd, 30);
    window.renderAllFrames();
    const Outcome afterPlaying = outcomeNow(0);
    stepFrames(bar, -10, -8);
    window.renderAllFrames();
    const Outcome fromAPreRoll = outcomeNow(0);
    bar.stopButton()->click();
    stepFrames(bar, PreRollStart, ShotEnd - 1);
    const Outcome stepped = outcomeNow(0);

    ASSERT_GT(first.positions.size(), 10u);
    EXPECT_GE(first.rings, 2u);
    expectSame(first, again, "rendered again at once");
    expectSame(first, afterPlaying, "rendered after playing to frame 30");
    expectSame(first, fromAPreRoll, "rendered from frame -8");
    expectSame(first, stepped, "stepped frame by frame after Stop");
}

// The smoke goes on leaving its emitter however the shot was reached: stepped straight to a
// frame after Stop (a click on the timeline), or started afresh at the first frame of a
// pre-roll, and played on frame by frame. In every frame that emits, the new particles stand at
// the emitter: the nearest within 1 of it and none farther than 3 (a shot played from frame 0
// without a jump puts them 1.72 away at most).
TEST(ShotStart, TheSmokeGoesOnLeavingItsEmitterAfterAJumpOrFromAPreRoll) {
    const struct Road {
        const char* name;
        int first;
    } roads[] = {{"stepped straight to frame 117", 117},
                 {"stepped straight to frame 30", 30},
                 {"a pre-roll from frame -24", -24},
                 {"a pre-roll from frame -120", -120}};
    constexpr int PlayedOn = 48;
    for (const Road& road : roads) {
        UiTestScene scene;
        ClockEditor bar;
        DagNode* emitter = Command::execute("new -type SmokeGenerator -path :");
        ASSERT_NE(emitter, nullptr);
        ASSERT_NE(Command::execute("new -type CurrentGenerator -path :"), nullptr);
        auto* particles = dynamic_cast<SmokeParticleSystem*>(DagNode::findNodeByPath(":SmokeParticles0"));
        ASSERT_NE(particles, nullptr);
        // No particle dies in the frames looked at: those a step adds stand at the end of the list.
        particles->setDouble("ttd", 1e9);
        bar.stopButton()->click();
        bar.setFrame(road.first);
        int emitting = 0, away = 0;
        double farthest = 0.0;
        for (int f = road.first + 1; f <= road.first + PlayedOn; ++f) {
            const std::size_t before = particles->particles()->size();
            bar.setFrame(f);
            const SmokeParticleList& list = *particles->particles();
            if (list.size() == before) continue;
            ++emitting;
            double nearest = std::numeric_limits<double>::infinity();
            for (std::size_t i = before; i < list.size(); ++i) {
                const double distance = list[i].position.toVec3d().length();
                nearest = std::min(nearest, distance);
                farthest = std::max(farthest, distance);
            }
            away += nearest > 1.0 ? 1 : 0;
        }
        EXPECT_GE(emitting, 10) << road.name;
        EXPECT_EQ(away, 0) << road.name << ": frames whose new smoke stands away from the emitter";
        EXPECT_LT(farthest, 3.0) << road.name;
    }
}

// A shot that starts after frame 1 starts the turbulence's eddies afresh too: rendered twice,
// it drifts them the same way.
TEST(ShotStart, AShotStartingLaterStartsTheTurbulenceAfresh) {
    UiTestScene scene;
    ClockEditor bar;
    DagNode* turbulence = Command::execute("new -type Turbulence -path :");
    ASSERT_NE(turbulence, nullptr);
    UiTestScene::clock()->setInt("sf", 5);
    UiTestScene::clock()->setInt("ef", 8);
    const auto eddies = [turbulence] {
        std::vector<Pnt3d> positions;
        for (const TurbulenceEddy& eddy : static_cast<TurbulenceField*>(turbulence->data("dtl"))->eddies)
            positions.push_back(eddy.pos);
        return positions;
    };
    RenderWindow window;
    window.renderAllFrames();
    const std::vector<Pnt3d> first = eddies();
    window.renderAllFrames();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(eddies(), first);
}

// Stop starts the animation afresh at frame 0 from any frame: after a run, in a pre-roll, and
// where a pre-roll ran into frame 0, it leaves what Stop leaves at the start of a scene that has
// played: the emitter's first ring, the ring placed by hand gone.
TEST(ShotStart, StopStartsAfreshFromAnyFrame) {
    const struct Road {
        const char* name;
        int from, to;
    } roads[] = {{"after playing to frame 12", 1, 12},
                 {"in a pre-roll at frame -1", PreRollStart, -1},
                 {"after a pre-roll ran into frame 0", PreRollStart, 0}};
    std::vector<Outcome> stopped;
    for (const Road& road : roads) {
        UiTestScene scene;
        ClockEditor bar;
        makeSmokeAndRings();
        setShot();
        DagNode* placed = placeRing();
        ASSERT_NE(placed, nullptr);
        const String path = placed->path();
        stepFrames(bar, road.from, road.to);
        ASSERT_GT(freeRings(), 1u) << road.name;
        bar.stopButton()->click();
        EXPECT_EQ(bar.currentFrame(), 0) << road.name;
        EXPECT_EQ(DagNode::findNodeByPath(path), nullptr) << road.name;
        EXPECT_EQ(freeRings(), 1u) << road.name;
        stopped.push_back(outcomeNow(0));
    }
    for (std::size_t k = 1; k < stopped.size(); ++k) expectSame(stopped[0], stopped[k], roads[k].name);
}

// A node made during a pre-roll takes the next step as the nodes that were there: a ring path
// control made at frame -1 carries its ring on into frame 0, as the vortex set carries one
// placed beside it; a noise node made at frame -5 spawns at frame -4.
TEST(ShotStart, ANodeMadeDuringAPreRollStepsOnLikeTheOthers) {
    UiTestScene scene;
    ClockEditor bar;
    stepFrames(bar, PreRollStart, -1);
    DagNode* control = Command::execute("new -type CurrentControl -path :VortexSet0");
    ASSERT_NE(control, nullptr);
    DagNode* steered = placeRing(control->path());
    DagNode* free = placeRing();
    ASSERT_TRUE(steered && free);
    bar.setFrame(0);
    EXPECT_GT(free->getDouble("t"), 1.0);
    EXPECT_EQ(steered->getDouble("t"), free->getDouble("t"));

    stepFrames(bar, PreRollStart, -5);
    DagNode* noise = Command::execute("new -type Noise -path :");
    ASSERT_NE(noise, nullptr);
    noise->setInt("mod", 1);
    bar.setFrame(-4);
    EXPECT_EQ(static_cast<PlugNoiseVortices::Vortices*>(noise->data("nv"))->size(), 1u);
}

// A scene read from a file stands where its nodes stood when it was saved: saved at frame 12 and
// read after Stop, Play takes it back to frame 0 from a run, the ring placed by hand with it.
TEST(ShotStart, ASceneReadFromAFileGoesOnFromTheFrameItWasSavedAt) {
    UiTestScene scene;
    ClockEditor bar;
    makeSmokeAndRings();
    DagNode* placed = placeRing();
    ASSERT_NE(placed, nullptr);
    const String path = placed->path();
    stepFrames(bar, 1, 12);
    QTemporaryDir directory;
    const String file(directory.filePath("saved.crv").toLocal8Bit().constData());
    Command::execute("save -file " + file);
    bar.stopButton()->click();
    Command::execute("load -file " + file);
    ASSERT_NE(DagNode::findNodeByPath(path), nullptr);
    ASSERT_EQ(bar.currentFrame(), 12);
    bar.playButton()->click();
    EXPECT_EQ(DagNode::findNodeByPath(path), nullptr);
    EXPECT_EQ(freeRings(), 1u);
    bar.cmdStop();
}

}  // namespace
