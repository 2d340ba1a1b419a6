/*
 * Computes short mono sound effects and stores them as WAV or Ogg Vorbis. Synthesise sums decaying
 * sine waves and seeded noise sample by sample, then Normalise sets the peak and fades the end.
 * The resulting floats can go to WriteWav or WriteOgg, which both assume kSampleRate. The noise
 * depends on the seed alone, so equal arguments give equal samples. Failures are thrown as
 * std::runtime_error.
 */
#include "Sound.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "Paint.h"

namespace artgen {
namespace {

// Rises in a straight line from 0 to 1 during attack, then falls exponentially; decay is the time
// to drop to about 37%. With 0.001 and 0.018 that level is reached at t = 0.019.
double Env(double t, double attack, double decay) {
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

void Normalise(std::vector<float>& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  // Silence has no peak to scale by, and dividing by zero would fill the samples with NaN.
  if (m > 0)
    for (float& v : s) v = v / m * peak;
  // A short fade at the end so no effect stops with a click of its own.
  const size_t fade = std::min<size_t>(s.size(), kSampleRate / 200);
  // kSampleRate / 200 samples last 5 ms. The loop walks back from the end, where i = 0 makes the
  // last sample exactly zero.
  for (size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / fade;
}

// Low byte first, as WAV requires, whatever the host's byte order: 0x1234 is written as 34 12.
void Put16(std::ofstream& out, uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
  out.write(b, 2);
}
void Put32(std::ofstream& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xffff));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::vector<float> Synthesise(const std::string& style, double seconds, const std::string& seed) {
  const size_t n = static_cast<size_t>(seconds * kSampleRate);
  std::vector<float> s(n);
  Noise noise(seed);
  double lp = 0;  // one-pole low-pass state for the noise parts
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    // Drawn on every pass, even for styles that ignore it, so the noise at a given sample does not
    // depend on the style.
    const double white = noise.Range(-1, 1);
    double v = 0;
    if (style == "click") {
      // Slate on wood: a bright crack, two body resonances and a low knock.
      v += white * Env(t, 0.0002, 0.0025) * 0.9;
      v += std::sin(2 * M_PI * 2350 * t) * Env(t, 0.0003, 0.012) * 0.6;
      v += std::sin(2 * M_PI * 3810 * t) * Env(t, 0.0003, 0.007) * 0.35;
      v += std::sin(2 * M_PI * 190 * t) * Env(t, 0.001, 0.03) * 0.5;
    } else if (style == "tap") {
      v += std::sin(2 * M_PI * 1250 * t) * Env(t, 0.001, 0.018) * 0.8;
      v += std::sin(2 * M_PI * 2500 * t) * Env(t, 0.001, 0.008) * 0.2;
      v += white * Env(t, 0.0002, 0.002) * 0.3;
    } else if (style == "stamp") {
      // Moves 8% of the way towards the new noise value each time, which leaves a dull rumble.
      // Smoothing weakens the signal, hence the gain of 2.5 below.
      lp += (white - lp) * 0.08;
      v += lp * Env(t, 0.001, 0.06) * 2.5;
      // The pitch is the derivative of the phase, 95 - 80 * t, so it falls from 95 Hz to 87 Hz
      // after 0.1 s.
      v += std::sin(2 * M_PI * (95 - 40 * t) * t) * Env(t, 0.002, 0.09) * 0.9;
      v += white * Env(t, 0.0005, 0.004) * 0.4;
    } else if (style == "chime") {
      // The second note starts 0.16 s after the first. Before that this time is negative, which
      // Env would turn into a negative ramp, so the note is skipped.
      const double second = t - 0.16;
      // The upper partials are slightly off exact multiples of the first, so they drift against
      // it. The frequency test gives the lowest one the most weight.
      for (double f : {1318.5, 2637.0 * 1.002, 3955.5 * 0.998}) v += std::sin(2 * M_PI * f * t) * Env(t, 0.002, 0.25) * (f < 2000 ? 0.6 : 0.15);
      if (second > 0)
        for (double f : {1975.5, 3951.0 * 1.002}) v += std::sin(2 * M_PI * f * second) * Env(second, 0.002, 0.3) * (f < 3000 ? 0.6 : 0.15);
    } else {
      throw std::runtime_error("unknown sound style " + style);
    }
    s[i] = static_cast<float>(v);
  }
  // The sums above may pass 1; this brings them to a known peak, lower for the chime.
  Normalise(s, style == "chime" ? 0.6f : 0.85f);
  return s;
}

void WriteWav(const std::string& path, const std::vector<float>& samples) {
  std::ofstream out(path, std::ios::binary);
  if (!out) throw std::runtime_error("cannot write " + path);
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36, plus the
  // data.
  Put32(out, 36 + bytes);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, kSampleRate);
  // Bytes per second, from two bytes per mono sample; the next two fields are bytes per frame and
  // bits per sample.
  Put32(out, kSampleRate * 2);
  Put16(out, 2);
  Put16(out, 16);
  out.write("data", 4);
  Put32(out, bytes);
  for (float v : samples) {
    // A value beyond 1 would wrap to the opposite sign in 16 bits, so it is clamped first.
    const long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
    Put16(out, static_cast<uint16_t>(static_cast<int16_t>(q)));
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteOgg(const std::string& path, const std::vector<float>& samples) {
  std::ofstream out(path, std::ios::binary);
  if (!out) throw std::runtime_error("cannot write " + path);
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, kSampleRate, 0.4f) != 0) {
    // The throw skips the cleanup at the end, so vi is released here.
    vorbis_info_clear(&vi);
    throw std::runtime_error("the Vorbis encoder refused its settings");
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "varnok artgen");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 20261224);  // a fixed serial number keeps the file the same every build
  ogg_packet header, comments, codebooks;
  // A Vorbis stream must open with these three packets in this order. They are flushed before any
  // samples so that audio begins on a fresh page.
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page og;
  auto write = [&](const ogg_page& page) {
    out.write(reinterpret_cast<const char*>(page.header), page.header_len);
    out.write(reinterpret_cast<const char*>(page.body), page.body_len);
  };
  while (ogg_stream_flush(&os, &og) != 0) write(og);
  size_t pos = 0;
  bool eos = false, ended = false;
  while (!eos) {
    if (!ended) {
      // pos never passes the size, so the subtraction cannot wrap. 2500 samples go in as 1024,
      // 1024 and 452, and then a chunk of 0.
      const size_t chunk = std::min<size_t>(1024, samples.size() - pos);
      if (chunk > 0) {
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(chunk));
        std::copy(samples.begin() + pos, samples.begin() + pos + chunk, buffer[0]);
        pos += chunk;
      } else {
        ended = true;
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(chunk));  // 0 marks the end
    }
    // The encoder gathers samples into blocks of its own size, so one write may release no block
    // or several.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
        ogg_stream_packetin(&os, &op);
        // Hands out pages as they fill; a partly filled one waits for more packets or for the
        // final flush.
        while (!eos && ogg_stream_pageout(&os, &og) != 0) {
          write(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    if (ended) {  // everything is analysed: whatever the stream still holds goes out now
      while (ogg_stream_flush(&os, &og) != 0) write(og);
      break;
    }
  }
  // The block and the analysis state refer to vi, so they are cleared before it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace artgen
