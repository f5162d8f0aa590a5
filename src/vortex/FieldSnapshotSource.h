#pragma once

class FieldSnapshot;

// A node whose field the vortex set can copy into its per-frame snapshot instead of asking
// "p" and "rlog" at every cache leaf. Vortex rings, ring path controls, winds and noise nodes
// are such sources.
class FieldSnapshotSource {
public:
    virtual ~FieldSnapshotSource() = default;
    // Appends this node's field as it stands now (one term of the sum); false, having appended
    // nothing, when the node cannot (a plug missing in a damaged file): the set then asks it
    // through its plugs.
    virtual bool appendToSnapshot(FieldSnapshot& snapshot) = 0;
};
