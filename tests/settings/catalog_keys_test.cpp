// The shipped catalogues: every language holds every key, the placeholders of a key agree
// across languages, and every key and error code the code uses has a text. The sources are
// read at test time, so keys that new screens add are checked as soon as they are written.
#include <gtest/gtest.h>

#include <Poco/Util/PropertyFileConfiguration.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
// libstdc++'s regex compiler trips GCC 12's maybe-uninitialized analysis under the sanitizer
// build (a known false positive inside std::function); nothing of ours is involved.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "settings/MessageFormat.h"

namespace fs = std::filesystem;

namespace {

const char* const kLanguages[] = {"en", "ko", "ja", "zhrcn", "zhrtw"};

using Catalogue = std::map<std::string, std::string>;

Catalogue Read(const std::string& name) {
  fs::path path = fs::path(VARNOK_SOURCE_DIR) / "assets" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  Poco::AutoPtr<Poco::Util::PropertyFileConfiguration> conf(new Poco::Util::PropertyFileConfiguration(in));
  Poco::Util::AbstractConfiguration::Keys top;
  Catalogue out;
  // Walk the dotted key tree: every leaf and every inner key that has a value.
  std::vector<std::string> todo{""};
  while (!todo.empty()) {
    std::string prefix = todo.back();
    todo.pop_back();
    Poco::Util::AbstractConfiguration::Keys keys;
    conf->keys(prefix, keys);
    for (const std::string& k : keys) {
      std::string full = prefix.empty() ? k : prefix + "." + k;
      if (conf->hasOption(full)) out[full] = conf->getRawString(full);
      todo.push_back(full);
    }
  }
  return out;
}

struct Catalogues {
  std::map<std::string, Catalogue> messages;
  std::map<std::string, Catalogue> errors;
};

const Catalogues& Shipped() {
  static const Catalogues all = [] {
    Catalogues c;
    for (const char* lang : kLanguages) {
      c.messages[lang] = Read(std::string(lang) + ".messages.properties");
      c.errors[lang] = Read(std::string(lang) + ".error.properties");
    }
    return c;
  }();
  return all;
}

void ExpectSameKeysAndPlaceholders(const std::map<std::string, Catalogue>& byLanguage, const char* what) {
  const Catalogue& en = byLanguage.at("en");
  ASSERT_FALSE(en.empty()) << what;
  for (const auto& [lang, cat] : byLanguage) {
    for (const auto& [key, text] : en) {
      auto it = cat.find(key);
      if (it == cat.end()) {
        ADD_FAILURE() << what << ": " << lang << " lacks " << key;
        continue;
      }
      bool okEn = false, ok = false;
      std::string kindsEn = PlaceholderKinds(text, &okEn);
      std::string kinds = PlaceholderKinds(it->second, &ok);
      EXPECT_TRUE(ok) << what << ": " << lang << " " << key << " has an unusable placeholder: " << it->second;
      EXPECT_EQ(kinds, kindsEn) << what << ": " << lang << " " << key << " placeholders differ from English";
      EXPECT_FALSE(it->second.empty()) << what << ": " << lang << " " << key << " is empty";
    }
    for (const auto& entry : cat) {
      EXPECT_TRUE(en.count(entry.first)) << what << ": " << lang << " has " << entry.first << " that English lacks";
    }
  }
}

TEST(CatalogKeys, EveryLanguageHoldsEveryKeyWithTheSamePlaceholders) {
  ExpectSameKeysAndPlaceholders(Shipped().messages, "messages");
  ExpectSameKeysAndPlaceholders(Shipped().errors, "errors");
}

TEST(CatalogKeys, TranslationsAreNotLeftInEnglish) {
  const Catalogue& en = Shipped().messages.at("en");
  for (const char* lang : {"ko", "ja", "zhrcn", "zhrtw"}) {
    int same = 0;
    for (const auto& [key, text] : Shipped().messages.at(lang)) {
      if (en.at(key) == text) ++same;
    }
    EXPECT_EQ(same, 0) << lang << " has texts identical to English";
  }
}

// Keys whose values the screens fill, with the kinds of their values in order.
TEST(CatalogKeys, PlaceholdersOfTheFilledTexts) {
  const std::map<std::string, std::string> filled = {
      {"msg.service.stop1", "i"},  {"msg.service.stop2", "i"},   {"msg.service.stop3", "isis"},
      {"msg.usestop.term2", "s"},  {"msg.usestop.term3", "s"},   {"test.no.over.group", "i"},
      {"test.level.error.0", "s"}, {"test.level.error.1", "s"},  {"test.ask.msg.count", "i"},
      {"test.ask.msg.money", "s"}, {"test.strength.error", "ii"}, {"test.level.range", "ssi"}, {"test.level.sure", "i"},
      {"test.strength", "i"}, {"test.level.whole", "s"}, {"test.level.below", "s"},
      {"test.review.title", "i"}, {"test.review.move", "ii"}, {"test.review.mistake", "iii"},
      {"msg.input.max.length", "i"}, {"user.level.kyu", "i"}, {"user.level.dan", "i"}, {"user.level.range", "ss"},
      {"user.level.range.error", "iss"}, {"test.ask.row.empty", "i"}, {"user.row", "i"}, {"msg.at.row", "si"},
      {"group.print.board", "i"}, {"group.print.fail", "s"}, {"group.print.meta", "si"},
      {"group.print.opened", "s"}, {"group.print.saved", "s"},
      {"test.count.title", "i"}, {"test.count.points", "s"}, {"test.count.lead.student", "s"},
      {"test.count.lead.computer", "s"}, {"msg.login.wait.seconds", "i"},
  };
  for (const char* lang : kLanguages) {
    const Catalogue& cat = Shipped().messages.at(lang);
    for (const auto& [key, text] : cat) {
      auto it = filled.find(key);
      std::string want = it == filled.end() ? "" : it->second;
      EXPECT_EQ(PlaceholderKinds(text), want) << lang << " " << key;
    }
  }
}

// Every key named for the screens, dialogs and the filter.
TEST(CatalogKeys, TheNamedKeysArePresent) {
  const char* const named[] = {
      "account.not.regno.msg", "account.phone.no", "account.reg.bdate", "account.regname",
      "account.regname.input", "baduk.power.his", "baduk.power.btype.0", "baduk.power.btype.1", "ban.user",
      "config.item.0", "email.title", "err.pass2", "err.pass4", "err.use.stop", "group.addr1.msg",
      "group.addr1.title", "group.addr2.msg", "group.addr2.title", "group.cant.delete", "group.cant.update",
      "group.delete.q", "group.delete.word", "group.mname.msg", "group.mname.title", "group.name.msg",
      "group.name.title", "group.test.cnt.hint", "group.test.cnt.msg", "group.test.cnt.over.msg", "group.test.cnt.title",
      "group.update.word", "group.user.view", "msg.change.email.ok", "msg.change.password",
      "msg.change.password.lost.ok", "msg.change.password.lost.over", "msg.change.password.ok",
      "msg.email.pass.need", "msg.end.check", "msg.input.email", "msg.input.email.exact",
      "msg.input.email.new", "msg.input.email.old", "msg.input.email.same", "msg.input.password",
      "msg.input.password2", "msg.inputpass", "msg.inputpass.new", "msg.inputpass.org", "msg.inputpass2",
      "msg.invlaid.user.pass", "msg.new.version.upgrade", "msg.notice.title", "msg.pass.check.limit",
      "msg.print.ask.q.end", "msg.process.ok", "msg.service.stop1", "msg.service.stop2",
      "msg.service.stop3", "msg.try.count", "msg.username", "msg.usestop.term", "msg.usestop.term2",
      "msg.usestop.term3", "msg.usestop.reason.0", "msg.usestop.reason.1", "msg.usestop.reason.2",
      "msg.usestop.reason.3", "msg.usestop.reason.4", "msg.usestop.reason.5", "test.ask.msg.0",
      "test.ask.msg.1", "test.ask.msg.2", "test.ask.msg.count", "test.ask.msg.money", "test.end.already.end",
      "test.end.exist.ing", "test.end.msg", "test.end.ok.q.0", "test.end.ok.q.1", "test.info.msg",
      "test.level.error.0", "test.level.error.1", "test.level0.input", "test.no.ask.level",
      "test.no.lower.ask.level", "test.no.over.group", "title.account.create", "title.account.email",
      "title.account.password", "title.account.password.lost", "user.badate.work", "user.badate.work.msg",
      "user.cur.level", "user.name.msg", "user.phoneno.msg", "user.result.level", "user.try.level",
      "word.power.test.end2",
  };
  for (const char* lang : kLanguages) {
    for (const char* key : named) EXPECT_TRUE(Shipped().messages.at(lang).count(key)) << lang << " " << key;
  }
}

// Server codes, transport codes, message parse codes and the rules engine's codes.
TEST(CatalogKeys, EveryErrorCodeHasAText) {
  const int codes[] = {-10401, -10404, -10431, -10602, -12002, -22000, -3303, -3304, -3308, -3309,
                       -10050, -10099, -10100, -10101, -1000,  -1001,  -1003,  -1004,  -1601, -100};
  for (const char* lang : kLanguages) {
    for (int code : codes) {
      EXPECT_TRUE(Shipped().errors.at(lang).count("c" + std::to_string(-code))) << lang << " " << code;
    }
  }
}

// The codes of the error replies are listed in one header shared by client and server; each of them
// reaches a message box, so each needs a text.
TEST(CatalogKeys, EveryCodeTheReferenceServerSendsHasAText) {
  fs::path header = fs::path(VARNOK_SOURCE_DIR) / "src" / "net" / "codec" / "ProtocolNumbers.h";
  ASSERT_TRUE(fs::exists(header)) << "no " << header;
  std::ifstream in(header);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  const std::regex code(R"re(=\s*(-[0-9]+)\s*,)re");
  int found = 0;
  for (auto it = std::sregex_iterator(all.begin(), all.end(), code); it != std::sregex_iterator(); ++it) {
    ++found;
    std::string key = "c" + std::string((*it)[1]).substr(1);
    for (const char* lang : kLanguages) EXPECT_TRUE(Shipped().errors.at(lang).count(key)) << lang << " " << key;
  }
  EXPECT_GT(found, 0) << "no codes found in " << header;
}

bool IsSourceFile(const fs::path& p) {
  std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".cc";
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Usage {
  std::map<std::string, std::string> keys;  // key -> first file that uses it
  std::map<int, std::string> codes;         // error code -> first file
};

// Keys handed to the lookups, key-shaped texts of the catalogue's families (edit-box tables
// and the like name their keys without a call next to them), and literal error codes.
Usage ScanSources() {
  Usage u;
  std::set<std::string> prefixes;
  for (const auto& entry : Shipped().messages.at("en")) prefixes.insert(entry.first.substr(0, entry.first.find('.')));
  std::string alternatives;
  for (const std::string& p : prefixes) alternatives += (alternatives.empty() ? "" : "|") + p;

  const std::regex call(R"re((?:GetMessageString|FormatMessageString|GetDataByKey)\s*\(\s*"([^"\\]+)")re");
  // The word before an opening parenthesis is kept, so that names of settings handed to the
  // deployment settings or the key-value store ("test.price" and the like) are not taken for
  // catalogue keys.
  const std::regex shaped("([A-Za-z_][A-Za-z0-9_]*\\s*\\(\\s*)?\"((?:" + alternatives + R"re()\.[A-Za-z0-9_.%]+)")re");
  const std::regex settingsCall(R"re(^(Text|Int|Bool|Has|Set|SettingOr|GetText|GetInt|GetBool|SetText|SetInt|SetBool|SetDefaultText|SetDefaultInt|SetDefaultBool)\b)re");
  const std::regex code(R"re(GetErrMsg\s*\(\s*(-?[0-9]+)\s*\))re");
  const std::regex file(R"re(\.(png|jpg|ttf|ttc|fnt|plist|properties|bwf|lsf|mp3|wav|ogg|txt|json)$)re");

  for (const char* top : {"src", "platform"}) {
    fs::path root = fs::path(VARNOK_SOURCE_DIR) / top;
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file() || !IsSourceFile(entry.path())) continue;
      std::string text = ReadFile(entry.path());
      std::string rel = fs::relative(entry.path(), VARNOK_SOURCE_DIR).string();
      for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        std::string key = (*it)[1];
        if (!std::regex_search(key, file)) u.keys.emplace(key, rel);
      }
      for (auto it = std::sregex_iterator(text.begin(), text.end(), shaped); it != std::sregex_iterator(); ++it) {
        std::string before = (*it)[1];
        std::string key = (*it)[2];
        if (std::regex_search(before, settingsCall) || std::regex_search(key, file)) continue;
        u.keys.emplace(key, rel);
      }
      for (auto it = std::sregex_iterator(text.begin(), text.end(), code); it != std::sregex_iterator(); ++it) {
        u.codes.emplace(std::stoi((*it)[1]), rel);
      }
    }
  }
  return u;
}

TEST(CatalogKeys, EveryKeyTheCodeUsesExistsInEveryLanguage) {
  Usage u = ScanSources();
  EXPECT_FALSE(u.keys.empty()) << "the scan found no keys at all";
  if (std::getenv("VARNOK_LIST_KEYS")) {
    for (const auto& [key, where] : u.keys) std::printf("%s\t%s\n", key.c_str(), where.c_str());
  }
  for (const auto& [key, where] : u.keys) {
    for (const char* lang : kLanguages) {
      const Catalogue& cat = Shipped().messages.at(lang);
      if (key.find('%') != std::string::npos || key.back() == '.') {
        // A family such as "msg.usestop.reason.%d", or a stem the code completes with a
        // number ("msg.usestop.reason." + n): at least its member 0 or 1 must exist.
        std::string stem = key.substr(0, key.find('%'));
        bool any = cat.count(stem + "0") || cat.count(stem + "1");
        EXPECT_TRUE(any) << lang << " has no member of " << key << " (used in " << where << ")";
      } else {
        EXPECT_TRUE(cat.count(key)) << lang << " lacks " << key << " (used in " << where << ")";
      }
    }
  }
  for (const auto& [c, where] : u.codes) {
    for (const char* lang : kLanguages) {
      EXPECT_TRUE(Shipped().errors.at(lang).count("c" + std::to_string(-static_cast<long long>(c))))
          << lang << " lacks a text for error " << c << " (used in " << where << ")";
    }
  }
}

}  // namespace
