// Nothing but the user writes a link's source. A link shares its source's value, so whatever
// writes the destination (a step, a paint, a render, a click, a selection, a save) writes the
// source. For every node type, in a scene where nodes of the type do their work, every plug of
// every node of the type is linked from a source of its own holding a value of its own; then the
// scene is played, painted, rendered, clicked, selected, saved and loaded as a user does it.
// Every link must either be refused with one "Error: " line, or hold, be followed and leave its
// source as it was, through the load too. First the plugs nothing links are linked; then the
// links the scene's building made are replaced by links from sources of their own, the same way.
#include "EditorProbe.h"

#include "commands/Command.h"
#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "graph/PlugDouble.h"
#include "graph/PlugInt.h"
#include "graph/PlugSignal.h"
#include "graph/TPlug.h"
#include "scene/NScene.h"
#include "support/SceneText.h"
#include "ui/ClockEditor.h"
#include "ui/MainWindow.h"
#include "ui/RenderEditor.h"
#include "ui/RenderWidget.h"
#include "ui/SceneGLWidget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <iostream>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

std::string dataFile(const char* name) {
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/")) + "/data/" + name;
}

// The node that holds the sources: one plug for each link, of its destination's plug type,
// stored in scene files. Its type declares the plugs of the list the test fills before it makes
// the node, so that a scene file's reader, which keeps what a type declares, keeps them.
class LinkSources : public DagNode {
public:
    static constexpr int id = 900;
    struct Declared {
        std::string name;
        std::string plugType;
    };
    static std::vector<Declared>& declared() {
        static std::vector<Declared> plugs;
        return plugs;
    }
    static const String& staticTypeName() {
        static const String name("LinkSources");
        return name;
    }
    static DagNode* create() { return new LinkSources; }

    void init() override {
        for (const Declared& d : declared()) {
            Plug::Creator creator = Plug::creatorFor(d.plugType);
            if (creator == nullptr) continue;
            Plug* plug = creator(dataBlock());
            if (!dataBlock()->addPlug(plug, d.name.c_str(), true, true)) delete plug;
        }
    }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
};

// A value of a plug's own, unlike the one it was given: numbers move, flags and texts stay (a
// write is seen all the same), a compound's first elements move one by one.
void moveValue(Plug* plug) {
    const int type = plug->typeId();
    if (type == PlugDouble::id) {
        const double v = plug->getDouble();
        plug->setDouble(v * 1.0625 + 0.375);
    } else if (type == PlugInt::id) {
        const int v = plug->getInt();
        plug->setInt(v == INT_MAX ? v - 1 : v + 1);
    } else if (plug->isCompound()) {
        auto* compound = static_cast<TPlug*>(plug);
        const int n = std::min(compound->numElements(), 8);
        for (int i = 0; i < n; ++i) {
            compound->createElement(i);
            if (Plug* element = compound->element(i)) moveValue(element);
        }
    }
}

std::string valueText(Plug* plug) {
    std::ostringstream out;
    plug->writeValue(out);
    return out.str();
}

// Tells of every write into a source's storage while it is on: a write into a destination
// linked to a source, or into a plug downstream that shares its storage.
class SourceWrites : public Plug::ReadObserver {
public:
    void watch(const std::unordered_set<const Plug*>& sources) { sources_ = sources; }
    void during(const std::string& action) { action_ = action; }
    void stop() { action_.clear(); }
    void forget() { written_.clear(); }
    const std::map<std::string, std::set<std::string>>& written() const { return written_; }

    void computeBegins(const Plug*) override {}
    void computeEnds(const Plug*) override {}
    void plugRead(const Plug*) override {}
    void plugWritten(const Plug* plug) override {
        if (action_.empty() || plug->typeId() == PlugSignal::id) return;
        for (const Plug* p = const_cast<Plug*>(plug)->topPlug(); p != nullptr; p = p->input()) {
            if (sources_.count(p->input()) == 0) continue;
            written_[p->input()->name().c_str()].insert(action_);
            return;
        }
    }

private:
    std::unordered_set<const Plug*> sources_;
    std::string action_;
    std::map<std::string, std::set<std::string>> written_;
};

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of text in order, so that two sets of lines compare whatever order they came in.
std::string sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    std::string sorted;
    for (const std::string& line : lines) sorted += line + "\n";
    return sorted;
}

