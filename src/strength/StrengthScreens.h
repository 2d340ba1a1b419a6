#pragma once
// Puts the strength-test screen behind the main layer's maker of the test screen (a student's
// test opened from the member list, and closed back to it) and the test history popup behind
// the front gate's history maker. The shell calls this once before launch.
void InstallStrengthTestScreen();
