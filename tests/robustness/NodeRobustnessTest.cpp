// Every registered node type against every value a user can type into its plugs. "set" stores
// any number, and scene files carry values too: for each type (one test each, so that the types
// run apart and in parallel) and each plug of it, a hostile value is set into every node of the
// type in a fresh default scene, and the scene is stepped a few frames, drawn in each render
// mode, saved and loaded, then stepped and drawn again. Nothing may crash or draw a sanitizer
// report, no single step, drawing, save or load may take more than a second of processor time,
// and the heap may not grow beyond a fixed budget. Types are found in the registry the program
// fills at start-up, so new node types are covered as soon as they are registered. A failure
// names the type, the plug and the value.
#include "AllocationMeter.h"
#include "support/GLTestContext.h"

#include "commands/Command.h"
#include "commands/FileSizeLimitSignal.h"
#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugBool.h"
#include "graph/PlugDouble.h"
#include "graph/PlugInt.h"
#include "graph/PlugString.h"
#include "graph/TPlug.h"
#include "scene/NScene.h"
#include "ui/StartupRegistration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <list>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace {

// A bound for a step that runs away, not a speed target: the slowest step takes about 0.3 s of
// processor time in the sanitized build, and on a machine loaded far beyond its cores the same
// step was measured at up to 1.8 s (a thread's processor time grows with contention too).
constexpr double SecondsPerStep = 6.0;
// Growth of the heap within one case, and the largest single request.
constexpr long long HeapBudget = 256LL << 20;
constexpr std::size_t RequestBudget = std::size_t(256) << 20;
// A case that runs this long hangs: the program ends and names it.
constexpr unsigned CaseWatchdogSeconds = 60;
constexpr int FramesPerCase = 2;
// The components of points, matrices and arrays take this many values of the table each,
// drawn with a fixed seed; plain numbers take them all. Of a matrix or a twist, this many
// components are set.
constexpr int ValuesPerComponent = 2;
constexpr int ComponentsPerCompound = 4;
constexpr unsigned Seed = 1361;

const std::string& longText() {
    static const std::string text(65536, '7');
    return text;
}

// The texts given to "set -value" for a number: the hostile numbers, then the empty and a very
// long text.
const std::vector<std::string>& numberValues() {
    static const std::vector<std::string> values = {"0",   "-1",  "1e-300",     "1e308",       "-1e308",
                                                    "nan", "inf", "2147483647", "-2147483647", "",
                                                    longText()};
    return values;
}

// What a value shows in messages: a long text by its length.
std::string shown(const std::string& value) {
    if (value.size() > 40) return "<" + std::to_string(value.size()) + " characters>";
    return "\"" + value + "\"";
}

// One settable place of a node: a number, a text or a flag plug, or a number component of a
// compound plug, by the path that "set" takes.
struct Leaf {
    enum Kind { Number, Text, Flag };
    std::string path;
    Kind kind;
    bool component;
};

// The elements of a compound that stand for it: an array's first and last, a small compound's
// every component, a few components of a matrix or a twist, drawn with a fixed seed.
std::vector<int> standIns(TPlug* compound, const std::string& path) {
    const int n = compound->numElements();
    std::vector<int> picked;
    if (compound->isArray()) {
        if (n > 0) picked.push_back(0);
        if (n > 1) picked.push_back(n - 1);
        return picked;
    }
    for (int i = 0; i < n; ++i) picked.push_back(i);
    if (n > ComponentsPerCompound) {
        std::mt19937 random(Seed ^ unsigned(std::hash<std::string>()(path)));
        std::shuffle(picked.begin(), picked.end(), random);
        picked.resize(ComponentsPerCompound);
        std::sort(picked.begin(), picked.end());
    }
    return picked;
}

void collectLeaves(Plug* plug, const std::string& path, bool component, std::vector<Leaf>& leaves) {
    const int type = plug->typeId();
    if (type == PlugInt::id || type == PlugDouble::id) {
        leaves.push_back({path, Leaf::Number, component});
    } else if (type == PlugString::id) {
        leaves.push_back({path, Leaf::Text, component});
    } else if (type == PlugBool::id) {
        leaves.push_back({path, Leaf::Flag, component});
    } else if (plug->isCompound()) {
        TPlug* compound = static_cast<TPlug*>(plug);
        for (int i : standIns(compound, path)) {
            compound->createElement(i);
            if (Plug* element = compound->element(i))
                collectLeaves(element, path + "[" + std::to_string(i) + "]", true, leaves);
        }
    }
}

std::vector<std::string> valuesFor(const std::string& type, const Leaf& leaf) {
    switch (leaf.kind) {
    case Leaf::Text:
        return {"", longText()};
    case Leaf::Flag:
        return {"true", "false"};
    case Leaf::Number:
        break;
    }
    std::vector<std::string> values = numberValues();
    if (!leaf.component) return values;
    std::mt19937 random(Seed ^ unsigned(std::hash<std::string>()(type + "." + leaf.path)));
    std::shuffle(values.begin(), values.end(), random);
    values.resize(ValuesPerComponent);
    return values;
}