// The three lists of a plug's record in a scene file: input as its input, and its outputs with
// extra (when not null) among them.
std::string linkLists(const Plug* plug, const Plug* input, const Plug* extra) {
    std::string outputs;
    for (const Plug* out : plug->outputs()) outputs += (outputs.empty() ? "" : ",") + scenetext::id(out);
    if (extra != nullptr) outputs += (outputs.empty() ? "" : ",") + scenetext::id(extra);
    return "[" + (input != nullptr ? scenetext::id(input) : "0") + "][0][" + (outputs.empty() ? "0" : outputs) + "]";
}

// Writes a link between two plugs of the scene a file was saved from into the file's text.
// False when either record is not in the file.
bool storeLink(std::string& text, const Plug* from, const Plug* to) {
    return scenetext::relink(text, to, linkLists(to, from, nullptr)) &&
           scenetext::relink(text, from, linkLists(from, from->input(), to));
}

// Runs body with the standard error stream captured; returns it.
std::string errorsOf(const std::function<void()>& body) {
    std::ostringstream captured;
    std::streambuf* saved = std::cerr.rdbuf(captured.rdbuf());
    body();
    std::cerr.rdbuf(saved);
    return captured.str();
}

// The plug a path names as a command line does (":.renderIn" is the root's).
Plug* plugAt(const std::string& path) {
    const std::size_t dot = path.find('.', path.rfind(':'));
    DagNode* node = DagNode::findNodeByPath(path.substr(0, dot).c_str());
    return node != nullptr ? node->plug(path.substr(dot + 1).c_str()) : nullptr;
}

DagNode* make(const std::string& line) { return Command::execute(line.c_str()); }
std::string pathOf(const DagNode* node) { return node != nullptr ? node->path().c_str() : ":Missing"; }

// What a type's scene holds besides a node of the type made by "new" under the root: the nodes
// its nodes work with, so that each does its work on them (a curve's patch, constraint and ring
// path; the emitters that fill the particle lists; the rings that paths steer and checkpoints
// catch). A type with a scene of its own makes its nodes itself.
void ringPathScene() {
    DagNode* control = make("new -type CurrentControl -path :VortexSet0");
    DagNode* next = make("new -type CurrentControl -path :VortexSet0");
    DagNode* emitter = make("new -type CurrentGenerator -path :");
    make("bindvortexgenerator -obs1 " + pathOf(emitter) + " -obs2 " + pathOf(control) + ":" +
         control->children().front()->name().c_str());
    DagNode* gate = make("new -type RingCheckpoint -path :VortexSet0");
    if (gate != nullptr) gate->parent()->setDouble("tz", 1.5);
    make("passiton -checkpoint " + pathOf(gate) + " -controlCurve " + pathOf(next) + ":" +
         next->children().front()->name().c_str());
}

void curvesScene() {
    DagNode* shape = make("new -type ExtrudedShape -path :");
    std::list<DagNode*> edges;
    shape->findChildrenByType("Bezier3d", edges);
    if (edges.size() >= 2)
        make("constraintcurves -curve1 " + pathOf(edges.front()) + " -curve2 " + pathOf(*std::next(edges.begin())));
    std::string line = "newcoonspatch";
    for (int k = 0; k < 4; ++k)
        line += " -curve" + std::to_string(k) + " " + pathOf(make("new -type Bezier3d -path :"));
    make(line);
    ringPathScene();
}

void smokeScene() {
    make("new -type SmokeGenerator -path :");
    make("new -type SmokeGPUGenerator -path :");
    make("new -type CurrentGenerator -path :");
}

