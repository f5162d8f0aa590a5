#include "smoke/GLPlatform.h"

#include <GL/gl.h>

#include <cstring>

namespace {

GLPlatform::ContextSource& contextSource() {
    static GLPlatform::ContextSource source = nullptr;
    return source;
}

GLPlatform::EntryPointLookup& entryPointLookup() {
    static GLPlatform::EntryPointLookup lookup = nullptr;
    return lookup;
}

// Whether the extension string names the extension as a whole word.
bool listsExtension(const char* extension) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all) return false;
    const std::size_t length = std::strlen(extension);
    for (const char* at = std::strstr(all, extension); at; at = std::strstr(at + 1, extension)) {
        const bool starts = at == all || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

void GLPlatform::install(ContextSource context, EntryPointLookup lookup) {
    contextSource() = context;
    entryPointLookup() = lookup;
}

const void* GLPlatform::currentContext() {
    ContextSource source = contextSource();
    return source ? source() : nullptr;
}

void* GLPlatform::entryPoint(const char* extension, const char* function) {
    EntryPointLookup lookup = entryPointLookup();
    // GLX may hand out an address for a name the driver does not support: the list decides.
    if (!lookup || !listsExtension(extension)) return nullptr;
    return lookup(function);
}
