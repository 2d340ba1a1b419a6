#pragma once
// Short effects synthesised from sines and seeded noise, written as 16-bit mono WAV and as
// Ogg Vorbis, so the player can take whichever it decodes.
#include <string>
#include <vector>

namespace artgen {

constexpr int kSampleRate = 44100;

// The samples (-1..1) of an effect: style is click (a stone set on the board), tap (a button),
// stamp (a result stamp) or chime (a short two-note signal). Throws std::runtime_error for
// an unknown style.
std::vector<float> Synthesise(const std::string& style, double seconds, const std::string& seed);

// Writes the samples; throw std::runtime_error when the file cannot be written.
void WriteWav(const std::string& path, const std::vector<float>& samples);
void WriteOgg(const std::string& path, const std::vector<float>& samples);

}  // namespace artgen
