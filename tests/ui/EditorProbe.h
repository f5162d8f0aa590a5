#pragma once

#include "graph/DagNode.h"
#include "graph/DataBlock.h"
#include "graph/Plug.h"
#include "ui/AttributeEditor.h"
#include "ui/CurveEditor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

// A node with one plug of every kind the attribute editor shows, a few it does not, and an
// output computed from "amount", for the editor tests. It is not in the node registry: tests
// make it directly under a parent.
class EditorProbe : public DagNode {
public:
    explicit EditorProbe(DagNode* parent, const char* name, bool withPlugs = true)
        : DagNode(parent) {
        setName(name);
        if (withPlugs) init();
    }

    void init() override {
        DataBlock* b = dataBlock();
        b->addBool(true, "flag", true, true);
        b->addMat4d(Mat4d::identity(), "hidden", false, true);
        b->addInt(3, -5, 5, "count", true, true);
        b->addDouble(0.5, 0.0, 1.0, "amount", true, true);
        b->addString("abc", "label", true, true);
        b->addPnt3d(Pnt3d(1, 2, 3), "pos", true, true);
        b->addVec3d(Vec3d(4, 5, 6), "dir", true, true);
        b->addRgb3d(Rgb3d(0.2, 0.4, 0.6), "colour", true, true);
        b->addPnt2dList("keys", true, true);
        b->addDouble(0.0, -1e9, 1e9, "twice", false, false);
        b->affects("amount", "twice");
    }
    void compute(Plug* plug) override {
        if (plug->name() == "twice") setDouble("twice", 2.0 * getDouble("amount"));
    }
    int typeId() const override { return 999; }
    const String& typeName() const override {
        static const String name("EditorProbe");
        return name;
    }
};

// The editor windows are top-level windows nobody deletes while the program runs; the tests
// delete them between cases (and let deferred deletions run).
class EditorWindows {
public:
    template <class W>
    static std::vector<W*> all() {
        std::vector<W*> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* typed = qobject_cast<W*>(w)) windows.push_back(typed);
        return windows;
    }
    template <class W>
    static std::vector<W*> on(DagNode* node) {
        std::vector<W*> windows;
        for (W* w : all<W>())
            if (w->node() == node) windows.push_back(w);
        return windows;
    }
    static void flushDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static void deleteAll() {
        for (AttributeEditor* w : all<AttributeEditor>()) delete w;
        for (CurveEditor* w : all<CurveEditor>()) delete w;
        flushDeletions();
    }
    static bool registeredWith(DataBlock* block, EditorWindow* window) {
        for (EditorWindow* e : block->editors())
            if (e == window) return true;
        return false;
    }
};
