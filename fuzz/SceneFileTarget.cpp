/*
 * Loads a fuzzed scene file into a freshly reset editor and plays two frames only when the load
 * succeeds.
 */
#include "SceneFileTarget.h"

#include "FuzzProgram.h"
#include "commands/CmdLoad.h"

int SceneFileTarget::run(const std::uint8_t* data, std::size_t size) {
    FuzzProgram::reset();
    if (CmdLoad::loadText(reinterpret_cast<const char*>(data), size, String("fuzz.crv"))) FuzzProgram::playFrames();
    return 0;
}