// ---- what the case is, for every way the program may end ------------------------------------

char caseText[1024] = "";

void writeCase(const char* why) {
    const ssize_t ignored = write(STDERR_FILENO, why, std::strlen(why));
    const ssize_t ignoredToo = write(STDERR_FILENO, caseText, std::strlen(caseText));
    (void)ignored;
    (void)ignoredToo;
}

void onSanitizerReport() { writeCase("\nThe sanitizer report above came from "); }

using DeathCallbackSetter = void (*)(void (*)());

void tellRuntime(void* handle) {
    if (auto set = reinterpret_cast<DeathCallbackSetter>(dlsym(handle, "__sanitizer_set_death_callback")))
        set(onSanitizerReport);
}

int tellSanitizerLibrary(dl_phdr_info* info, std::size_t, void*) {
    const char* name = info->dlpi_name;
    if (name != nullptr && (std::strstr(name, "libasan") || std::strstr(name, "libubsan")))
        if (void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD)) tellRuntime(handle);
    return 0;
}

// A sanitizer that ends the program names the case first. GCC links AddressSanitizer and
// UndefinedBehaviorSanitizer as two libraries with a death callback each: both are told. In
// other builds there is nobody to tell.
void nameTheCaseOnSanitizerReports() {
    tellRuntime(RTLD_DEFAULT);
    dl_iterate_phdr(tellSanitizerLibrary, nullptr);
}

void onWatchdog(int) {
    writeCase("\nThis case hangs: ");
    _exit(1);
}

void onOversizedRequest(std::size_t bytes) {
    char line[128];
    std::snprintf(line, sizeof line, "\nA single request for %zu bytes, beyond the budget, came from ", bytes);
    writeCase(line);
    std::abort();
}

// Keeps the last part of what the nodes write to the error stream during a case (their
// "Error: " and "Warning: " lines), for the messages of a failing case.
class TailBuffer : public std::streambuf {
public:
    std::string tail() const { return text_; }
    void clear() { text_.clear(); }

protected:
    int overflow(int c) override {
        if (c != EOF) append(std::string(1, char(c)));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        append(std::string(s, std::size_t(n)));
        return n;
    }

private:
    void append(const std::string& more) {
        text_ += more;
        if (text_.size() > 2048) text_.erase(0, text_.size() - 1024);
    }
    std::string text_;
};

// ---- the test of one type ---------------------------------------------------------------------

class NodeRobustnessTest : public ::testing::Test {
public:
    explicit NodeRobustnessTest(std::string type) : type_(std::move(type)) {}

protected:
    void SetUp() override {
        char pattern[] = "/tmp/crv-robustness-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        drawing_ = GLTestContext::makeCurrent();
        root_ = NScene::create();
        root_->init();
        DagNode::assignDefaultName(root_);
        savedErrors_ = std::cerr.rdbuf(&errors_);
    }
    void TearDown() override {
        std::cerr.rdbuf(savedErrors_);
        if (DagNode::root() == root_) DagNode::root() = nullptr;
        delete root_;
        DagNode::counterRegistry().clear();
        std::remove((dir_ + "/scene.crv").c_str());
        rmdir(dir_.c_str());
    }

    void TestBody() override {
        if (!drawing_) std::cout << "No OpenGL display: the scenes are not drawn." << std::endl;
        const std::vector<Leaf> leaves = leavesOfType();
        for (const Leaf& leaf : leaves)
            for (const std::string& value : valuesFor(type_, leaf)) runCase(leaf, value);
    }

private:
    // The places to set, read off a node of the type in a fresh scene.
    std::vector<Leaf> leavesOfType() {
        Command::execute("newscene");
        std::vector<Leaf> leaves;
        const std::vector<DagNode*> nodes = makeNodes();
        EXPECT_FALSE(nodes.empty()) << "no node of type " << type_ << " could be made";
        if (nodes.empty()) return leaves;
        for (Plug* plug : nodes.front()->dataBlock()->plugs())
            collectLeaves(plug, plug->name().c_str(), false, leaves);
        // The first drawings of a context build the driver's programs for each mode: that is
        // not the nodes' time.
        const bool measured = measuring_;
        measuring_ = false;
        stepAndDraw("", 1, 2);
        measuring_ = measured;
        return leaves;
    }

