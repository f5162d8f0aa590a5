#pragma once

#include "graph/NShape.h"

// Small stand-ins for the scene nodes that the commands work with. They offer the plugs the
// commands rely on, under the type names and ids of the real nodes, and nothing more.

// "Scene": the root. Its init stores the root pointer and makes a default scene of a clock
// and a gizmo by command lines, as the real root does.
class TestScene : public NShape {
public:
    static const int id = 43;
    static const String& staticTypeName();
    static DagNode* create() { return new TestScene; }
    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
};

// "Clock": Int "f", Double "fd" computed from "f", "dt", "sf", "ef".
class TestClock : public DagNode {
public:
    static const int id = 45;
    static const String& staticTypeName();
    static DagNode* create() { return new TestClock; }
    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;
};

// "Gizmo": pulling "update" moves the Transform driven by "transform" by p1 - p0.
class TestGizmo : public NShape {
public:
    static const int id = 48;
    static const String& staticTypeName();
    static DagNode* create() { return new TestGizmo; }
    static int updates;
    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;
};

// "Curve": Double "x" and "y", key list "ci"; "y" is the value of the last key at or before x.
class TestCurve : public DagNode {
public:
    static const int id = 51;
    static const String& staticTypeName();
    static DagNode* create() { return new TestCurve; }
    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;
};

// "Transform": "tx", "ty", "tz" and a uniform scale "s" make "matChild" from "matParent".
class TestTransform : public NShape {
public:
    static const int id = 52;
    static const String& staticTypeName();
    static DagNode* create() { return new TestTransform; }
    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;
};

// "Thing": a drawable node with one plug of each kind the commands treat differently.
class TestThing : public NShape {
public:
    static const int id = 90;
    static const String& staticTypeName();
    static DagNode* create() { return new TestThing; }
    void init() override;
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
};

// Registers the node types once per process.
void registerTestNodes();
