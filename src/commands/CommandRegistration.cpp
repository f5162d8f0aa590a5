/*
 * Registers each of the program's commands with Command's registry through one template helper.
 * Adding a command takes one include and one enter line.
 */
#include "commands/CommandRegistration.h"

#include "commands/CmdAttachControl.h"
#include "commands/CmdBakeObstacle.h"
#include "commands/CmdBindVortexGenerator.h"
#include "commands/CmdConnect.h"
#include "commands/CmdConstraintCurves.h"
#include "commands/CmdControlGenerator.h"
#include "commands/CmdDeformer.h"
#include "commands/CmdDelete.h"
#include "commands/CmdDeselect.h"
#include "commands/CmdEdit.h"
#include "commands/CmdEditCurve.h"
#include "commands/CmdLoad.h"
#include "commands/CmdNew.h"
#include "commands/CmdNewCamera.h"
#include "commands/CmdNewCoonsPatch.h"
#include "commands/CmdNewMesh.h"
#include "commands/CmdNewScene.h"
#include "commands/CmdParent.h"
#include "commands/CmdPassItOn.h"
#include "commands/CmdRemKey.h"
#include "commands/CmdSave.h"
#include "commands/CmdSelect.h"
#include "commands/CmdSet.h"
#include "commands/CmdSetKey.h"
#include "commands/CmdTranslate.h"

namespace {

// C must provide a static id, a static staticTypeName() and a static create function whose address
// serves as the factory; a class that lacks any of them does not compile.
template <class C>
void enter() {
    Command::registerCommand(C::id, C::staticTypeName(), &C::create);
}

}  // namespace

// The order of the calls here is the order in which the commands are entered. Each command class
// appears once.
void CommandRegistration::registerAll() {
    enter<CmdDeselect>();
    enter<CmdSelect>();
    enter<CmdNew>();
    enter<CmdDelete>();
    enter<CmdTranslate>();
    enter<CmdSet>();
    enter<CmdConnect>();
    enter<CmdSave>();
    enter<CmdLoad>();
    enter<CmdNewScene>();
    enter<CmdSetKey>();
    enter<CmdRemKey>();
    enter<CmdEdit>();
    enter<CmdEditCurve>();
    enter<CmdParent>();
    enter<CmdDeformer>();
    enter<CmdControlGenerator>();
    enter<CmdBakeObstacle>();
    enter<CmdBindVortexGenerator>();
    enter<CmdPassItOn>();
    enter<CmdNewCamera>();
    enter<CmdAttachControl>();
    enter<CmdNewMesh>();
    enter<CmdConstraintCurves>();
    enter<CmdNewCoonsPatch>();
}
