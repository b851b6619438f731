// The OpenGL context the window draws with: the one asked for (desktop core or ES), every program
// of the renderer building on it, and `--gl` on the command line reaching the window.
#include "tests/window/WindowTestUtil.h"

#include "app/window/Shaders.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Quality.h"
#include "platform/render/Renderer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace backlot::window::testing {
namespace {

using GlContextTest = WindowSuite;

// Every surface variant a draw can ask for (an unlit surface takes no shadows), the depth and the
// sky programs: each compiles and links on the context in use. The screenshots reach only the
// variants their scenes use.
TEST_F(GlContextTest, TheWindowHasTheContextAskedForAndEveryProgramBuildsOnIt) {
  const GlProfile profile = SuiteGlProfile();
  EXPECT_EQ(Front().GetWindow().Profile(), profile);
  EXPECT_EQ(CurrentContextIsEs(), profile == GlProfile::Es);

  testsupport::LogCapture capture;
  int built = 0;
  for (bool lit : {false, true})
    for (int taps : {0, 1, 4})
      for (int fog = 0; fog < 4; ++fog)
        for (bool detail : {false, true})
          for (bool cutout : {false, true}) {
            if (!lit && taps > 0) continue;
            LitVariant v{lit, taps, fog, detail, cutout};
            const std::string name = fmt::format("surface {:#x}", v.Key());
            GlProgram program = BuildProgram(name.c_str(), LitVertexSource(v).c_str(), LitFragmentSource(v).c_str());
            EXPECT_TRUE(program) << name;
            built += program ? 1 : 0;
          }
  EXPECT_EQ(built, 64);
  EXPECT_TRUE(BuildProgram("depth", kDepthVertex, kDepthFragment));
  EXPECT_TRUE(BuildProgram("sky", kSkyVertex, kSkyFragment));
  EXPECT_EQ(testsupport::ErrorLines({}), std::vector<std::string>{});
}

// A player's run keeps no frames: the scene is drawn for the window itself, multisampled at the
// higher levels. A multisampled target resolves on ES only into one of its own format, which the
// window's buffer need not have, so the scene must reach the window on either context.
TEST_F(GlContextTest, AMultisampledSceneReachesTheWindowItself) {
  auto paint = std::make_shared<engine::Material>("Paint");
  paint->SetColor(engine::Color{0.9f, 0.1f, 0.1f, 1.0f});
  paint->SetShading(engine::Shading::Unlit);
  Show([paint] {
    engine::SceneObject* eye = engine::Eng().CreateObject("Camera");
    eye->GetTransform().SetPosition(engine::Vec3(0, 0, -6));
    eye->Add<engine::Camera>();
    engine::SceneObject* box = engine::Eng().CreateObject("Box");
    auto* r = box->Add<engine::Renderer>();
    r->mesh = engine::Eng().GetService<engine::Meshes>().Primitive(engine::MeshKind::Box, engine::Vec3(2.0f));
    r->sharedMaterials = {paint};
  });
  E().GetService<engine::Quality>().SetAntiAliasing(4);
  // Green from here on: what the window shows is this run's, not a copy of a kept red frame.
  paint->SetColor(engine::Color{0.1f, 0.9f, 0.1f, 1.0f});
  testsupport::LogCapture capture;
  Front().SetKeepFrames(false);
  Frames(2);
  const Picture p = ReadFramebuffer(0, kWidth, kHeight);
  const int samples = Front().Samples();
  Front().SetKeepFrames(true);
  EXPECT_GT(samples, 1);
  const Rgb centre = PixelAt(p, kWidth / 2, kHeight / 2), corner = PixelAt(p, 2, 2);
  EXPECT_GT(centre.g, 200);
  EXPECT_LT(centre.r, 60);
  EXPECT_GT(corner.b, corner.r);  // the sky round it
  EXPECT_EQ(testsupport::ErrorLines({}), std::vector<std::string>{});
}

struct Outcome {
  int status = -1;
  std::string output;
};

// `backlot` with `args`, after the environment settings in `env` (may be empty).
Outcome Backlot(const std::string& env, const std::string& args) {
  Outcome run;
  FILE* pipe = popen((env + " '" + BACKLOT_EXE + "' " + args + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A free run of a few frames (drawn straight on the window, multisampled at the starting level)
// on each context: the window's log line names the context it got, and no GL call failed.
TEST(GlOptionTest, TheOptionPicksTheContextAndTheLogSaysWhich) {
  for (const char* gl : {"core", "es"}) {
    TempFolder data;
    const std::string log = data.File("log.txt");
    Outcome r = Backlot("", fmt::format("--gl {} --size 320x180 --data-dir '{}' --frames 5 --log '{}'", gl, data.Path(), log));
    const std::string text = ReadFile(log);
#ifdef BACKLOT_GLES
    if (std::string_view(gl) == "core") {
      EXPECT_EQ(r.status, 2) << r.output;
      EXPECT_NE(r.output.find("this build draws with OpenGL ES only"), std::string::npos) << r.output;
      continue;
    }
#endif
    ASSERT_EQ(r.status, 0) << gl << ": " << r.output;
    const std::string line = fmt::format("with the {} context: OpenGL {}", gl, std::string_view(gl) == "es" ? "ES 3." : "");
    EXPECT_NE(text.find(line), std::string::npos) << gl << ": " << text;
    if (std::string_view(gl) == "core") {
      EXPECT_EQ(text.find("OpenGL ES"), std::string::npos) << text;
    }
    EXPECT_EQ(text.find("OpenGL error"), std::string::npos) << gl << ": " << text;
  }
}

// On the command line or in BACKLOT_GL, which the option reads when it is not given.
TEST(GlOptionTest, AnUnknownContextIsRefused) {
  TempFolder data;
  const std::string rest = " --size 320x180 --frames 1 --data-dir '" + data.Path() + "'";
  for (const auto& [env, args] : {std::pair{"", "--gl metal"}, std::pair{"BACKLOT_GL=metal", ""}}) {
    Outcome r = Backlot(env, args + rest);
    EXPECT_EQ(r.status, 2) << env << args << ": " << r.output;
    EXPECT_NE(r.output.find("--gl"), std::string::npos) << env << args << ": " << r.output;
  }
}

}  // namespace
}  // namespace backlot::window::testing
