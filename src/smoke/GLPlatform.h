#pragma once

// What the smoke's drawing needs of the windowing system's OpenGL binding, which the core does
// not link: a key for the current context (resources are made per context) and the address of
// an extension's entry point. The start-up installs both; without them every context shares one
// key and no extension entry point is found, so drawing falls back to core OpenGL 1.1.
class GLPlatform {
public:
    using ContextSource = const void* (*)();
    using EntryPointLookup = void* (*)(const char* name);

    static void install(ContextSource context, EntryPointLookup lookup);

    // The current context's key; null without an installed source or without a context.
    static const void* currentContext();
    // The entry point of a function of an extension the current context lists; null otherwise.
    static void* entryPoint(const char* extension, const char* function);
};
