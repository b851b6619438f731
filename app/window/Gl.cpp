/*
 * Creates the OpenGL objects, shader programs and off-screen targets the renderers draw with, so
 * it needs a current context for nearly everything. A program build first asks the context which
 * GLSL dialect it speaks, compiles both stages with the matching header, then links them. Render
 * targets assemble their attachments from the small factories here. Failures are logged and come
 * back as an empty owner or false, leaving nothing half-built.
 */
#include "app/window/Gl.h"

#include "platform/log/Log.h"

#include <set>
#include <vector>

namespace backlot::window {

const char* GlProfileName(GlProfile profile) { return profile == GlProfile::Es ? "es" : "core"; }

// The match is exact and case-sensitive: "ES" gives nullopt, not a default.
std::optional<GlProfile> ParseGlProfile(std::string_view name) {
  if (name == "core") return GlProfile::Core;
  if (name == "es") return GlProfile::Es;
  return std::nullopt;
}

GlProfile DefaultGlProfile() {
#ifdef BACKLOT_GLES
  return GlProfile::Es;
#else
  return GlProfile::Core;
#endif
}

bool CurrentContextIsEs() {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // ES version strings must begin with this prefix, while desktop ones begin with the version
  // number. A null string, as when the query fails, counts as not ES.
  return version && std::string_view(version).starts_with("OpenGL ES");
}

// The id starts at 0, so if GL generates no name the owner is simply empty. The other factories
// work the same way.
GlBuffer MakeBuffer() {
  GLuint id = 0;
  glGenBuffers(1, &id);
  return GlBuffer(id);
}

GlVertexArray MakeVertexArray() {
  GLuint id = 0;
  glGenVertexArrays(1, &id);
  return GlVertexArray(id);
}

GlTexture MakeTexture() {
  GLuint id = 0;
  glGenTextures(1, &id);
  return GlTexture(id);
}

GlFramebuffer MakeFramebuffer() {
  GLuint id = 0;
  glGenFramebuffers(1, &id);
  return GlFramebuffer(id);
}

GlRenderbuffer MakeRenderbuffer() {
  GLuint id = 0;
  glGenRenderbuffers(1, &id);
  return GlRenderbuffer(id);
}

namespace {

// The version line of the running context. GLSL ES has no default precision for floats in the
// fragment stage nor for shadow samplers; high precision everywhere gives the desktop's results.
const char* VersionHeader(bool es) {
  return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
            : "#version 330 core\n";
}

GLuint Compile(const char* name, GLenum stage, const char* source, bool es) {
  GLuint shader = glCreateShader(stage);
  // The header has to come first because #version must precede all other code. The null lengths
  // below mean both strings are zero-terminated.
  const char* parts[2] = {VersionHeader(es), source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminator and is 0 without a log. At least one zeroed byte
    // keeps the text a valid empty string then.
    std::vector<char> text(static_cast<size_t>(length > 1 ? length : 1));
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    engine::log::Error("Shader {} ({}) does not compile: {}", name, stage == GL_VERTEX_SHADER ? "vertex" : "fragment",
                       text.data());
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GlProgram BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource) {
  const bool es = CurrentContextIsEs();
  GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexSource, es);
  GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource, es);
  // Both stages are compiled before this test, so one run logs the errors of both. The ids are
  // still raw here, so the stage that did compile must be deleted by hand.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return GlProgram();
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion; they go away with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<size_t>(length > 1 ? length : 1));
    glGetProgramInfoLog(program, length, nullptr, text.data());
    engine::log::Error("Shader {} does not link: {}", name, text.data());
    glDeleteProgram(program);
    return GlProgram();
  }
  return GlProgram(program);
}

void CheckGl(const char* where) {
  static std::set<GLenum> reported;
  // GL may hold several error flags and returns one per call, hence the loop until none is left.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
    if (reported.insert(e).second) engine::log::Error("OpenGL error 0x{:04x} at {}", e, where);
}

bool RenderTarget::Create(int width, int height, int samples, bool depth) {
  Reset();
  if (width < 1 || height < 1) return false;
  width_ = width;
  height_ = height;
  // Counts of 1 or less are stored as 0, meaning single-sampled: 4 stays 4, 1 becomes 0.
  samples_ = samples > 1 ? samples : 0;
  fbo_ = MakeFramebuffer();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_.Get());
  if (samples_ > 0) {
    colorRb_ = MakeRenderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb_.Get());
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_.Get());
  } else {
    colorTex_ = MakeTexture();
    glBindTexture(GL_TEXTURE_2D, colorTex_.Get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex_.Get(), 0);
  }
  if (depth) {
    depthRb_ = MakeRenderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_.Get());
    // Depth must have the same sample count as colour, or the framebuffer is incomplete.
    if (samples_ > 0)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width, height);
    else
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb_.Get());
  }
  // Must be asked before unbinding, since it reports on the framebuffer bound now. Afterwards
  // framebuffer 0 is bound, not the caller's earlier one.
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    engine::log::Error("Render target {}x{} ({} samples) is incomplete (0x{:04x})", width, height, samples_, status);
    Reset();
    return false;
  }
  return true;
}

// Harmless on an empty target, as each owner skips the name 0.
void RenderTarget::Reset() {
  fbo_.Reset();
  colorTex_.Reset();
  colorRb_.Reset();
  depthRb_.Reset();
  width_ = height_ = samples_ = 0;
}

}  // namespace backlot::window