void obstacleScene() {
    DagNode* obstacle = make("new -type Obstacle -path :");
    obstacle->setString("meshfile", dataFile("obstacle.obs").c_str());
    obstacle->setString("matrixfile", dataFile("obstacle1.0_4x6.mat").c_str());
    smokeScene();
}

const std::map<std::string, std::function<void()>>& scenes() {
    static const std::map<std::string, std::function<void()>> table = {
        {"Bezier3d", curvesScene},
        {"CoonsPatch", curvesScene},
        {"CurveConstraint", curvesScene},
        {"ExtrudedShape", curvesScene},
        {"CurrentControl", ringPathScene},
        {"RingCheckpoint", ringPathScene},
        {"VortexRing", [] {
             ringPathScene();
             make("new -type VortexRing -path :VortexSet0");
         }},
        {"CurrentGenerator", ringPathScene},
        {"Obstacle", obstacleScene},
        {"Scene", [] {
             smokeScene();
             DagNode::findNodeByPath(":SmokeParticles0")->setBool("shaded", true);
             DagNode::findNodeByPath(":SmokeGPUParticles0")->setBool("shaded", true);
         }},
        {"SmokeParticles", [] {
             make("new -type SmokeParticles -path :");
             smokeScene();
         }},
        {"SmokeGPUParticles", [] {
             make("new -type SmokeGPUParticles -path :");
             smokeScene();
         }},
        {"Control", [] { make("controlgenerator -shape " + pathOf(make("new -type CurrentGenerator -path :"))); }},
        {"Deformer", [] { make("deformer -shape " + pathOf(make("new -type SwirlingSweeper -path :"))); }},
        {"Camera", [] { make("newcamera"); }},
        {"ConstraintAim", [] { make("newcamera"); }},
        {"Locator", [] { make("newcamera"); }},
        {"Mesh", [] { make("newmesh -file " + dataFile("cigarette.obs")); }},
    };
    return table;
}

// The scene for a type: its own, or a node of it under the root, with smoke and rings for it to
// work on where it acts on the field.
void buildScene(const std::string& type) {
    const auto own = scenes().find(type);
    if (own != scenes().end()) {
        own->second();
        return;
    }
    make("new -type " + type + " -path :");
    smokeScene();
}

struct Link {
    std::string destination;  // the destination's path as a command line names it
    std::string source;       // the source plug's name on the sources' node
    std::string value;        // what the source holds
    bool made = false;
    std::string why;          // why "connect" refused it: the plug that takes no link, and why
};

class LinkedSourcesTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (DagNode::creatorRegistry().count(LinkSources::id) == 0)
            DagNode::registerNode(LinkSources::id, LinkSources::staticTypeName(), LinkSources::create);
        ASSERT_TRUE(dir.isValid());
        window = new MainWindow;
        window->setGeometry(0, 0, 640, 550);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        Plug::observeReads(&writes);
    }
    void TearDown() override {
        Plug::observeReads(nullptr);
        EditorWindows::deleteAll();
        delete window;
        DagNode::creatorRegistry().erase(LinkSources::id);
        DagNode::typeNameRegistry().erase(LinkSources::id);
        DagNode::typeIdRegistry().erase(LinkSources::staticTypeName());
        LinkSources::declared().clear();
        DagNode::counterRegistry().clear();
    }

    // Every node of the type in the scene, the root and the default scene's nodes included.
    std::vector<DagNode*> nodesOfType() const {
        std::list<DagNode*> found;
        DagNode* root = DagNode::root();
        if (root->typeName() == GetParam().c_str()) found.push_back(root);
        root->findDescendantsByType(GetParam().c_str(), found);
        return {found.begin(), found.end()};
    }

    // The plugs to link in the first round (those nothing links, but the signals that tell that
    // the node has stepped or drawn: linked from nowhere, they would stop its step or drawing)
    // and in the second (those the scene's building linked).
    void collectDestinations() {
        for (DagNode* node : nodesOfType()) {
            for (Plug* plug : node->dataBlock()->plugs()) {
                const bool linked = plug->input() != nullptr;
                if (!linked && plug->typeId() == PlugSignal::id && plug->isComputedByItsNode()) continue;
                std::vector<Link>& round = linked ? built : unlinked;
                const std::string name = "s" + std::to_string(unlinked.size() + built.size());
                // The root's plugs are named after ":", as a command line names them.
                const std::string path = plug->describe().c_str();
                round.push_back({path.front() == '.' ? ":" + path : path, name, "", false});
                LinkSources::declared().push_back({name, plug->typeName().c_str()});
            }
        }
        sources = make("new -type LinkSources -path :");
        ASSERT_NE(sources, nullptr);
    }

    Plug* source(const Link& link) const { return sources->plug(link.source.c_str()); }

    // Each source takes its destination's value, moved; then each link is made as a line makes
    // it: refused with one "Error: " line, or made without any.
    void linkRound(std::vector<Link>& round) {
        for (Link& link : round) {
            Plug* destination = plugAt(link.destination);
            Plug* from = source(link);
            ASSERT_NE(from, nullptr) << link.destination;
            // A ring the first round's frames handed on to another path, or that died, is not
            // where it was.
            if (destination == nullptr) continue;
            // The value the destination holds as it stands: brought up to date, an output would
            // be computed first, which for some (an obstacle's placed matrix) takes long.
            if (destination->typeId() != PlugSignal::id && *destination->dataRef() != nullptr) {
                from->setData(*destination->dataRef());
                moveValue(from);
            }
            link.value = valueText(from);
            const std::string line = "connect -src " + std::string(from->describe().c_str()) + " -dst " + link.destination;
            const std::string errors = errorsOf([&] { make(line); });
            link.made = destination->input() == from;
            if (link.made) {
                // A link in place of the building's says that it replaced it.
                EXPECT_TRUE(errors.empty() || errors.rfind("Warning: input of ", 0) == 0) << line << "\n" << errors;
                continue;
            }
            const std::string refusal = "Error: cannot connect " + std::string(from->describe().c_str()) + " to " +
                                        std::string(destination->describe().c_str()) + ": ";
            EXPECT_EQ(errors.rfind(refusal, 0), 0u) << line << "\n" << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << line << "\n" << errors;
            if (errors.rfind(refusal, 0) == 0) link.why = errors.substr(refusal.size());
        }
        std::unordered_set<const Plug*> watched;
        for (Plug* plug : sources->dataBlock()->plugs()) watched.insert(plug);
        writes.watch(watched);
    }

    // What a user does with the scene: plays frames as the playback bar does, paints the
    // viewport, renders a frame and plays on (a step after a final render times the shading),
    // selects every node of the type, the last staying selected, clicks in the middle of the
    // viewport (on the manipulator, where it stands there) and saves.
    void useTheScene() {
        SceneGLWidget* viewport = window->viewport();
        during("the playback", [&] { play(3); });
        during("a paint", [&] { viewport->repaint(); });
        during("a render", [&] { window->renderEditor()->renderWidget()->renderFrame(); });
        during("the playback", [&] { play(1); });
        during("a selection", [&] {
            for (DagNode* node : nodesOfType()) make("select -path " + std::string(node->commandPath().c_str()));
        });
        during("a click", [&] { QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->rect().center()); });
        during("a save", [&] { make("save -file " + file()); });
    }

    // Frames played on as the playback bar plays them.
    void play(int frames) {
        ClockEditor* bar = window->clockEditor();
        bar->cmdPlay();
        for (int tick = 0; tick < frames; ++tick) {
            QTimerEvent event(bar->playbackTimerId());
            QCoreApplication::sendEvent(bar, &event);
        }
        bar->cmdPause();
    }

    void during(const std::string& action, const std::function<void()>& body) {
        writes.during(action);
        errorsOf(body);
        writes.stop();
    }

    // Each link made holds (its source's one output is its destination, by plug name) and its
    // source holds what it was given, whatever wrote into it on the way. One failure lists what
    // went wrong with every link.
    void expectLinksHeld(const std::vector<Link>& round, const std::string& when) {
        std::string faults;
        for (const Link& link : round) {
            if (!link.made) continue;
            Plug* from = source(link);
            ASSERT_NE(from, nullptr) << when << link.source;
            const std::string plugName = link.destination.substr(link.destination.rfind('.') + 1);
            if (from->outputs().size() != 1 || from->outputs().front()->name() != plugName.c_str())
                faults += "\n  " + link.destination + ": the link was replaced or dropped";
            if (valueText(from) != link.value)
                faults += "\n  " + link.destination + ": the source reads " + valueText(from) + " for " + link.value;
            const auto written = writes.written().find(link.source);
            if (written == writes.written().end()) continue;
            std::string by;
            for (const std::string& action : written->second) by += (by.empty() ? "" : ", ") + action;
            faults += "\n  " + link.destination + ": the source was written by " + by;
        }
        EXPECT_EQ(faults, "") << when;
        writes.forget();
    }

    // Loads the saved scene, with the links "connect" refused written into it as a file may
    // hold them: each is dropped, with the reason "connect" gave, and nothing else is. The
    // sources' node is the loaded one from then on.
    void loadWithRefusedLinks(const std::vector<Link>& round) {
        std::string text = fileText(file());
        std::string expected;
        for (const Link& link : round) {
            Plug* to = plugAt(link.destination);
            if (link.made || link.why.empty() || to == nullptr || !storeLink(text, source(link), to)) continue;
            expected += "Error: input of " + std::string(to->describe().c_str()) + " dropped: " + link.why;
        }
        {
            std::ofstream out(file(), std::ios::binary | std::ios::trunc);
            out << text;
        }
        const std::string errors = errorsOf([&] { make("load -file " + file()); });
        std::string dropped;
        std::istringstream lines(errors);
        for (std::string line; std::getline(lines, line);)
            if (line.find(" dropped: ") != std::string::npos) dropped += line + "\n";
        EXPECT_EQ(sortedLines(dropped), sortedLines(expected));
        sources = DagNode::findNodeByPath(":LinkSources0");
        ASSERT_NE(sources, nullptr);
        std::unordered_set<const Plug*> watched;
        for (Plug* plug : sources->dataBlock()->plugs()) watched.insert(plug);
        writes.watch(watched);
    }

    void playRound(std::vector<Link>& round, const std::string& name) {
        linkRound(round);
        useTheScene();
        expectLinksHeld(round, name + " links, used");
        loadWithRefusedLinks(round);
        expectLinksHeld(round, name + " links, loaded");
    }

    std::string file() const { return dir.filePath("links.crv").toStdString(); }

    QTemporaryDir dir;
    MainWindow* window = nullptr;
    SourceWrites writes;
    DagNode* sources = nullptr;
    std::vector<Link> unlinked;
    std::vector<Link> built;
};

TEST_P(LinkedSourcesTest, NothingButTheUserWritesTheSourceOfALink) {
    errorsOf([&] {
        make("newscene");
        buildScene(GetParam());
    });
    // A few frames first, so that the emitters' rings and particles are there to be linked too.
    during("the first frames", [&] { play(3); });
    ASSERT_FALSE(nodesOfType().empty()) << "no node of type " << GetParam();
    collectDestinations();
    playRound(unlinked, "new");
    playRound(built, "replaced");
}

std::vector<std::string> nodeTypes() {
    std::vector<std::string> types;
    for (const auto& entry : DagNode::typeIdRegistry())
        if (entry.second != LinkSources::id) types.push_back(entry.first.c_str());
    return types;
}

INSTANTIATE_TEST_SUITE_P(EveryNodeType, LinkedSourcesTest, ::testing::ValuesIn(nodeTypes()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
