/*
 * Keeps the blocks an editor window joined, joining each block at most once and leaving them all
 * together.
 */
#include "ui/EditorRegistration.h"

#include "graph/DataBlock.h"

#include <algorithm>

EditorRegistration::EditorRegistration(EditorWindow* window) : window_(window) {}

EditorRegistration::~EditorRegistration() { releaseAll(); }

void EditorRegistration::add(DataBlock* block) {
    if (block == nullptr || std::find(blocks_.begin(), blocks_.end(), block) != blocks_.end())
        return;
    block->addEditor(window_);
    blocks_.push_back(block);
}

void EditorRegistration::releaseAll() {
    std::vector<DataBlock*> blocks;
    // Emptying the list first means a later call, such as the destructor's after closeWindow,
    // releases nothing twice.
    blocks.swap(blocks_);
    for (DataBlock* block : blocks) block->removeEditor(window_);
}
