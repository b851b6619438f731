#pragma once
// The ads object: built by the first scene of a run and kept across every later load. It carries
// the ads manager with its format loaders, the app-open manager, the consent flow, analytics, and
// the hidden "adLoadingBG" overlay shown before interstitials.
namespace backlot::content {

// Builds the ads object unless the run already has one.
void AddAdsObject();

}  // namespace backlot::content
