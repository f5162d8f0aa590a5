/*
 * Declares the plug for one TwistLog as a fixed compound of six components. The getter passes the
 * virtual reader Plug::getTwistLog to pull, and the setter hands the value to store. evaluate only
 * calls the getter, so a read brings the plug up to date.
 */
#pragma once

#include "graph/FixedCompoundPlug.h"

// "TwistLog" plug (type id 12): one TwistLog; its 6 components are "Double" element plugs.
class PlugTwistLog : public FixedCompoundPlug<TwistLog, 6> {
public:
    static constexpr int id = 12;
    static const String& staticTypeName();
    static Plug* create(DataBlock* block);

    explicit PlugTwistLog(DataBlock* block) : FixedCompoundPlug(block) {}
    PlugTwistLog(DataBlock* block, const String& name, bool editable, bool stored, Plug* parent)
        : FixedCompoundPlug(block, name, editable, stored, parent) {}

    const TwistLog& getTwistLog() override { return pull(&Plug::getTwistLog); }
    void setTwistLog(const TwistLog& value) override { store(value); }
    void evaluate() override { getTwistLog(); }
    int typeId() const override { return id; }
    const String& typeName() const override { return staticTypeName(); }
    const String& elementTypeName() const override;
    void writeValue(std::ostream& out) const override;
    bool readValue(std::istream& in) override;
};
