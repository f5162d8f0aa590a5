/*
 * Registers the scene's node types and two plug types with the graph's registries. Each node type
 * goes in with its id, the name its staticTypeName returns and its create function; each plug type
 * goes in with only its name and create function. A new node or plug class needs one line here
 * with the matching values.
 */
#include "scene/SceneRegistration.h"

#include "scene/NBezier3d.h"
#include "scene/NCamera.h"
#include "scene/NClock.h"
#include "scene/NConstraintAim.h"
#include "scene/NCoonsPatch.h"
#include "scene/NCurve.h"
#include "scene/NCurveConstraint.h"
#include "scene/NExtrudedShape.h"
#include "scene/NGizmo.h"
#include "scene/NLocator.h"
#include "scene/NMesh.h"
#include "scene/NScene.h"
#include "scene/NTransform.h"
#include "scene/PlugFrustum.h"
#include "scene/PlugMesh.h"

void SceneRegistration::registerAll() {
    DagNode::registerNode(NScene::id, NScene::staticTypeName(), NScene::create);
    DagNode::registerNode(NClock::id, NClock::staticTypeName(), NClock::create);
    DagNode::registerNode(NCurve::id, NCurve::staticTypeName(), NCurve::create);
    DagNode::registerNode(NTransform::id, NTransform::staticTypeName(), NTransform::create);
    DagNode::registerNode(NCamera::id, NCamera::staticTypeName(), NCamera::create);
    DagNode::registerNode(NConstraintAim::id, NConstraintAim::staticTypeName(), NConstraintAim::create);
    DagNode::registerNode(NLocator::id, NLocator::staticTypeName(), NLocator::create);
    DagNode::registerNode(NGizmo::id, NGizmo::staticTypeName(), NGizmo::create);
    DagNode::registerNode(NBezier3d::id, NBezier3d::staticTypeName(), NBezier3d::create);
    DagNode::registerNode(NExtrudedShape::id, NExtrudedShape::staticTypeName(), NExtrudedShape::create);
    DagNode::registerNode(NCurveConstraint::id, NCurveConstraint::staticTypeName(), NCurveConstraint::create);
    DagNode::registerNode(NCoonsPatch::id, NCoonsPatch::staticTypeName(), NCoonsPatch::create);
    DagNode::registerNode(NMesh::id, NMesh::staticTypeName(), NMesh::create);
    // Plug types are keyed by name alone here, even though each class also declares an id; the
    // name used is the same one its typeName reports.
    Plug::registerType(PlugFrustum::staticTypeName(), PlugFrustum::create);
    Plug::registerType(PlugMesh::staticTypeName(), PlugMesh::create);
}
