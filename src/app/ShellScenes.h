#pragma once
// Puts the shell's real scenes behind the scene switch: the loading scene first, then the
// login scene, then the main scene; the academy screens behind the main layer's makers; and
// the screens' navigation table (ui/Navigation.h). The desktop program and the screen tests
// call it once before launch.
void InstallShellScenes();
