// How personal values are told from the words of the account model, and replaced.
#include "tool/accounts/Redactor.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <utility>

#include "account/BasicAccount.h"
#include "account/Dataclasses.h"
#include "plist/BinaryWriter.h"
#include "plist/Storage.h"
#include "tool/accounts/KeyWords.h"
#include "tool/values/PropertyText.h"

namespace accountsettings {
namespace {

using Kind = Redactor::Kind;

constexpr std::array<std::string_view, 7> kKindNames = {"identifier", "user", "host", "name",
                                                        "secret",     "text", "data"};

bool isAddressUnit(char unit) {
  return isWordUnit(unit) || std::string_view("._%+-").find(unit) != std::string_view::npos;
}

std::string lowered(std::string_view text) {
  std::string result;
  for (const char each : text) {
    result += static_cast<char>(std::tolower(static_cast<unsigned char>(each)));
  }
  return result;
}

// Keys whose texts belong to the account model and to nobody in person.
bool holdsModelWords(std::string_view key) {
  static constexpr std::array kKeys = {kAccountType,
                                       kAccountClass,
                                       kAccountTypeString,
                                       kAccountShortTypeString,
                                       std::string_view("AccountType"),
                                       std::string_view("DAAccountConfigurationClass")};
  return std::find(kKeys.begin(), kKeys.end(), key) != kKeys.end();
}

bool isBeyondAscii(char unit) {
  return static_cast<unsigned char>(unit) >= 0x80;
}

// Words of the account model are short and plain; anything else under their keys is not one.
bool isModelWord(std::string_view text) {
  return text.size() <= 40 && std::all_of(text.begin(), text.end(), [](char unit) {
           return (isWordUnit(unit) && !isBeyondAscii(unit)) || unit == ' ' || unit == '!';
         });
}

// Keys are words of the program that stored them, unless it keeps something for each host, folder
// or person under their names.
bool isPersonalKey(std::string_view key) {
  return !key.starts_with("com.zelqo.") &&
         (key.find_first_of(".@:/") != std::string_view::npos ||
          std::any_of(key.begin(), key.end(), isBeyondAscii) || !isProgramKey(key));
}

// What tells a value that stands under a secret key from others; a text is found in sentences too.
std::string identityOf(const PropertyList& value) {
  if (const auto text = value.stringValue()) return std::string(*text);
  const Result<Bytes> bytes = writeBinary(value);
  return bytes ? std::string(bytes->begin(), bytes->end()) : propertyLine(value, 200);
}

Kind kindOfKey(std::string_view key) {
  if (key.find('@') != std::string_view::npos) return Kind::User;
  return key.find('.') != std::string_view::npos ? Kind::Host : Kind::Name;
}

// What a text under the key is, to judge by the key's name.
Kind kindUnder(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, Kind>, 13> kHints = {{
      {"identifier", Kind::Identifier},
      {"uniqueid", Kind::Identifier},
      {"accountid", Kind::Identifier},
      {"user", Kind::User},
      {"login", Kind::User},
      {"email", Kind::User},
      {"host", Kind::Host},
      {"server", Kind::Host},
      {"url", Kind::Host},
      {"domain", Kind::Host},
      {"name", Kind::Name},
      {"description", Kind::Name},
      {"title", Kind::Name},
  }};
  if (isSecretKey(key)) return Kind::Secret;
  const std::string plain = lowered(key);
  for (const auto& [hint, kind] : kHints) {
    if (plain.find(hint) != std::string::npos) return kind;
  }
  return Kind::Text;
}

// What a URL tells of persons and places: "https://user:secret@host:port/path".
struct UrlParts {
  std::string_view user;
  std::string_view secret;
  std::string_view host;
};

// Nothing but empty parts where the text is no URL.
UrlParts partsOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  const std::string_view rest = url.substr(scheme + 3);
  std::string_view place = rest.substr(0, rest.find_first_of("/?#"));
  UrlParts parts;
  if (const std::size_t at = place.rfind('@'); at != std::string_view::npos) {
    parts.user = place.substr(0, at);
    if (const std::size_t colon = parts.user.find(':'); colon != std::string_view::npos) {
      parts.secret = parts.user.substr(colon + 1);
      parts.user = parts.user.substr(0, colon);
    }
    place.remove_prefix(at + 1);
  }
  parts.host = place.substr(0, place.find(':'));
  return parts;
}

// Whether a UUID in its usual form begins here.
bool isUUIDAt(std::string_view text, std::size_t at) {
  constexpr std::string_view kForm = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
  if (text.size() - at < kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const char unit = text[at + i];
    const bool fits =
        kForm[i] == '-' ? unit == '-' : std::isxdigit(static_cast<unsigned char>(unit)) != 0;
    if (!fits) return false;
  }
  return at + kForm.size() == text.size() || !isWordUnit(text[at + kForm.size()]);
}

// Texts that sentences hold for other reasons than that somebody calls an account so.
bool saysNothing(std::string_view text) {
  const StringList& dataclasses = allDataclasses();
  return BasicAccount::_isValidAccountType(text) ||
         std::any_of(dataclasses.begin(), dataclasses.end(),
                     [&](const std::string& each) { return shortDataclass(each) == text; });
}

// The constant identifier of the on-this-device account tells nothing about anybody.
bool isNobodys(std::string_view text) {
  return text.empty() || text == "DeviceLocalAccount" || isDataclass(text);
}

}  // namespace

