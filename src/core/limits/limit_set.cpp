// SPDX-License-Identifier: GPL-3.0-or-later
#include "limits/limit_set.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "text/text_encoding.h"

namespace kestrova {

// The parser's way into a set it builds.
struct LimitSetBuilder {
  using Table = std::array<ParameterLimits, kParameterCount>;
  static Table& Global(LimitSet& set) { return set.global_; }
  static void AddOverride(LimitSet& set, int spacecraftId, const Table& table) {
    set.overrides_.push_back({spacecraftId, table});
  }
  static void SetStaleAfterMs(LimitSet& set, std::optional<std::int64_t> ms) {
    set.staleAfterMs_ = ms;
  }
};

namespace {

constexpr int kMaxPersistence = 1000;
constexpr double kMaxStaleAfterSeconds = 1e9;  // about 31 years: far beyond any use
constexpr std::size_t kMaxQuotedLength = 48;
constexpr std::size_t kMaxSuggestedLength = 64;  // longer words are no typo of a known one

constexpr std::string_view kSpacecraftKey = "spacecraft";
constexpr std::string_view kStaleKey = "stale_after_s";

// Fields of a beacon in kestrova-cli's JSON that are not values: people may try them.
constexpr std::string_view kTextFields[] = {"sw_version", "rx_time",      "rx_time_utc",
                                            "obc_time",   "obc_time_utc", "spacecraft_id",
                                            "file",       "frame",        "type"};

struct Place {
  int line = 0;
  int column = 0;
};

Place PlaceOf(const YAML::Mark& mark) {
  if (mark.is_null() || mark.line < 0) return {};
  return {mark.line + 1, mark.column + 1};
}

Place PlaceOf(const YAML::Node& node) { return PlaceOf(node.Mark()); }

// A text from the file as a message may show it: quoted, cut short, no control bytes.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  std::size_t i = 0;
  for (std::size_t shown = 0; i < text.size() && shown < kMaxQuotedLength; ++shown) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      out += '?';
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      const Utf8Char ch = DecodeUtf8(text, i);
      out.append(ch.codePoint ? text.substr(i, ch.length) : "?");
      i += ch.length;
    }
  }
  if (i < text.size()) out += "...";
  out += "'";
  return out;
}

std::string NumberText(double value) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

std::string BandText(const LimitBand& band) {
  auto end = [](double v) { return std::isinf(v) ? std::string("null") : NumberText(v); };
  return "[" + end(band.low) + ", " + end(band.high) + "]";
}

// One field of an entry as the file gave it, with where.
template <typename T>
struct Given {
  bool given = false;
  T value{};
  Place place;
};

struct RawEntry {
  Given<std::optional<LimitBand>> red;
  Given<std::optional<LimitBand>> yellow;
  Given<int> persistence;
};

// Where the bands of an entry came from after merging: the global entry or a spacecraft's.
struct PlacedLimits {
  Place redPlace;
  Place yellowPlace;
  bool redOverridden = false;
  bool yellowOverridden = false;
};

std::vector<std::string_view> ParameterKeys() {
  std::vector<std::string_view> keys;
  for (const ParameterInfo& p : kParameterCatalogue) keys.push_back(p.key);
  return keys;
}

class Parser {
 public:
  LimitsLoadResult Run(std::string_view text);

 private:
  void Fault(Place at, std::string message) {
    ++faults_;
    if (issues_.size() < kMaxLimitsIssues)
      issues_.push_back({at.line, at.column, std::move(message)});
  }
  bool CheckText(std::string_view text);
  void ReadTop(const YAML::Node& top);
  void ReadSpacecraft(const YAML::Node& map);
  void ReadParameter(const YAML::Node& key, const YAML::Node& value, std::string_view spacecraft,
                     std::array<std::optional<RawEntry>, kParameterCount>& into);
  std::optional<RawEntry> ReadEntry(const YAML::Node& key, const YAML::Node& value,
                                    const std::string& context);
  std::optional<LimitBand> ReadBand(const YAML::Node& node, const std::string& what);
  std::optional<double> ReadNumber(const YAML::Node& node, const std::string& what);
  void UnknownKey(const YAML::Node& key, std::string_view context,
                  const std::vector<std::string_view>& known, bool parameterPlace);
  // Whether a map key is a plain text; a fault names it when it is not, or when it is given
  // twice in the same map.
  bool KeyUsable(const YAML::Node& key, std::map<std::string, Place>& seen,
                 std::string_view context);
  void CheckNesting(const ParameterLimits& limits, const PlacedLimits& placed,
                    std::string_view context, bool global);
  std::shared_ptr<LimitSet> Build();

