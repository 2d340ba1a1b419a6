#pragma once
// Puts the strength-test screen behind the main layer's maker of the test screen (a student's
// test opened from the member list, and closed back to it) and the test history popup behind
// the front gate's history maker, and the group results (print, a finished student's boards)
// behind the member list's result hooks. The shell calls this once before launch.
void InstallStrengthTestScreen();