void Redactor::learn(const PropertyList& content) {
  for (auto& [key, facts] : keys_) facts.isPlain = false;
  LearnedPlaces places;
  learnUnder(factsOf({}), content, false, places);
}

void Redactor::learnUnder(const KeyFacts& key, const PropertyList& value, bool isSecret,
                          LearnedPlaces& places) {
  if (const Dictionary* dictionary = value.dictionary()) {
    if (!places.insert({storageOf(*dictionary), isSecret, nullptr}).second) return;
    for (const auto& entry : *dictionary) {
      const KeyFacts& facts = factsOf(entry.key());
      if (facts.isPersonal) learnValue(kindOfKey(entry.key()), entry.key());
      learnUnder(facts, entry.value(), isSecret || facts.isSecret, places);
    }
  } else if (const Array* array = value.array()) {
    if (!places.insert({storageOf(*array), isSecret, &key}).second) return;
    for (const PropertyList& each : *array) learnUnder(key, each, isSecret, places);
  } else if (const auto text = value.stringValue()) {
    if (isSecret) return learnValue(Kind::Secret, *text);
    if (key.holdsModelWords && isModelWord(*text)) return;
    learnValue(key.kind, *text);
  }
}

void Redactor::learnValue(Kind kind, std::string_view value) {
  if (isNobodys(value)) return;
  const auto [text, isNew] = standInFor(kind, value);
  // What one key tells nothing of, another may: an identifier in a list of those that are referred
  // to.
  StandIn& standIn = text->second;
  if (standIn.kind == Kind::Text && standIn.name.stringValue()->empty()) standIn.kind = kind;
  if (!isNew) return;
  if (!saysNothing(value)) learned_.add(text->first);
  // The parts of an address are as personal as the whole.
  if (const std::size_t at = value.find('@'); at != std::string::npos && kind != Kind::Secret) {
    learnValue(Kind::User, value.substr(0, at));
    learnValue(Kind::Host, value.substr(at + 1));
  }
  const UrlParts url = partsOf(value);
  learnValue(Kind::User, url.user);
  learnValue(Kind::Secret, url.secret);
  learnValue(Kind::Host, url.host);
}

