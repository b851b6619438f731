/*
 * Draws the scene's live WorldText objects as flat, blended strips placed by their own transforms.
 * Draw collects the texts, has Ready build the shader and font on first need, sets the shared GL
 * state once, then culls, sizes and draws each text from its cached run. The strips are tested
 * against the depth already in the framebuffer, so the scene has to be drawn before them.
 */
#include "app/window/WorldTextPass.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/WorldText.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

namespace backlot::window {

namespace {

constexpr int kPixelSize = 72;        // the lettering is rasterised at this size, whatever its metres
constexpr float kFarthest = 250.0f;   // m: lettering farther off is too small to read

// No vertex buffer is needed: IDs 0 to 3 give the corners (0,0), (1,0), (0,1) and (1,1), in
// triangle strip order. Subtracting 0.5 centres the strip on the object's origin.
constexpr const char* kVertex = R"(#version 330 core
precision highp float;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform vec2 uSize;  // the strip, m
out vec2 vUv;
void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  vUv = vec2(corner.x, 1.0 - corner.y);  // the run's rows go top to bottom
  gl_Position = uViewProj * uModel * vec4((corner - 0.5) * uSize, 0.0, 1.0);
}
)";

// Only the run's alpha is used, as coverage; the colour comes entirely from the uniform.
constexpr const char* kFragment = R"(#version 330 core
precision highp float;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  float cover = texture(uTexture, vUv).a;
  if (cover <= 0.0) discard;
  fragColor = vec4(uColor.rgb, uColor.a * cover);
}
)";

// Only the horizontal part matters, since the strip is centred on its object; the centred
// alignments fall to the default.
TextAlign AlignOf(engine::TextAlignment a) {
  switch (a) {
    case engine::TextAlignment::UpperLeft:
    case engine::TextAlignment::MiddleLeft:
    case engine::TextAlignment::LowerLeft: return TextAlign::Left;
    case engine::TextAlignment::UpperRight:
    case engine::TextAlignment::MiddleRight:
    case engine::TextAlignment::LowerRight: return TextAlign::Right;
    default: return TextAlign::Center;
  }
}

}  // namespace

// Setup is tried once. After a failure the program stays empty, so later calls return false
// without trying again. Needs a current GL context.
bool WorldTextPass::Ready() {
  if (!tried_) {
    tried_ = true;
    if (!text_.Init()) return false;
    program_ = BuildProgram("world text", kVertex, kFragment);
    if (!program_) return false;
    vao_ = MakeVertexArray();
    const GLuint p = program_.Get();
    uViewProj_ = glGetUniformLocation(p, "uViewProj");
    uModel_ = glGetUniformLocation(p, "uModel");
    uSize_ = glGetUniformLocation(p, "uSize");
    uColor_ = glGetUniformLocation(p, "uColor");
    glUseProgram(p);
    glUniform1i(glGetUniformLocation(p, "uTexture"), 0);
  }
  return program_ && text_.HasFont();
}

void WorldTextPass::Draw(engine::Engine& engine, const engine::Camera& camera, const engine::Mat4& viewProj,
                         engine::Vec3 eye, float farClip) {
  // Cleared before the early return, so a frame without texts counts 0.
  drawn_ = 0;
  const std::vector<engine::WorldText*> texts = engine.GetService<engine::WorldTexts>().Live();
  if (texts.empty() || !Ready()) return;
  glUseProgram(program_.Get());
  glBindVertexArray(vao_.Get());
  glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that blending does not thin an opaque target: 0.5 over 1.0 gives
  // 0.5 + 0.5 = 1.0, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -2.0f);  // lettering laid on a board stays in front of it
  for (const engine::WorldText* t : texts) {
    const engine::SceneObject* o = t->Owner();
    // The mask with 31 keeps the shift within 32 bits; layer 3 tests bit value 8 of the camera's
    // mask.
    if (t->text.empty() || t->lineHeight <= 0.0f || (camera.layerMask & (1u << (o->Layer() & 31))) == 0) continue;
    const engine::Transform& tr = o->GetTransform();
    const engine::Vec3 at = tr.Position();
    const float distance = glm::length(at - eye);
    if (distance > std::min(farClip, kFarthest)) continue;
    // Readable from the side its forward axis points away from: facing +z at the origin, an eye at
    // z = -5 gives +5 and draws, one at z = 5 gives -5 and is skipped. Edge-on gives 0 and is
    // skipped too.
    if (glm::dot(at - eye, tr.Forward()) <= 0.0f) continue;  // its back
    const TextRun& run = text_.Get(t->text, kPixelSize, t->bold, 0, AlignOf(t->alignment));
    if (!run.texture) continue;
    // A line height of 0.36 m makes a pixel 0.005 m, so a run of 400 by 72 pixels is 2.0 by 0.36
    // m.
    const float metresPerPixel = t->lineHeight / static_cast<float>(kPixelSize);
    float w = static_cast<float>(run.width) * metresPerPixel, h = static_cast<float>(run.height) * metresPerPixel;
    if (t->maxWidth > 0.0f && w > t->maxWidth) {
      // Height shrinks by the same ratio, before `w` is overwritten: a 2.0 by 0.36 m strip limited
      // to 1.5 m becomes 1.5 by 0.27 m.
      h *= t->maxWidth / w;
      w = t->maxWidth;
    }
    const engine::Mat4 model = tr.LocalToWorld();
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(model));
    glUniform2f(uSize_, w, h);
    glUniform4f(uColor_, t->color.r, t->color.g, t->color.b, t->color.a);
    glBindTexture(GL_TEXTURE_2D, run.texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++drawn_;
  }
  // The offset is switched off again here; blending is left on, and depth writes and culling off.
  glDisable(GL_POLYGON_OFFSET_FILL);
  text_.EndFrame();
  CheckGl("world text pass");
}

}  // namespace backlot::window
