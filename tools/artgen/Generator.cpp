/*
 * Reads the caption catalogues, splits the picture list into jobs and draws them on several
 * threads, then writes a manifest. Run clears the output folders and makes them again, has Jobs
 * lay out the work in list order, and lets each thread take the next job and pass it to Make,
 * which picks the sound, bitmap font or PNG path. Every job has its own slot for file names and
 * errors, so the results come out in list order whatever the thread timing. The catalogues are
 * filled in the constructor and only read while drawing. WriteSheets stands apart: it reads
 * finished pictures back and lays them out for viewing.
 */
#include "Generator.h"

#include <Poco/Util/PropertyFileConfiguration.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "Kinds.h"
#include "Paint.h"
#include "Sound.h"

namespace fs = std::filesystem;

namespace artgen {

// Each name is both a catalogue's file name prefix and an output folder, and the order here sets
// the order of the language copies in the manifest.
const char* const kLanguages[5] = {"ko", "ja", "zhrcn", "zhrtw", "en"};

namespace {

// Walks the key tree with a stack, since keys() gives just the direct children of a prefix. A key
// can hold a value and have children too: with a=1 and a.b=2 both "a" and "a.b" are kept.
// getRawString leaves ${...} references unexpanded. An unreadable file throws.
std::map<std::string, std::string> ReadCatalogue(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  Poco::AutoPtr<Poco::Util::PropertyFileConfiguration> conf(new Poco::Util::PropertyFileConfiguration(in));
  std::map<std::string, std::string> out;
  std::vector<std::string> todo{""};
  while (!todo.empty()) {
    const std::string prefix = todo.back();
    todo.pop_back();
    Poco::Util::AbstractConfiguration::Keys keys;
    conf->keys(prefix, keys);
    for (const std::string& k : keys) {
      const std::string full = prefix.empty() ? k : prefix + "." + k;
      if (conf->hasOption(full)) out[full] = conf->getRawString(full);
      todo.push_back(full);
    }
  }
  return out;
}

void Check(cairo_status_t status, const std::string& what) {
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(what + ": " + cairo_status_to_string(status));
}

// Puts the picture's n parameter in place of the first %d of the key, not of the caption text:
// "win.%d" with n=3 looks up "win.3". A key without %d comes back as it is.
std::string FillCount(const std::string& key, const Picture& p) {
  const size_t pos = key.find("%d");
  if (pos == std::string::npos) return key;
  return key.substr(0, pos) + p.Param("n") + key.substr(pos + 2);
}

}  // namespace

// Thread counts below 1 become 1. The five catalogues are loaded up front, so a missing one throws
// here, before Run has deleted anything.
Generator::Generator(Options options, int threads) : options_(std::move(options)), threads_(std::max(1, threads)) {
  for (const char* lang : kLanguages)
    catalogues_[lang] = ReadCatalogue(options_.assetsDir + "/" + lang + ".messages.properties");
}

// A literal text parameter wins over a caption key and is the same in every language, with each ~
// turned into a space. With neither, the caption is empty; a key the catalogue lacks is an error,
// not a blank picture.
std::string Generator::Caption(const Picture& p, const std::string& language) const {
  if (p.params.count("text")) {
    std::string t = p.Param("text");
    std::replace(t.begin(), t.end(), '~', ' ');
    return t;
  }
  if (!p.params.count("caption")) return "";
  const std::string key = FillCount(p.Param("caption"), p);
  const auto& cat = catalogues_.at(language);
  auto it = cat.find(key);
  if (it == cat.end())
    throw std::runtime_error("pictures.list line " + std::to_string(p.line) + ": " + language +
                             ".messages.properties has no caption " + key);
  return it->second;
}

void Generator::DrawPng(const Picture& p, const std::string& language, const std::string& relPath, double scale,
                        Files& files) const {
  const auto& kinds = Kinds();
  auto it = kinds.find(p.kind);
  if (it == kinds.end())
    throw std::runtime_error("pictures.list line " + std::to_string(p.line) + ": unknown kind " + p.kind);
  DrawContext ctx{p, language, Caption(p, language)};
  // Rounding up keeps the last partial pixel: a width of 101 at scale 0.5 gives 51. The floor of 1
  // keeps tiny pictures valid.
  const int w = std::max(1, static_cast<int>(std::ceil(p.width * scale)));
  const int h = std::max(1, static_cast<int>(std::ceil(p.height * scale)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  // The kind's function draws in the list's own units at either scale, so it need not know about
  // the half-size copy.
  cairo_scale(cr, scale, scale);
  it->second(cr, ctx);
  // Cairo keeps the first error in the context, so one check after drawing covers all the calls,
  // but it has to be read before the context is destroyed.
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  if (drawn != CAIRO_STATUS_SUCCESS) cairo_surface_destroy(surface);
  Check(drawn, p.name);
  const fs::path path = fs::path(options_.outDir) / relPath;
  const cairo_status_t written = cairo_surface_write_to_png(surface, path.c_str());
  // The surface is released before Check, which may throw.
  cairo_surface_destroy(surface);
  Check(written, "writing " + path.string());
  files.push_back(relPath);
}

// A text bitmap font (the format the label code reads) of digits, Latin letters and common
// signs, white so a label's colour tints it, with its page picture beside it.
void Generator::MakeBitmapFont(const Picture& p, Files& files) const {
  const std::string base = p.name.substr(0, p.name.rfind('.'));
  const double size = p.height;
  std::string chars = " 0123456789.,:;-+/%()!?#*'&@";
  for (char ch = 'A'; ch <= 'Z'; ++ch) chars += ch;
  for (char ch = 'a'; ch <= 'z'; ++ch) chars += ch;
  // The padding leaves room for the dark outline around each glyph. For size 40: pad 5, cells 54 x
  // 62, 18 to a row, so the 80 characters need 5 rows (310 pixels) and the page grows from 64 to
  // 512.
  const int pad = static_cast<int>(std::ceil(size * 0.06)) + 2;
  const int cellW = static_cast<int>(size * 1.1) + 2 * pad, cellH = static_cast<int>(size * 1.3) + 2 * pad;
  const int perRow = 1024 / cellW;
  const int rows = (static_cast<int>(chars.size()) + perRow - 1) / perRow;
  int pageH = 64;
  while (pageH < rows * cellH) pageH *= 2;
  cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1024, pageH);
  cairo_t* cr = cairo_create(page);
  cairo_set_font_face(cr, FontFor("en"));
  cairo_set_font_size(cr, size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  const int lineHeight = static_cast<int>(std::lround(fe.ascent + fe.descent));
  const int baseLine = static_cast<int>(std::lround(fe.ascent));
  std::string fnt;
  fnt += "info face=\"" + base + "\" size=" + std::to_string(static_cast<int>(size)) +
         " bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\n";
  fnt += "common lineHeight=" + std::to_string(lineHeight) + " base=" + std::to_string(baseLine) +
         " scaleW=1024 scaleH=" + std::to_string(pageH) + " pages=1 packed=0\n";
  fnt += "page id=0 file=\"" + base + ".png\"\n";
  fnt += "chars count=" + std::to_string(chars.size()) + "\n";
  for (size_t i = 0; i < chars.size(); ++i) {
    const char text[2] = {chars[i], 0};
    cairo_text_extents_t te;
    cairo_text_extents(cr, text, &te);
    const int cx = static_cast<int>(i % perRow) * cellW, cy = static_cast<int>(i / perRow) * cellH;
    int gw = 0, gh = 0, xoff = 0, yoff = 0;
    // A space gets an empty box but still writes its advance, so words stay apart.
    if (chars[i] != ' ') {
      gw = static_cast<int>(std::ceil(te.width)) + 2 * pad;
      gh = static_cast<int>(std::ceil(te.height)) + 2 * pad;
      xoff = static_cast<int>(std::floor(te.x_bearing)) - pad;
      // Offsets run from the top of the line to the top of the padded box. With baseline 37, y
      // bearing -28.4 and pad 5: 37 - 29 - 5 = 3. The drawing origin below uses the same floor, so
      // the glyph sits in its box just where the offsets say.
      yoff = baseLine + static_cast<int>(std::floor(te.y_bearing)) - pad;
      const double ox = cx - std::floor(te.x_bearing) + pad, oy = cy - std::floor(te.y_bearing) + pad;
      cairo_move_to(cr, ox, oy);
      cairo_text_path(cr, text);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
      // Half the stroke lies outside the glyph: 0.6 of pad, which stays inside the padding.
      cairo_set_line_width(cr, pad * 1.2);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      // The path is kept so the white fill can cover the inner half of the outline; filling first
      // would leave the glyph darkened at its edges.
      cairo_stroke_preserve(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill(cr);
    }
    fnt += "char id=" + std::to_string(static_cast<unsigned char>(chars[i])) + " x=" + std::to_string(cx) +
           " y=" + std::to_string(cy) + " width=" + std::to_string(gw) + " height=" + std::to_string(gh) +
           " xoffset=" + std::to_string(xoff) + " yoffset=" + std::to_string(yoff) +
           " xadvance=" + std::to_string(static_cast<int>(std::lround(te.x_advance))) + " page=0 chnl=15\n";
  }
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  const fs::path dir = fs::path(options_.outDir) / p.dir;
  // If drawing failed, nothing is written and that status goes on to the one Check below, after
  // the surface is released.
  const cairo_status_t written =
      drawn == CAIRO_STATUS_SUCCESS ? cairo_surface_write_to_png(page, (dir / (base + ".png")).c_str()) : drawn;
  cairo_surface_destroy(page);
  Check(written, "drawing and writing " + base + ".png");
  std::ofstream out(dir / p.name, std::ios::binary);
  out << fnt;
  if (!out) throw std::runtime_error("cannot write " + (dir / p.name).string());
  files.push_back(p.dir + "/" + base + ".png");
  files.push_back(p.dir + "/" + p.name);
}

void Generator::MakeSound(const Picture& p, Files& files) const {
  const std::vector<float> samples = Synthesise(p.Param("style", "click"), p.seconds, p.name);
  const std::string stem = p.name.substr(0, p.name.rfind('.'));
  const fs::path out = fs::path(options_.outDir) / stem;
  WriteWav(out.string() + ".wav", samples);
  WriteOgg(out.string() + ".ogg", samples);
  files.push_back(stem + ".wav");
  files.push_back(stem + ".ogg");
}

// A picture under images gives two jobs, or twelve when it has language copies: two sizes times
// the common copy plus five languages. Jobs point into the given vector, which must outlive them
// unchanged.
std::vector<Generator::Job> Generator::Jobs(const std::vector<Picture>& pictures) {
  std::vector<Job> jobs;
  for (const Picture& p : pictures) {
    if (p.kind == "sound" || p.kind == "bmfont") {
      jobs.push_back({&p, "", "", 1.0});
    } else if (p.dir != "images") {
      jobs.push_back({&p, "en", p.dir + "/" + p.name, 1.0});
    } else {
      for (const auto& [set, scale] : {std::pair<const char*, double>{"large", 1.0}, {"small", 0.5}}) {
        const std::string root = std::string("images/") + set + "/";
        jobs.push_back({&p, "en", root + p.name, scale});  // the common copy
        if (p.lang)
          for (const char* lang : kLanguages) jobs.push_back({&p, lang, root + lang + "/" + p.name, scale});
      }
    }
  }
  return jobs;
}

// Adds the list line and picture name to a runtime error, unless the message already starts with
// "pictures.list", as those from Caption and DrawPng do.
void Generator::Make(const Job& job, Files& files) const {
  const Picture& p = *job.pic;
  try {
    if (p.kind == "sound") MakeSound(p, files);
    else if (p.kind == "bmfont") MakeBitmapFont(p, files);
    else DrawPng(p, job.language, job.relPath, job.scale, files);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(e.what()).find("pictures.list") == 0
                                 ? e.what()
                                 : "pictures.list line " + std::to_string(p.line) + " (" + p.name + "): " + e.what());
  }
}

void Generator::Run(const std::vector<Picture>& pictures) {
  // Start from an empty tree so a picture taken off the list does not linger; the folders
  // are made before the drawing threads start.
  const fs::path out(options_.outDir);
  // Just these four folders are emptied; other things in the output folder stay.
  for (const char* sub : {"images", "flag", "imagefont", "sound"}) fs::remove_all(out / sub);
  for (const Picture& p : pictures) {
    if (p.dir == "images") {
      for (const char* set : {"large", "small"}) {
        fs::create_directories(out / "images" / set);
        if (p.lang)
          for (const char* lang : kLanguages) fs::create_directories(out / "images" / set / lang);
      }
    } else if (p.kind == "sound") {  // a sound's name holds its folder ("sound/02.ogg")
      fs::create_directories((out / p.name).parent_path());
    } else {
      fs::create_directories(out / p.dir);
    }
  }
  // One job per file, so the copies of a large language picture are drawn side by side.
  const std::vector<Job> jobs = Jobs(pictures);
  std::vector<Files> files(jobs.size());
  std::vector<std::string> errors(jobs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // Each thread, the calling one included, loads fonts before its first job and releases them
    // after its last.
    LoadFonts(options_.assetsDir);
    // The atomic counter hands each index to one thread, so the slots in files and errors need no
    // lock.
    for (size_t i = next++; i < jobs.size(); i = next++) {
      try {
        Make(jobs[i], files[i]);
      } catch (const std::exception& e) {
        errors[i] = e.what();
      }
    }
    ReleaseFonts();
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works too: four threads means three in the pool.
  for (int t = 1; t < threads_; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  // One failure does not stop the other jobs. The error thrown is the first in list order, not in
  // time, and then neither written_ nor the manifest is updated.
  for (const std::string& e : errors)
    if (!e.empty()) throw std::runtime_error(e);
  written_.clear();
  for (const Files& f : files) written_.insert(written_.end(), f.begin(), f.end());
  std::ofstream manifest(out / "manifest.txt", std::ios::binary);
  for (const std::string& f : written_) manifest << f << "\n";
  if (!manifest) throw std::runtime_error("cannot write the manifest");
}

std::vector<std::string> WriteSheets(const std::string& outDir, const std::vector<std::string>& pictures,
                                     const std::string& prefix) {
  const int cols = 8, rows = 7, cell = 190, label = 34;
  const int perPage = cols * rows;
  std::vector<std::string> out;
  for (size_t first = 0; first < pictures.size(); first += perPage) {
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cols * cell, rows * (cell + label));
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.55, 0.56, 0.58);
    cairo_paint(cr);
    for (size_t i = first; i < std::min(pictures.size(), first + perPage); ++i) {
      // The eleventh picture of a page has k = 10, so column 2, row 1: x = 380, y = 224.
      const int k = static_cast<int>(i - first), x = (k % cols) * cell, y = (k / cols) * (cell + label);
      // A checkerboard shows what is transparent.
      for (int cy = 0; cy < cell; cy += 16)
        for (int cx = 0; cx < cell; cx += 16) {
          const bool dark = ((cx + cy) / 16) % 2 == 0;
          cairo_set_source_rgb(cr, dark ? 0.62 : 0.70, dark ? 0.63 : 0.71, dark ? 0.65 : 0.73);
          cairo_rectangle(cr, x + cx, y + cy, 16, 16);
          cairo_fill(cr);
        }
      const std::string path = (fs::path(outDir) / pictures[i]).string();
      cairo_surface_t* pic = cairo_image_surface_create_from_png(path.c_str());
      // A picture that cannot be read leaves just the checkerboard and its name; the sheet is
      // still made.
      if (cairo_surface_status(pic) == CAIRO_STATUS_SUCCESS) {
        const double pw = cairo_image_surface_get_width(pic), ph = cairo_image_surface_get_height(pic);
        // Large pictures shrink to fit with a small margin; small ones keep their size. A 1080 x
        // 1920 picture is scaled by 182 / 1920.
        const double s = std::min(1.0, (cell - 8) / std::max(pw, ph));
        cairo_save(cr);
        cairo_translate(cr, x + (cell - pw * s) / 2, y + (cell - ph * s) / 2);
        cairo_scale(cr, s, s);
        cairo_set_source_surface(cr, pic, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
      }
      cairo_surface_destroy(pic);
      cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
      cairo_rectangle(cr, x, y + cell, cell, label);
      cairo_fill(cr);
      std::string name = pictures[i];
      if (name.rfind("images/large/", 0) == 0) name = name.substr(13);
      TextStyle st;
      st.ink = {0.95, 0.95, 0.95};
      st.maxSize = 15;
      FittedText(cr, name, "en", x + cell / 2.0, y + cell + label / 2.0, cell - 6, label - 4, st);
    }
    cairo_destroy(cr);
    // Pages count from 1: with 60 pictures the second page starts at 56, and 56 / 56 + 1 = 2. The
    // name is prefix as given, not placed under outDir.
    const std::string file = prefix + "-" + std::to_string(first / perPage + 1) + ".png";
    Check(cairo_surface_write_to_png(sheet, file.c_str()), "writing " + file);
    cairo_surface_destroy(sheet);
    out.push_back(file);
  }
  return out;
}

}  // namespace artgen