std::pair<Redactor::ByText<Redactor::StandIn>::value_type*, bool> Redactor::standInFor(
    Kind kind, std::string_view value) {
  if (expected_ < learnedInOrder_.size() && learnedInOrder_[expected_]->first == value) {
    return {learnedInOrder_[expected_++], false};
  }
  auto found = standIns_.find(value);
  const bool isNew = found == standIns_.end();
  if (isNew) {
    found = standIns_.emplace(value, StandIn{kind, {}, learnedInOrder_.size()}).first;
    learnedInOrder_.push_back(&*found);
  }
  expected_ = std::max(expected_, found->second.place + 1);
  return {&*found, isNew};
}

const PropertyList& Redactor::replaced(Kind kind, std::string_view value) {
  StandIn& standIn = standInFor(kind, value).first->second;
  const auto index = static_cast<std::size_t>(standIn.kind);
  if (standIn.name.stringValue()->empty()) {
    standIn.name = std::string(kKindNames[index]) + "-" + std::to_string(++values_[index]);
  }
  ++places_[index];
  return standIn.name;
}

Redactor::KeyFacts& Redactor::factsOf(std::string_view key) {
  if (const auto known = keys_.find(key); known != keys_.end()) return known->second;
  return keys_
      .emplace(key, KeyFacts{.isPersonal = isPersonalKey(key),
                             .isSecret = isSecretKey(key),
                             .holdsModelWords = holdsModelWords(key),
                             .kind = kindUnder(key)})
      .first->second;
}

PropertyList Redactor::stored(const PropertyList& content) {
  expected_ = 0;
  return storedUnder(factsOf({}), content);
}

void Redactor::writeStored(JsonWriter& json, const PropertyList& content) {
  expected_ = 0;
  writeStoredUnder(json, factsOf({}), content);
}

PropertyList Redactor::storedUnder(const KeyFacts& key, const PropertyList& value) {
  if (const Dictionary* dictionary = key.isSecret ? nullptr : value.dictionary()) {
    Dictionary result;
    for (const auto& entry : *dictionary) {
      KeyFacts& facts = factsOf(entry.key());
      const std::string name = storedKey(entry.key(), facts);
      result.set(name, storedUnder(facts, entry.value()));
    }
    return result;
  }
  if (const Array* array = key.isSecret ? nullptr : value.array()) {
    return listOf(*array, [&](const PropertyList& each) { return storedUnder(key, each); });
  }
  return storedScalar(key, value);
}

void Redactor::writeStoredUnder(JsonWriter& json, const KeyFacts& key, const PropertyList& value) {
  if (json.tooLarge()) return;
  if (const Dictionary* dictionary = key.isSecret ? nullptr : value.dictionary()) {
    KeyFacts* facts = nullptr;
    return json.writeDictionary(
        *dictionary, areNamesOnceStored(*dictionary),
        [&](const Dictionary::Entry& entry) {
          facts = &factsOf(entry.key());
          return storedKey(entry.key(), *facts);
        },
        [&](const Dictionary::Entry& entry) { writeStoredUnder(json, *facts, entry.value()); });
  }
  if (const Array* array = key.isSecret ? nullptr : value.array()) {
    return json.writeList(*array,
                          [&](const PropertyList& each) { writeStoredUnder(json, key, each); });
  }
  json.write(storedScalar(key, value));
}

// Of what holds nothing, or is not looked into.
PropertyList Redactor::storedScalar(const KeyFacts& key, const PropertyList& value) {
  if (key.isSecret) {
    return isSeenUnderSecretKey(value) ? value : replaced(Kind::Secret, identityOf(value));
  }
  if (const auto text = value.stringValue()) {
    const bool model = key.holdsModelWords && isModelWord(*text);
    if (model || isNobodys(*text)) return value;
    return replaced(key.kind, *text);
  }
  if (const auto bytes = value.dataValue()) {
    return replaced(Kind::Data, {reinterpret_cast<const char*>(bytes->data()), bytes->size()});
  }
  return value;
}