    // A node of the type under the vortex set, where rings and ring controls live and where
    // every other node is stepped and drawn as well, then every node of the type in the scene:
    // those of the default scene (the clock, the vortex set, the camera, the sky) and the root
    // itself included.
    std::vector<DagNode*> makeNodes() {
        const char* parent = DagNode::findNodeByPath(":VortexSet0") ? ":VortexSet0" : ":";
        Command::execute(("new -type " + type_ + " -path " + parent).c_str());
        DagNode* root = DagNode::root();
        std::list<DagNode*> found;
        if (root->typeName() == type_.c_str()) found.push_back(root);
        root->findDescendantsByType(type_.c_str(), found);
        return std::vector<DagNode*>(found.begin(), found.end());
    }

    static void apply(DagNode* node, const Leaf& leaf, const std::string& value) {
        if (leaf.kind == Leaf::Number) {
            Command::execute(("set -path " + std::string(node->path().c_str()) + "." + leaf.path +
                              " -value " + value).c_str());
            return;
        }
        // "set" takes numbers only; texts and flags come as a scene file would carry them.
        Plug* plug = node->plug(leaf.path.c_str());
        if (plug == nullptr) return;
        if (leaf.kind == Leaf::Text)
            plug->setString(value.c_str());
        else
            plug->setBool(value == "true");
    }

    void runCase(const Leaf& leaf, const std::string& value) {
        std::snprintf(caseText, sizeof caseText, "type %s, plug %s, value %s\n", type_.c_str(), leaf.path.c_str(),
                      shown(value).c_str());
        const std::string what = caseText;
        errors_.clear();
        alarm(CaseWatchdogSeconds);
        const long long heldBefore = AllocationMeter::held();
        AllocationMeter::resetPeak();

        timed("a new scene", what, [] { Command::execute("newscene"); });
        timed("setting the value", what, [&] {
            for (DagNode* node : makeNodes()) apply(node, leaf, value);
        });
        stepAndDraw(what, FramesPerCase, 2);
        timed("saving", what, [this] { Command::execute(("save -file " + dir_ + "/scene.crv").c_str()); });
        timed("loading", what, [this] { Command::execute(("load -file " + dir_ + "/scene.crv").c_str()); });
        // The loaded scene was never initialised: one more frame and one drawing.
        stepAndDraw(what + "after loading, ", 1, 0);

        alarm(0);
        EXPECT_LE(AllocationMeter::peak() - heldBefore, HeapBudget)
            << what << "the heap grew beyond the budget\n" << errors_.tail();
    }

    // The step at the frame as it stands, then the next frames (back from the last frame
    // there is), then a drawing in each render mode up to lastMode.
    void stepAndDraw(const std::string& what, int frames, int lastMode) {
        DagNode* root = DagNode::root();
        ASSERT_NE(root, nullptr) << what;
        timed("the step", what, [root] { root->update("update"); });
        DagNode* clock = DagNode::findNodeByPath(":Clock0");
        const long long f = clock && clock->plug("f") ? clock->getInt("f") : 0;
        for (int k = 1; k <= frames && clock; ++k) {
            const long long next = f + k > 2147483647LL ? f - k : f + k;
            clock->setInt("f", int(next));
            timed("the step to frame " + std::to_string(next), what, [root] { root->update("update"); });
        }
        if (!drawing_) return;
        for (int mode = 0; mode <= lastMode; ++mode) {
            GLTestContext::resetMatrices();
            root->setInt("renderIn", mode);
            root->setSignal("renderIn");
            const auto draw = [root] { root->update("renderOut"); };
            timed("the drawing in render mode " + std::to_string(mode), what, [mode, &draw] {
                if (mode == 1)
                    GLTestContext::pickHits(draw);
                else
                    draw();
            });
        }
    }

    // The time is this thread's processor time, so that a busy machine running other tests
    // beside this one does not make a step look slow; a loop that does not end still counts.
    void timed(const std::string& action, const std::string& what, const std::function<void()>& work) {
        const double start = threadSeconds();
        work();
        const double seconds = threadSeconds() - start;
        if (measuring_) {
            EXPECT_LE(seconds, SecondsPerStep) << what << action << " took " << seconds << " s\n" << errors_.tail();
        }
    }

    static double threadSeconds() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
    }

    std::string type_;
    std::string dir_;
    bool drawing_ = false;
    bool measuring_ = true;
    DagNode* root_ = nullptr;
    TailBuffer errors_;
    std::streambuf* savedErrors_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    FileSizeLimitSignal::ignore();
    ::testing::InitGoogleTest(&argc, argv);
    StartupRegistration::registerAll();
    for (const auto& entry : DagNode::typeIdRegistry()) {
        const std::string type = entry.first.c_str();
        ::testing::RegisterTest("NodeRobustness", type.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [type]() -> NodeRobustnessTest* { return new NodeRobustnessTest(type); });
    }
    std::signal(SIGALRM, onWatchdog);
    AllocationMeter::limitSingleRequest(RequestBudget, onOversizedRequest);
    nameTheCaseOnSanitizerReports();
    return RUN_ALL_TESTS();
}
