/*
 * Manages an off-screen framebuffer object with a colour texture and a 24-bit depth renderbuffer,
 * reached through extension entry points looked up on the current context. setUp builds the object
 * once per size and remembers whether it is usable. bindAsTarget sends drawing and reading into
 * it, bindWindow returns to the window's framebuffer, and release deletes the names so that the
 * next setUp rebuilds. A shared switch makes loading fail as if the extension were missing.
 */
#include "ui/RenderFramebuffer.h"

#include <QOpenGLContext>

#include <iostream>

namespace {

const GLenum framebufferTarget = 0x8D40;    // GL_FRAMEBUFFER_EXT
const GLenum depthAttachment = 0x8D00;      // GL_DEPTH_ATTACHMENT_EXT
const GLenum renderbufferTarget = 0x8D41;   // GL_RENDERBUFFER_EXT
const GLenum depthComponent24 = 0x81A6;     // GL_DEPTH_COMPONENT24
const GLenum framebufferComplete = 0x8CD5;  // GL_FRAMEBUFFER_COMPLETE_EXT
const GLenum packedPixels = 0x8367;         // GL_UNSIGNED_INT_8_8_8_8_REV
const GLenum clampToEdge = 0x812F;          // GL_CLAMP_TO_EDGE
const GLenum textureUnit0 = 0x84C0;         // GL_TEXTURE0_ARB

// This flag is shared by every instance. While it is set, loadEntryPoints fails and release looks
// up no delete function.
bool pretendUnavailable_ = false;

// GLX may hand out an address for a name the driver does not support: the extension decides.
template <class Function>
Function entryPoint(QOpenGLContext* context, const char* extension, const char* name) {
    // A null context also yields null, so a setUp with no current context fails while loading.
    if (context == nullptr || !context->hasExtension(extension)) return nullptr;
    return reinterpret_cast<Function>(context->getProcAddress(name));
}

}  // namespace

void RenderFramebuffer::setPretendUnavailable(bool pretend) { pretendUnavailable_ = pretend; }
bool RenderFramebuffer::pretendUnavailable() { return pretendUnavailable_; }

// The result is true only when every entry point resolves; one missing function makes the whole
// object unavailable.
bool RenderFramebuffer::loadEntryPoints(QOpenGLContext* context) {
    if (pretendUnavailable_) return false;
    const char* fbo = "GL_EXT_framebuffer_object";
    genFramebuffers_ = entryPoint<GenNames>(context, fbo, "glGenFramebuffersEXT");
    bindFramebuffer_ = entryPoint<BindName>(context, fbo, "glBindFramebufferEXT");
    genRenderbuffers_ = entryPoint<GenNames>(context, fbo, "glGenRenderbuffersEXT");
    bindRenderbuffer_ = entryPoint<BindName>(context, fbo, "glBindRenderbufferEXT");
    renderbufferStorage_ = entryPoint<StoreRenderbuffer>(context, fbo, "glRenderbufferStorageEXT");
    framebufferRenderbuffer_ = entryPoint<AttachRenderbuffer>(context, fbo, "glFramebufferRenderbufferEXT");
    deleteRenderbuffers_ = entryPoint<DeleteNames>(context, fbo, "glDeleteRenderbuffersEXT");
    checkStatus_ = entryPoint<CheckStatus>(context, fbo, "glCheckFramebufferStatusEXT");
    isFramebuffer_ = entryPoint<IsName>(context, fbo, "glIsFramebufferEXT");
    framebufferTexture2D_ = entryPoint<AttachTexture>(context, fbo, "glFramebufferTexture2DEXT");
    activeTexture_ = entryPoint<SelectUnit>(context, "GL_ARB_multitexture", "glActiveTextureARB");
    return genFramebuffers_ && bindFramebuffer_ && genRenderbuffers_ && bindRenderbuffer_ &&
           renderbufferStorage_ && framebufferRenderbuffer_ && deleteRenderbuffers_ && checkStatus_ &&
           isFramebuffer_ && framebufferTexture2D_ && activeTexture_;
}

