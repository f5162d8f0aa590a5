#pragma once

#include "graph/NShape.h"
#include "sources/TurbulenceBoxField.h"
#include "vortex/FreezableSource.h"

class TurbulenceField;

// A box of small eddies, the unit cube of its own frame split into "repeat"^3 tiles that all
// show the same periodic eddy field ("dtl"). Once per "update" the eddies drift in their own
// field; "p" -> "rlog" answers the field at a world point, faded to zero at the cube's faces.
// The eddies start afresh at every step below frame 2 and at every step that starts the
// animation afresh (AnimationStep). The vortex set adds it to its noisy query only.
class NTurbulence : public NShape, public FreezableSource {
public:
    static constexpr int id = 84;
    static const String& staticTypeName();  // "Turbulence"
    static DagNode* create();

    void init() override;
    // Itself and the Transform it places above itself.
    int levelsMade() const override { return 2; }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void compute(Plug* plug) override;
    const FrozenSourceField* freezeField() override;

private:
    // The plugs the field reads, found on first use; null where a damaged file lacks one (the
    // accessor by name then reports it).
    struct FieldPlugs {
        Plug* p = nullptr;
        Plug* rlog = nullptr;
        Plug* imatParent = nullptr;
        Plug* matParent = nullptr;
        Plug* repeat = nullptr;
        Plug* dtl = nullptr;
        bool complete() const { return p && rlog && imatParent && matParent && repeat && dtl; }
    };
    const FieldPlugs& fieldPlugs();

    TurbulenceField& field();
    void step();
    // What a strength or a time step the field cannot work with does, said once an episode;
    // eddiesHeld when the step left eddies where they stood although its time step and radius
    // are numbers.
    void reportUnusableSettings(double strength, double dt, bool eddiesHeld);
    // Whether the time step, rather than the strength, carried the held eddies that far.
    static bool heldByTheTimeStep(double strength, double dt);
    void computeRlog();
    // The field as the plugs hold it now, kept in frozen_.
    const TurbulenceBoxField& takeField();
    void draw();

    FieldPlugs fieldPlugs_;
    TurbulenceBoxField frozen_;
    bool fieldPlugsFound_ = false;
};