// Whether JSON can hold the keys as they are then: stand-ins it can.
bool Redactor::areNamesOnceStored(const Dictionary& dictionary) {
  return JsonWriter::areNames(dictionary) ||
         std::ranges::all_of(dictionary, [&](const Dictionary::Entry& entry) {
           return factsOf(entry.key()).isPersonal ||
                  JsonWriter::areNames(Dictionary{{entry.key(), 0}});
         });
}

std::string Redactor::storedKey(std::string_view key, KeyFacts& facts) {
  if (facts.isPersonal) return std::string(*replaced(kindOfKey(key), key).stringValue());
  if (facts.isPlain) return std::string(key);
  std::string told = sentence(key);
  facts.isPlain = told == key;
  return told;
}

// Replaces mail addresses and UUIDs, learned or not.
std::string Redactor::withoutPatterns(std::string_view text) {
  std::string result;
  std::size_t run = 0;  // the end of the run of address characters that was looked at last
  for (std::size_t at = 0; at < text.size();) {
    const bool begins = at == 0 || !isWordUnit(text[at - 1]);
    if (begins && isUUIDAt(text, at)) {
      result += *replaced(Kind::Identifier, text.substr(at, 36)).stringValue();
      at += 36;
      continue;
    }
    if (at >= run) {
      run = at;
      while (run < text.size() && isAddressUnit(text[run])) ++run;
      if (run > at && run < text.size() && text[run] == '@') {
        std::size_t end = run + 1;
        while (end < text.size() && isAddressUnit(text[end])) ++end;
        while (end > run + 1 && !isWordUnit(text[end - 1])) --end;
        result += *replaced(Kind::User, text.substr(at, end - at)).stringValue();
        at = run = end;
        continue;
      }
    }
    result += text[at++];
  }
  return result;
}

std::string Redactor::sentence(std::string_view text) {
  if (leftOut_.empty()) return withoutLearned(text);
  std::string shorter(text);
  for (std::size_t at = 0; (at = shorter.find(leftOut_, at)) != std::string::npos;) {
    shorter.erase(at, leftOut_.size());
  }
  return withoutLearned(shorter);
}

std::string Redactor::withoutLearned(std::string_view text) {
  std::string result;
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (!isWordUnit(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && isWordUnit(text[end])) ++end;
    const auto learned = learned_.longestAt(text, at, end);
    if (learned && learned->begin >= copied) {
      result += withoutPatterns(text.substr(copied, learned->begin - copied));
      result += *replaced(Kind::Text, learned->text).stringValue();
      copied = at = learned->begin + learned->text.size();
    } else {
      at = end;
    }
  }
  return result + withoutPatterns(text.substr(copied));
}

void Redactor::writeTold(JsonWriter& json, const PropertyList& value) {
  if (const Dictionary* dictionary = value.dictionary()) {
    json.writeDictionary(*dictionary, [&](const auto& entry) { writeTold(json, entry.value()); });
  } else if (const Array* array = value.array()) {
    json.writeList(*array, [&](const PropertyList& each) { writeTold(json, each); });
  } else if (const auto text = value.stringValue()) {
    json.writeText(sentence(*text));
  } else {
    json.write(value);
  }
}

std::string Redactor::logLine(std::string_view line) {
  std::string shown;
  std::size_t depth = 0;
  bool quoted = false;  // inside a text of an object, where braces are its own
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char unit = line[i];
    if (quoted) {
      if (unit == '\\') ++i;
      quoted = unit != '"';
      continue;
    }
    if (unit == '{' && depth++ == 0) shown += "{ (not shown) }";
    if (depth == 0) shown += unit;
    quoted = depth > 0 && unit == '"';
    if (unit == '}' && depth > 0) --depth;
  }
  return sentence(shown);
}

std::vector<Redactor::Count> Redactor::counts() const {
  std::vector<Count> counts;
  for (std::size_t kind = 0; kind < kKinds; ++kind) {
    if (places_[kind] > 0) counts.push_back({kKindNames[kind], values_[kind], places_[kind]});
  }
  return counts;
}

}  // namespace accountsettings
