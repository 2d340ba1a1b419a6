#pragma once
// Closing the desktop window goes the way the app itself quits: the main layer's quit
// confirmation while the main scene runs, the login scene's on the login screen, a plain one
// on a screen without its own (loading). Another box open at the time gives way to the
// question; closing again while the question is up ends the main loop.

// Installs that answer as the director's quit handler (the window's close button).
void InstallQuitConfirmation();
// What the handler does, for tests.
void AnswerQuitRequest();