  std::vector<LimitsIssue> issues_;
  std::size_t faults_ = 0;
  using Entries = std::array<std::optional<RawEntry>, kParameterCount>;
  Entries global_;
  std::vector<std::pair<int, Entries>> overrides_;
  std::optional<std::int64_t> staleAfterMs_;
};

bool Parser::CheckText(std::string_view text) {
  if (text.size() > kMaxLimitsFileSize) {
    Fault({}, "too large for a limits file (" + std::to_string(text.size()) + " bytes; at most " +
                  std::to_string(kMaxLimitsFileSize) + ")");
    return false;
  }
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    Fault({}, "the file is empty");
    return false;
  }
  int line = 1;
  int column = 1;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0) {
      Fault({line, column}, "not a text file: it holds NUL bytes");
      return false;
    }
    if (c >= 0x80) {
      const Utf8Char ch = DecodeUtf8(text, i);
      if (!ch.codePoint) {
        Fault({line, column}, "not UTF-8 text");
        return false;
      }
      i += ch.length;
    } else {
      ++i;
    }
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return true;
}

void Parser::UnknownKey(const YAML::Node& key, std::string_view context,
                        const std::vector<std::string_view>& known, bool parameterPlace) {
  const std::string& word = key.Scalar();
  std::string message = std::string(context) + "unknown key " + Quoted(word);
  for (std::string_view field : kTextFields) {
    if (parameterPlace && word == field) {
      Fault(PlaceOf(key), message +
                              ": not a numeric parameter; limits apply to the keys that "
                              "'kestrova-cli parameters' lists");
      return;
    }
  }
  const std::string_view nearest = NearestWord(word, known);
  if (!nearest.empty()) message += "; did you mean '" + std::string(nearest) + "'?";
  Fault(PlaceOf(key), message);
}

bool Parser::KeyUsable(const YAML::Node& key, std::map<std::string, Place>& seen,
                       std::string_view context) {
  if (!key.IsScalar()) {
    Fault(PlaceOf(key), std::string(context) + "a key must be a plain name");
    return false;
  }
  const Place place = PlaceOf(key);
  const auto [it, inserted] = seen.emplace(key.Scalar(), place);
  if (!inserted) {
    Fault(place, std::string(context) + Quoted(key.Scalar()) + " is given twice (first on line " +
                     std::to_string(it->second.line) + ")");
    return false;
  }
  return true;
}

std::optional<double> Parser::ReadNumber(const YAML::Node& node, const std::string& what) {
  // A quoted scalar or one tagged as text is text, whatever it spells.
  const std::string& tag = node.Tag();
  const bool numeric =
      tag == "?" || tag == "tag:yaml.org,2002:int" || tag == "tag:yaml.org,2002:float";
  if (node.IsScalar() && numeric) {
    std::string_view text = node.Scalar();
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(value)) {
      return value;
    }
  }
  const std::string shown = node.IsScalar() ? Quoted(node.Scalar())
                            : node.IsMap()  ? std::string("a map")
                                            : std::string("a list");
  Fault(PlaceOf(node), what + " is " + shown + ", not a number");
  return std::nullopt;
}

std::optional<LimitBand> Parser::ReadBand(const YAML::Node& node, const std::string& what) {
  if (!node.IsSequence() || node.size() != 2) {
    Fault(PlaceOf(node), what + " takes [low, high] (null for an end without a limit)");
    return std::nullopt;
  }
  LimitBand band;
  bool ok = true;
  if (!node[0].IsNull()) {
    const auto low = ReadNumber(node[0], what + " low");
    ok = ok && low;
    if (low) band.low = *low;
  }
  if (!node[1].IsNull()) {
    const auto high = ReadNumber(node[1], what + " high");
    ok = ok && high;
    if (high) band.high = *high;
  }
  if (!ok) return std::nullopt;
  if (band.low > band.high) {
    Fault(PlaceOf(node),
          what + " low " + NumberText(band.low) + " is above its high " + NumberText(band.high));
    return std::nullopt;
  }
  return band;
}

