/*
 * Runs Q_INIT_RESOURCE only on the first call, through a function-local static.
 */
#include "ui/UiResources.h"

#include <QtGlobal>

void UiResources::ensureLoaded() {
    static const bool loaded = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    (void)loaded;
}
