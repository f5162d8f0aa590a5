#pragma once

#include <GL/gl.h>

class QOpenGLContext;

// The off-screen target of the render window: a framebuffer object whose colour attachment is
// a rectangle texture of the picture's size, with a depth buffer of that size. It is set up again only when the size changes, so
// a failed set-up is not retried at every frame. Framebuffer objects belong to one context:
// every call expects the render widget's context to be current.
class RenderFramebuffer {
public:
    // What the colour texture is bound as and drawn into (GL_TEXTURE_RECTANGLE,
    // GL_COLOR_ATTACHMENT0_EXT), for those who draw it or read from it.
    static constexpr GLenum textureTarget = 0x84F5;
    static constexpr GLenum colourAttachment = 0x8CE0;

    // Sets up or reuses the framebuffer for w x h; true when framebuffer objects are available.
    // windowFramebuffer is the framebuffer the widget itself draws into, bound again at the end.
    bool setUp(int w, int h, GLuint windowFramebuffer);
    // Deletes the texture and the depth buffer, and the framebuffer object when the driver can
    // delete it.
    void release();

    // Draws into / reads from the colour attachment.
    void bindAsTarget();
    // Back to the framebuffer the widget itself draws into (never 0 under this toolkit).
    void bindWindow(GLuint windowFramebuffer);
    GLuint texture() const { return texture_; }

    // Tests use this to take the path of a driver without framebuffer objects.
    static void setPretendUnavailable(bool pretend);
    static bool pretendUnavailable();

private:
    using GenNames = void (*)(GLsizei, GLuint*);
    using BindName = void (*)(GLenum, GLuint);
    using IsName = GLboolean (*)(GLuint);
    using AttachTexture = void (*)(GLenum, GLenum, GLenum, GLuint, GLint);
    using SelectUnit = void (*)(GLenum);
    using DeleteNames = void (*)(GLsizei, const GLuint*);
    using StoreRenderbuffer = void (*)(GLenum, GLenum, GLsizei, GLsizei);
    using AttachRenderbuffer = void (*)(GLenum, GLenum, GLenum, GLuint);
    using CheckStatus = GLenum (*)(GLenum);

    bool loadEntryPoints(QOpenGLContext* context);
    void makeTexture(int w, int h);

    int cachedWidth_ = -1;
    int cachedHeight_ = -1;
    bool setUpDone_ = false;
    bool available_ = false;
    GLuint texture_ = 0;
    GLuint framebuffer_ = 0;
    GLuint depth_ = 0;

    GenNames genFramebuffers_ = nullptr;
    BindName bindFramebuffer_ = nullptr;
    GenNames genRenderbuffers_ = nullptr;
    BindName bindRenderbuffer_ = nullptr;
    StoreRenderbuffer renderbufferStorage_ = nullptr;
    AttachRenderbuffer framebufferRenderbuffer_ = nullptr;
    DeleteNames deleteRenderbuffers_ = nullptr;
    CheckStatus checkStatus_ = nullptr;
    IsName isFramebuffer_ = nullptr;
    AttachTexture framebufferTexture2D_ = nullptr;
    SelectUnit activeTexture_ = nullptr;
};