std::optional<RawEntry> Parser::ReadEntry(const YAML::Node& key, const YAML::Node& value,
                                          const std::string& context) {
  if (!value.IsMap()) {
    // A null value's mark points past it; the key's is where the reader should look.
    Fault(value.IsNull() ? PlaceOf(key) : PlaceOf(value),
          context + "takes a map of red, yellow and persistence, e.g. {red: [0, 50]}");
    return std::nullopt;
  }
  static const std::vector<std::string_view> kFields = {"red", "yellow", "persistence"};
  RawEntry entry;
  bool ok = true;
  std::map<std::string, Place> seen;
  for (const auto& pair : value) {
    const YAML::Node& field = pair.first;
    const YAML::Node& v = pair.second;
    if (!KeyUsable(field, seen, context)) {
      ok = false;
      continue;
    }
    const std::string& name = field.Scalar();
    const Place place = v.IsNull() ? PlaceOf(field) : PlaceOf(v);
    if (name == "red" || name == "yellow") {
      auto& target = name == "red" ? entry.red : entry.yellow;
      target.given = true;
      target.place = place;
      if (!v.IsNull()) {
        target.value = ReadBand(v, context + name);
        ok = ok && target.value;
      }
    } else if (name == "persistence") {
      entry.persistence.given = true;
      entry.persistence.place = place;
      int n = 0;
      const std::string text = v.IsScalar() ? v.Scalar() : std::string();
      const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
      if (!v.IsScalar() || v.Tag() != "?" || r.ec != std::errc() ||
          r.ptr != text.data() + text.size() || n < 1 || n > kMaxPersistence) {
        Fault(place, context + "persistence takes a whole number from 1 to " +
                         std::to_string(kMaxPersistence) + ", not " +
                         (v.IsScalar() ? Quoted(text) : std::string("that")));
        ok = false;
      }
      entry.persistence.value = n;
    } else {
      UnknownKey(field, context, kFields, false);
      ok = false;
    }
  }
  if (!ok) return std::nullopt;
  return entry;
}

void Parser::ReadParameter(const YAML::Node& key, const YAML::Node& value,
                           std::string_view spacecraft,
                           std::array<std::optional<RawEntry>, kParameterCount>& into) {
  static const std::vector<std::string_view> kKeys = ParameterKeys();
  const std::string& name = key.Scalar();
  const auto p = std::find(kKeys.begin(), kKeys.end(), name);
  if (p == kKeys.end()) {
    UnknownKey(key, spacecraft.empty() ? "" : std::string(spacecraft) + ": ", kKeys, true);
    return;
  }
  const std::string context =
      (spacecraft.empty() ? "" : std::string(spacecraft) + " ") + name + ": ";
  into[p - kKeys.begin()] = ReadEntry(key, value, context);
}

void Parser::ReadSpacecraft(const YAML::Node& map) {
  std::vector<std::string_view> names;
  for (const KnownSpacecraft& s : kKnownSpacecraft) names.push_back(s.name);
  std::map<std::string, Place> seen;
  for (const auto& pair : map) {
    const YAML::Node& key = pair.first;
    if (!KeyUsable(key, seen, "spacecraft: ")) continue;
    const auto known =
        std::find_if(kKnownSpacecraft.begin(), kKnownSpacecraft.end(),
                     [&](const KnownSpacecraft& s) { return s.name == key.Scalar(); });
    if (known == kKnownSpacecraft.end()) {
      std::string message = "unknown spacecraft " + Quoted(key.Scalar());
      const std::string_view nearest = NearestWord(key.Scalar(), names);
      message += nearest.empty() ? "; the known ones are AISTECHSAT-2 and LUME-1"
                                 : "; did you mean '" + std::string(nearest) + "'?";
      Fault(PlaceOf(key), message);
      continue;
    }
    const YAML::Node& entries = pair.second;
    if (!entries.IsMap()) {
      Fault(entries.IsNull() ? PlaceOf(key) : PlaceOf(entries),
            std::string(known->name) + " takes a map of parameter keys to limits");
      continue;
    }
    auto& into = overrides_.emplace_back(known->id, Entries{}).second;
    const std::string prefix = std::string(known->name) + ": ";
    std::map<std::string, Place> seenKeys;
    for (const auto& entry : entries) {
      if (KeyUsable(entry.first, seenKeys, prefix)) {
        ReadParameter(entry.first, entry.second, known->name, into);
      }
    }
  }
}

