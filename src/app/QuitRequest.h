#pragma once
// Closing the desktop window goes the way the app itself quits: the main layer's quit
// confirmation while the main scene runs, the login scene's on the login screen. On a screen
// without one (loading), or when a box is already open (a second close), the main loop ends.

// Installs that answer as the director's quit handler (the window's close button).
void InstallQuitConfirmation();
// What the handler does, for tests.
void AnswerQuitRequest();
