// Playback in the editor's own window, as a user sees it: the main window at its start-up size,
// Play pressed, 10 000 smoke particles drawn as splats in the viewport, and the real playback
// timer running in the event loop. Over a few seconds of playback it counts the frames played,
// the viewport's paints, the times the window was presented (the viewport's swaps), the frame
// rate the viewport showed and the splats it drew at each presentation; the time reported is the
// wall time of one played frame, and the processor time of the whole program (the OpenGL
// driver's drawing threads included) is reported per frame too.
//
// Needs a display with OpenGL: run it under xvfb-run -a -s "-screen 0 1280x1024x24".

#include "commands/Command.h"
#include "graph/DagNode.h"
#include "smoke/NSmokeParticles.h"
#include "ui/ClockEditor.h"
#include "ui/HeapPolicy.h"
#include "ui/MainWindow.h"
#include "ui/SanitizerSupport.h"
#include "ui/SceneGLWidget.h"
#include "ui/StartupRegistration.h"
#include "ui/ViewportFormat.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSpinBox>
#include <QOpenGLWidget>
#include <QTimer>

#include <climits>
#include <clocale>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>

namespace {

constexpr int Particles = 10000;
constexpr int WarmUpMilliseconds = 1500;
constexpr int MeasuredMilliseconds = 6000;
constexpr unsigned Seed = 20240611;

void runEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void set(const std::string& path, double value) {
    Command::execute(String(("set -path " + path + " -value " + std::to_string(value)).c_str()));
}

NSmokeParticles* particleNode() { return static_cast<NSmokeParticles*>(DagNode::findNodeByPath(":SmokeParticles0")); }

// Particles at random (fixed seed) in a cube of side 4 about the origin, the middle of the
// start view; they live for ever and deform without splitting, so the count stays.
void addParticles() {
    NSmokeParticles* node = particleNode();
    const std::string path = node->path().c_str();
    set(path + ".ttd", 1e9);
    set(path + ".maxStretch", 1e9);
    SmokeParticleList& list = *node->particles();
    std::mt19937 random(Seed);
    const auto uniform = [&random] { return -2.0 + 4.0 * (double(random()) / 4294967296.0); };
    for (int i = 0; i < Particles; ++i) {
        SmokeParticle p;
        p.position = Pnt3d(uniform(), uniform(), uniform());
        p.shape = Mat3d(0.0121, 0.001, 0, 0.001, 0.01, 0, 0, 0, 0.0081);
        p.mass = 0.001;
        p.age = 1.0;
        list.push_back(p);
    }
}

// Counts the viewport's paints.
class PaintCounter : public QObject {
public:
    long long count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return QObject::eventFilter(watched, event);
    }
};

double shownRate() { return DagNode::findNodeByPath(":Clock0")->getDouble("efps"); }

void BM_PlaybackOf10000Splats(benchmark::State& state) {
    for (auto _ : state) {
        MainWindow window;
        window.setGeometry(0, 0, 640, 550);
        window.move(10, 10);
        window.show();
        runEventLoopFor(500);
        // Each presentation shows the rate the viewport printed and the particles it drew as
        // splats: both are sampled there.
        long long swaps = 0;
        double shownSum = 0.0;
        double splatSum = 0.0;
        std::uint64_t splatsBefore = particleNode()->splatsDrawn();
        PaintCounter paints;
        window.viewport()->installEventFilter(&paints);
        QObject::connect(window.viewport(), &QOpenGLWidget::frameSwapped, [&] {
            ++swaps;
            shownSum += shownRate();
            const std::uint64_t drawn = particleNode()->splatsDrawn();
            splatSum += double(drawn - splatsBefore);
            splatsBefore = drawn;
        });
        ClockEditor* bar = window.clockEditor();
        bar->endBox()->setValue(INT_MAX);
        // Play steps frame 0, which starts the animation afresh with no particles: they are
        // placed after it.
        bar->cmdPlay();
        addParticles();
        runEventLoopFor(WarmUpMilliseconds);

        const int firstFrame = bar->currentFrame();
        const long long firstSwaps = swaps;
        const long long firstPaints = paints.count;
        const double firstShownSum = shownSum;
        const double firstSplatSum = splatSum;
        QElapsedTimer clock;
        clock.start();
        const std::clock_t processorStart = std::clock();
        runEventLoopFor(MeasuredMilliseconds);
        const double seconds = clock.nsecsElapsed() * 1e-9;
        const double processorSeconds = double(std::clock() - processorStart) / CLOCKS_PER_SEC;
        const int frames = bar->currentFrame() - firstFrame;
        const long long presented = swaps - firstSwaps;
        const long long drawn = paints.count - firstPaints;
        bar->cmdStop();

        state.SetIterationTime(frames > 0 ? seconds / frames : seconds);
        state.counters["frames"] = frames;
        state.counters["fps"] = frames / seconds;
        state.counters["shown_fps"] = presented > 0 ? (shownSum - firstShownSum) / presented : 0.0;
        state.counters["splats"] = presented > 0 ? (splatSum - firstSplatSum) / presented : 0.0;
        state.counters["swaps_per_frame"] = frames > 0 ? double(presented) / frames : 0.0;
        state.counters["cpu_ms_per_frame"] = frames > 0 ? 1e3 * processorSeconds / frames : 0.0;
        state.counters["paints_per_frame"] = frames > 0 ? double(drawn) / frames : 0.0;
    }
}
BENCHMARK(BM_PlaybackOf10000Splats)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    HeapPolicy::install();
    benchmark::Initialize(&argc, argv);
    StartupRegistration::registerAll();
    SanitizerSupport::keepOpenGLDriverLoaded();
    ViewportFormat::install();
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