// yaml-cpp's map iterators hand out their key and value in a temporary: the loops take each
// pair whole (its life then lasts the loop body), never references into `it->first`.
void Parser::ReadTop(const YAML::Node& top) {
  static const std::vector<std::string_view> kTopKeys = [] {
    std::vector<std::string_view> keys = ParameterKeys();
    keys.push_back(kSpacecraftKey);
    keys.push_back(kStaleKey);
    return keys;
  }();
  std::map<std::string, Place> seen;
  for (const auto& pair : top) {
    const YAML::Node& key = pair.first;
    const YAML::Node& value = pair.second;
    if (!KeyUsable(key, seen, "")) continue;
    const std::string& name = key.Scalar();
    if (name == kSpacecraftKey) {
      if (value.IsMap()) {
        ReadSpacecraft(value);
      } else {
        Fault(value.IsNull() ? PlaceOf(key) : PlaceOf(value),
              "spacecraft takes a map of spacecraft names, e.g. LUME-1, to their own limits");
      }
    } else if (name == kStaleKey) {
      if (value.IsNull()) {
        Fault(PlaceOf(key), "stale_after_s takes a number of seconds");
      } else if (const std::optional<double> seconds = ReadNumber(value, std::string(kStaleKey))) {
        if (*seconds <= 0 || *seconds > kMaxStaleAfterSeconds) {
          Fault(PlaceOf(value),
                "stale_after_s takes a number of seconds above 0 and at most 1e9, not " +
                    NumberText(*seconds));
        } else {
          staleAfterMs_ = std::llround(*seconds * 1000);
        }
      }
    } else if (std::find(kTopKeys.begin(), kTopKeys.end(), name) == kTopKeys.end()) {
      UnknownKey(key, "", kTopKeys, true);
    } else {
      ReadParameter(key, value, {}, global_);
    }
  }
}

void Parser::CheckNesting(const ParameterLimits& limits, const PlacedLimits& placed,
                          std::string_view context, bool global) {
  if (!limits.red || !limits.yellow) return;
  // A spacecraft's table repeats the global faults it does not touch; those are told once.
  if (!global && !placed.redOverridden && !placed.yellowOverridden) return;
  const LimitBand& red = *limits.red;
  const LimitBand& yellow = *limits.yellow;
  const bool yellowHere = global || placed.yellowOverridden;
  const Place at = yellowHere ? placed.yellowPlace : placed.redPlace;
  const std::string redText = "red " + BandText(red) +
                              (yellowHere && placed.redPlace.line != placed.yellowPlace.line
                                   ? " (line " + std::to_string(placed.redPlace.line) + ")"
                                   : "");
  const std::string yellowNote =
      yellowHere ? "" : " (line " + std::to_string(placed.yellowPlace.line) + ")";
  for (const auto& [end, name] : {std::pair{yellow.low, "low"}, std::pair{yellow.high, "high"}}) {
    if (std::isinf(end) || red.Contains(end)) continue;
    Fault(at, std::string(context) + "yellow " + name + " " + NumberText(end) + yellowNote +
                  " lies outside " + redText);
  }
}

std::shared_ptr<LimitSet> Parser::Build() {
  auto set = std::make_shared<LimitSet>();
  std::array<PlacedLimits, kParameterCount> globalPlaces{};
  auto apply = [](const RawEntry& e, ParameterLimits& limits, PlacedLimits& placed, bool over) {
    if (e.red.given) {
      limits.red = e.red.value;
      placed.redPlace = e.red.place;
      placed.redOverridden = over;
    }
    if (e.yellow.given) {
      limits.yellow = e.yellow.value;
      placed.yellowPlace = e.yellow.place;
      placed.yellowOverridden = over;
    }
    if (e.persistence.given) limits.persistence = e.persistence.value;
  };
  LimitSetBuilder::Table& global = LimitSetBuilder::Global(*set);
  for (int i = 0; i < kParameterCount; ++i) {
    if (!global_[i]) continue;
    apply(*global_[i], global[i], globalPlaces[i], false);
    CheckNesting(global[i], globalPlaces[i], std::string(Parameter(i).key) + ": ", true);
  }
  for (const auto& [id, entries] : overrides_) {
    LimitSetBuilder::Table table = global;
    const std::string_view name =
        std::find_if(kKnownSpacecraft.begin(), kKnownSpacecraft.end(),
                     [id = id](const KnownSpacecraft& s) { return s.id == id; })
            ->name;
    for (int i = 0; i < kParameterCount; ++i) {
      if (!entries[i]) continue;
      PlacedLimits placed = globalPlaces[i];
      apply(*entries[i], table[i], placed, true);
      CheckNesting(table[i], placed, std::string(name) + " " + std::string(Parameter(i).key) + ": ",
                   false);
    }
    LimitSetBuilder::AddOverride(*set, id, table);
  }
  LimitSetBuilder::SetStaleAfterMs(*set, staleAfterMs_);
  return set;
}

