#pragma once
// Small RAII owners for OpenGL objects and shader programs. Every GL name the front end makes
// lives in one of these, so a lost scene or a failed start never leaks buffers on the GPU.
//
// One renderer for desktop OpenGL 3.3 core and OpenGL ES 3.0: only calls, formats and shader
// constructs both have. The usual build loads either through libepoxy; BACKLOT_GLES builds against
// the ES 3.0 headers alone (linked to libGLESv2), so a desktop-only call does not compile.
#ifdef BACKLOT_GLES
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace backlot::window {

// The kind of OpenGL context the window draws with.
enum class GlProfile { Core, Es };

// "core" or "es", the names `--gl` takes.
const char* GlProfileName(GlProfile profile);
std::optional<GlProfile> ParseGlProfile(std::string_view name);
// The profile a build draws with when none is asked for: core, or ES in a BACKLOT_GLES build (which
// has no other).
GlProfile DefaultGlProfile();
// The current context is OpenGL ES (its version string says so).
bool CurrentContextIsEs();

// Owns one GL name; `Delete` frees it. Movable, not copyable.
template <void (*Delete)(GLuint)>
class GlName {
 public:
  GlName() = default;
  explicit GlName(GLuint id) : id_(id) {}
  ~GlName() { Reset(); }
  GlName(GlName&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
  GlName& operator=(GlName&& o) noexcept {
    if (this != &o) {
      Reset();
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  GlName(const GlName&) = delete;
  GlName& operator=(const GlName&) = delete;

  GLuint Get() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void Reset() {
    if (id_) Delete(id_);
    id_ = 0;
  }

 private:
  GLuint id_ = 0;
};

namespace gl_delete {
inline void Buffer(GLuint id) { glDeleteBuffers(1, &id); }
inline void VertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
inline void Texture(GLuint id) { glDeleteTextures(1, &id); }
inline void Framebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }
inline void Renderbuffer(GLuint id) { glDeleteRenderbuffers(1, &id); }
inline void Program(GLuint id) { glDeleteProgram(id); }
}  // namespace gl_delete

using GlBuffer = GlName<gl_delete::Buffer>;
using GlVertexArray = GlName<gl_delete::VertexArray>;
using GlTexture = GlName<gl_delete::Texture>;
using GlFramebuffer = GlName<gl_delete::Framebuffer>;
using GlRenderbuffer = GlName<gl_delete::Renderbuffer>;
using GlProgram = GlName<gl_delete::Program>;

GlBuffer MakeBuffer();
GlVertexArray MakeVertexArray();
GlTexture MakeTexture();
GlFramebuffer MakeFramebuffer();
GlRenderbuffer MakeRenderbuffer();

// Compiles and links a program from sources in the subset GLSL 3.30 core and GLSL ES 3.00 share,
// written without a #version line: the current context's version line goes in front (with, for ES,
// high precision as the default, as the desktop has it). An empty program, with the compiler's
// message logged under `name`, when either stage fails.
GlProgram BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource);

// Logs (once per distinct code) any pending GL error with the place it was noticed.
void CheckGl(const char* where);

// Colour target of `width` x `height` with an optional depth buffer; `samples` > 1 makes it
// multisampled (render buffers only). The colour is RGBA8.
class RenderTarget {
 public:
  bool Create(int width, int height, int samples, bool depth);
  void Reset();
  bool Valid() const { return static_cast<bool>(fbo_); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Samples() const { return samples_; }
  GLuint Framebuffer() const { return fbo_.Get(); }
  // The colour texture (single-sampled targets only; 0 otherwise).
  GLuint ColorTexture() const { return colorTex_.Get(); }

 private:
  GlFramebuffer fbo_;
  GlTexture colorTex_;
  GlRenderbuffer colorRb_;
  GlRenderbuffer depthRb_;
  int width_ = 0, height_ = 0, samples_ = 0;
};

}  // namespace backlot::window
