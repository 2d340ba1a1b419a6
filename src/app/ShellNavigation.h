#pragma once
// Fills the screens' navigation table (ui/Navigation.h): each screen entry becomes a call on
// the current main layer, and the start-up load entries run the load machine. InstallShellScenes
// calls it once before launch.
void InstallShellNavigation();
