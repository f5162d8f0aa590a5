#pragma once

// The three OpenGL pick names that a node or plug pushes while it draws: its kind, its type id
// and its index. The pick decoder reads hits in this layout, so nodes and plugs share it.
class PickNameRecord {
public:
    enum Kind { ForNode = 0, ForPlug = 1 };

    static void push(Kind kind, int typeId, int index);
    static void pop();
};