bool RenderFramebuffer::setUp(int w, int h, GLuint windowFramebuffer) {
    // A size change, say from 320x240 to 640x480, drops the cached answer and rebuilds. The same
    // size returns the previous answer without any GL calls.
    if (w != cachedWidth_ || h != cachedHeight_) setUpDone_ = false;
    cachedWidth_ = w;
    cachedHeight_ = h;
    if (setUpDone_) return available_;

    // The old texture is remembered so that, once the new one exists, the colour attachment is
    // cleared to 0 before the new texture is attached.
    const bool hadTexture = texture_ != 0;
    if (hadTexture) glDeleteTextures(1, &texture_);
    // Set before any step can fail, so a failed setup is not tried again until the size changes or
    // release runs.
    setUpDone_ = true;
    texture_ = 0;
    available_ = false;
    if (!loadEntryPoints(QOpenGLContext::currentContext())) return false;
    // The depth renderbuffer is deleted only after loading succeeds, because the delete call needs
    // the extension function.
    if (depth_ != 0) deleteRenderbuffers_(1, &depth_);
    depth_ = 0;

    // A new size gets a new framebuffer object; the driver frees the old one with the context.
    genFramebuffers_(1, &framebuffer_);
    bindFramebuffer_(framebufferTarget, framebuffer_);
    // On failure the window framebuffer is bound again, so later drawing does not go into an
    // unusable object.
    if (!isFramebuffer_(framebuffer_)) {
        std::cerr << "'glIsFramebufferEXT' failed." << std::endl;
        bindFramebuffer_(framebufferTarget, windowFramebuffer);
        return false;
    }
    makeTexture(w, h);
    if (hadTexture) framebufferTexture2D_(framebufferTarget, colourAttachment, textureTarget, 0, 0);
    framebufferTexture2D_(framebufferTarget, colourAttachment, textureTarget, texture_, 0);
    // A picture without depth would show whatever was drawn last in front.
    genRenderbuffers_(1, &depth_);
    bindRenderbuffer_(renderbufferTarget, depth_);
    renderbufferStorage_(renderbufferTarget, depthComponent24, w, h);
    bindRenderbuffer_(renderbufferTarget, 0);
    framebufferRenderbuffer_(framebufferTarget, depthAttachment, renderbufferTarget, depth_);
    // Completeness is checked while the new object is still bound, before the bindings are
    // restored.
    const bool complete = checkStatus_(framebufferTarget) == framebufferComplete;

    // The texture binding, the active unit and the window framebuffer are restored on both the
    // complete path and the incomplete path.
    glBindTexture(textureTarget, 0);
    activeTexture_(textureUnit0);
    bindFramebuffer_(framebufferTarget, windowFramebuffer);
    if (!complete) {
        std::cerr << "Error: the off-screen framebuffer is not complete; rendering into the window." << std::endl;
        return false;
    }
    available_ = true;
    return true;
}

void RenderFramebuffer::makeTexture(int w, int h) {
    glGenTextures(1, &texture_);
    glBindTexture(textureTarget, texture_);
    // This allocates storage only. The null data pointer leaves the contents undefined until
    // something is drawn.
    glTexImage2D(textureTarget, 0, GL_RGBA, w, h, 0, GL_RGBA, packedPixels, nullptr);
    glTexParameteri(textureTarget, GL_TEXTURE_WRAP_S, clampToEdge);
    glTexParameteri(textureTarget, GL_TEXTURE_WRAP_T, clampToEdge);
    // Nearest filtering copies texels without blending their neighbours.
    glTexParameteri(textureTarget, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(textureTarget, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void RenderFramebuffer::bindAsTarget() {
    // The texture is unbound first so that it is not sampled while it is being written as the
    // colour attachment.
    glBindTexture(textureTarget, 0);
    bindFramebuffer_(framebufferTarget, framebuffer_);
    // Both the draw buffer and the read buffer point at the colour attachment, so drawing and
    // later pixel reads both use the texture.
    glDrawBuffer(colourAttachment);
    glReadBuffer(colourAttachment);
}

void RenderFramebuffer::bindWindow(GLuint windowFramebuffer) {
    // Before any load has set the bind function, this does nothing.
    if (bindFramebuffer_ != nullptr) bindFramebuffer_(framebufferTarget, windowFramebuffer);
}

void RenderFramebuffer::release() {
    if (texture_ != 0) glDeleteTextures(1, &texture_);
    texture_ = 0;
    // The check on the function pointer covers a release that runs before any successful load.
    if (depth_ != 0 && deleteRenderbuffers_ != nullptr) deleteRenderbuffers_(1, &depth_);
    depth_ = 0;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // The framebuffer delete function is looked up here from the current context, because
    // loadEntryPoints does not keep it.
    DeleteNames deleteFramebuffers =
        pretendUnavailable_ ? nullptr
                            : entryPoint<DeleteNames>(context, "GL_EXT_framebuffer_object", "glDeleteFramebuffersEXT");
    if (deleteFramebuffers != nullptr && framebuffer_ != 0) deleteFramebuffers(1, &framebuffer_);
    framebuffer_ = 0;
    // Clearing the flag makes the next setUp rebuild even at the same size.
    setUpDone_ = false;
    available_ = false;
}
