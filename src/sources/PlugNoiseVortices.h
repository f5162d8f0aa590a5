#pragma once

#include "graph/Plug.h"
#include "sources/NoiseVortex.h"
#include "vortex/SiteList.h"

#include <list>

// Node-specific plug "NoiseVortices" (type id 70): a noise node's vortices, owned by the plug
// as a list whose elements keep their addresses, since the node's index points at them. The
// vortex set reads their positions through SiteList.
class PlugNoiseVortices : public Plug, public SiteList {
public:
    using Vortices = std::list<NoiseVortex>;

    static constexpr int id = 70;
    static const String& staticTypeName();  // "NoiseVortices"
    static Plug* create(DataBlock* block);

    explicit PlugNoiseVortices(DataBlock* block) : Plug(block) {}
    ~PlugNoiseVortices() override;

    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    void freeData() override;
    void allocData() override;
    void** dataRef() override { return &value_; }
    // Copies the vortices element by element, in order.
    void assign(const void* value) override;
    // The count, then x y z ax ay az radius per vortex; kind and age are not kept.
    void writeValue(std::ostream& out) const override;
    // Appends the read vortices; they come back with kind 0 and age 0.
    bool readValue(std::istream& in) override;
    void appendSites(std::vector<Pnt3d>& sites) const override;

private:
    void releaseOwned();
    const Vortices* vortices() const;

    void* value_ = nullptr;
};