LimitsLoadResult Parser::Run(std::string_view text) {
  LimitsLoadResult result;
  if (!CheckText(text)) {
    result.issues = std::move(issues_);
    return result;
  }
  YAML::Node top;
  try {
    top = YAML::Load(std::string(text));
  } catch (const YAML::DeepRecursion& e) {
    Fault(PlaceOf(e.mark), "not a limits file: nested too deeply");
  } catch (const YAML::Exception& e) {
    Fault(PlaceOf(e.mark), "not valid YAML: " + e.msg);
  }
  if (faults_ == 0) {
    try {
      if (top.IsNull()) {
        Fault({}, "holds no limits, only comments");
      } else if (!top.IsMap()) {
        Fault(PlaceOf(top),
              "not a limits file: expected parameter keys with their limits, e.g. "
              "'eps_battery_voltage: {red: [7000, 8400]}'");
      } else {
        ReadTop(top);
      }
    } catch (const YAML::Exception& e) {
      Fault(PlaceOf(e.mark), "not a limits file: " + e.msg);
    }
  }
  // The bands are checked against each other even when other entries have faults, so that
  // one reading lists them all.
  std::shared_ptr<LimitSet> set;
  if (top.IsMap()) set = Build();
  // Faults in the order of the file, not of the checks that found them.
  std::stable_sort(issues_.begin(), issues_.end(), [](const LimitsIssue& a, const LimitsIssue& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  if (faults_ > issues_.size()) {
    issues_.push_back({0, 0, std::to_string(faults_ - issues_.size()) + " more faults"});
  }
  if (faults_ == 0) result.limits = std::move(set);
  result.issues = std::move(issues_);
  return result;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The optimal-string-alignment distance: insertions, deletions, substitutions and swaps of
// two neighbours each cost 1; letter case costs nothing, so "lume-1" finds "LUME-1".
std::size_t EditDistance(std::string_view a, std::string_view b) {
  auto same = [](char x, char y) { return Lower(x) == Lower(y); };
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = same(a[i - 1], b[j - 1]) ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

}  // namespace

std::string_view LimitStateName(LimitState state) {
  switch (state) {
    case LimitState::kNoLimit:
      return "none";
    case LimitState::kGreen:
      return "green";
    case LimitState::kYellow:
      return "yellow";
    case LimitState::kRed:
      return "red";
    case LimitState::kStale:
      return "stale";
  }
  return "none";
}

const std::array<ParameterLimits, kParameterCount>& LimitSet::TableFor(int spacecraftId) const {
  for (const Override& o : overrides_) {
    if (o.spacecraftId == spacecraftId) return o.table;
  }
  return global_;
}

const ParameterLimits* LimitSet::For(int spacecraftId, int index) const {
  if (index < 0 || index >= kParameterCount) return nullptr;
  const ParameterLimits& limits = TableFor(spacecraftId)[index];
  return limits.HasBand() ? &limits : nullptr;
}

int LimitSet::LimitedCount() const {
  int n = 0;
  for (const ParameterLimits& l : global_) n += l.HasBand() ? 1 : 0;
  for (const Override& o : overrides_) {
    for (const ParameterLimits& l : o.table) n += l.HasBand() ? 1 : 0;
  }
  return n;
}

std::string_view NearestWord(std::string_view word, const std::vector<std::string_view>& known) {
  if (word.empty() || word.size() > kMaxSuggestedLength) return {};
  std::string_view best;
  std::size_t bestDistance = std::max<std::size_t>(2, word.size() / 3) + 1;
  for (std::string_view candidate : known) {
    const std::size_t d = EditDistance(word, candidate);
    if (d < bestDistance) {
      bestDistance = d;
      best = candidate;
    }
  }
  return best;
}

LimitsLoadResult ParseLimits(std::string_view text) { return Parser().Run(text); }

LimitsLoadResult LoadLimitsFile(const std::filesystem::path& path) {
  LimitsLoadResult result;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) {
    result.issues.push_back({0, 0, std::strerror(errno)});
    return result;
  }
  // One byte more than the largest file read tells a file that is too large, whatever it is
  // (a device or a pipe has no size to ask for).
  std::string text(kMaxLimitsFileSize + 1, '\0');
  const std::size_t n = std::fread(text.data(), 1, text.size(), file.get());
  if (std::ferror(file.get())) {
    result.issues.push_back({0, 0, std::strerror(errno)});
    return result;
  }
  if (n > kMaxLimitsFileSize) {
    result.issues.push_back(
        {0, 0,
         "too large for a limits file (at most " + std::to_string(kMaxLimitsFileSize) + " bytes)"});
    return result;
  }
  text.resize(n);
  return ParseLimits(text);
}

std::string FormatLimitsIssue(std::string_view path, const LimitsIssue& issue) {
  std::string out(path);
  if (issue.line > 0) {
    out += ':' + std::to_string(issue.line);
    if (issue.column > 0) out += ':' + std::to_string(issue.column);
  }
  out += ": ";
  out += issue.message;
  return out;
}

}  // namespace kestrova
