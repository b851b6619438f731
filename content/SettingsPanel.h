#pragma once
// The settings screen's content, put into the panel the main menu builds.
namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace backlot::content {

// Fills `settingsPanel` (a rectangle that fills the screen's safe area, under a canvas) with a
// centred 1400 x 820 card: the title, four captioned volume sliders, the quality, anti-aliasing
// and shadow buttons, the three control-scheme buttons, a "Quality Level: N" line, and the
// "Settings_Handler" object wired to all of them. The card keeps 130 canvas units clear at the top
// and bottom of a 1920 x 1080 canvas and the corners outside it, for the menu's own back button
// and top bar. Call it while the scene is being built; the handler starts (and applies the stored
// choices) the first time the panel is shown.
void AddSettingsContent(engine::SceneObject* settingsPanel);

inline constexpr char kSettingsTestScene[] = "SettingsTest";

// A developer start scene (kSettingsTestScene): the settings card on a plain full-screen panel, with a
// button to the parking scene, for trying the screen without the main menu.
void BuildSettingsTest(engine::Scene& scene);

}  // namespace backlot::content
