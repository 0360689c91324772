// Tests of the stand-ins for personal values.
#include "tool/accounts/Redactor.h"

#include <gtest/gtest.h>

#include "testing/PlatformTest.h"
#include "tool/accounts/KeyWords.h"
#include "tool/frame/SizeLimit.h"
#include "tool/values/PropertyText.h"

namespace accountsettings::testing {
namespace {

class RedactorTest : public PlatformTest {
 protected:
  // What is written of stored content, which is to be what stored() answers.
  PropertyList written(const PropertyList& content) {
    JsonWriter json(JsonForm::Indented);
    redactor.writeStored(json, content);
    return fromJson(json.finish().value()).value();
  }

  Redactor redactor;
};

TEST_F(RedactorTest, WritesWhatItAnswers) {
  const Dictionary content = {
      {"Username", "anna"},
      {"imap.home.example", Array{"anna", Dictionary{{"$Name", 5}}, Dictionary{}, Array{}}},
      {"anna@home.example", Dictionary{{"Password", Array{"open", "sesame"}}, {"Serial", 7}}},
      {"Folder \x1b Name", PropertyList::data(Bytes{1, 2})},
      {"com.zelqo.\xED\xA0\x80", PropertyList::date(0.5)},
      {"J\xC3\xB6rg \xED\xA0\x80", 1.5}};
  redactor.learn(content);
  const PropertyList stored = redactor.stored(content);
  EXPECT_EQ(written(content), stored);
  const auto places = redactor.counts().front().places;
  EXPECT_EQ(written(content), stored);
  EXPECT_GT(redactor.counts().front().places, places);
}

TEST_F(RedactorTest, WritesSentencesWithoutWhatWasLearned) {
  redactor.learn(Dictionary{{"Username", "anna"}});
  JsonWriter json(JsonForm::Compact);
  redactor.writeTold(json, Dictionary{{"account", "anna"},
                                      {"all", Array{"of anna", 5, Dictionary{{"anna", true}}}}});
  EXPECT_EQ(json.finish().value(), R"({"account":"user-1","all":["of user-1",5,{"anna":true}]})");
}

TEST_F(RedactorTest, WritesNoMoreThanAGigabyte) {
  Array shared{std::string(1 << 20, 'x')};
  for (int i = 0; i < 40; ++i) shared = Array{PropertyList(shared), PropertyList(shared)};
  JsonWriter json(JsonForm::Compact);
  json.text().assign((1U << 30U) + 1, 'x');
  redactor.writeStored(json, shared);
  EXPECT_FALSE(json.finish().ok());
}

TEST_F(RedactorTest, EqualValuesHaveOneStandInWhereverTheyOccur) {
  const Dictionary content = {{"Username", "anna"}, {"Owner", Array{"anna", "berta"}}};
  redactor.learn(content);
  EXPECT_EQ(redactor.stored(content),
            PropertyList(Dictionary{{"Username", "user-1"}, {"Owner", Array{"user-1", "text-1"}}}));
  EXPECT_EQ(redactor.sentence("anna, berta."), "user-1, text-1.");
}

TEST_F(RedactorTest, TheKeyThatTellsMostTellsTheKind) {
  const Dictionary content = {{"Sources", Array{"server", "other"}},
                              {"uniqueId", "server"},
                              {"DAAccountDescription", "other"}};
  redactor.learn(content);
  EXPECT_EQ(redactor.stored(content),
            PropertyList(Dictionary{{"Sources", Array{"identifier-1", "name-1"}},
                                    {"uniqueId", "identifier-1"},
                                    {"DAAccountDescription", "name-1"}}));
}

TEST_F(RedactorTest, TheKeyTellsTheKind) {
  const Dictionary content = {
      {"uniqueId", "a"}, {"Login_Key", "b"}, {"CalDAV_Server_Key", "c"}, {"DisplayName", "d"},
      {"passWord", "e"}, {"Auth-Token", 5},  {"Content", "f"},           {"HasPassword", true}};
  EXPECT_EQ(redactor.stored(content), PropertyList(Dictionary{{"uniqueId", "identifier-1"},
                                                              {"Login_Key", "user-1"},
                                                              {"CalDAV_Server_Key", "host-1"},
                                                              {"DisplayName", "name-1"},
                                                              {"passWord", "secret-1"},
                                                              {"Auth-Token", "secret-2"},
                                                              {"Content", "text-1"},
                                                              {"HasPassword", true}}));
}

TEST_F(RedactorTest, NumbersDatesAndWordsOfTheModelStay) {
  const Dictionary content = {{"Type", "Mail"},
                              {"Class", "IMAPAccount"},
                              {"Port", 993},
                              {"Ratio", 0.5},
                              {"Since", PropertyList::date(1)},
                              {"Identifier", "DeviceLocalAccount"},
                              {"Enabled Dataclasses", Array{"com.zelqo.Dataclass.Mail"}}};
  EXPECT_EQ(redactor.stored(content), PropertyList(content));
  EXPECT_TRUE(redactor.counts().empty());
}

TEST_F(RedactorTest, WhatIsNoModelWordUnderAModelKeyGoesToo) {
  EXPECT_EQ(redactor.stored(Dictionary{{"Type", "anna@home.example"}}),
            PropertyList(Dictionary{{"Type", "text-1"}}));
}

TEST_F(RedactorTest, AModelWordIsPlainAscii) {
  EXPECT_EQ(redactor.stored(Dictionary{{"Class", "Möbel Account"}, {"Type", "On My Zumi!"}}),
            PropertyList(Dictionary{{"Class", "text-1"}, {"Type", "On My Zumi!"}}));
}

TEST_F(RedactorTest, KeysThatNameHostsAndPersonsGoToo) {
  const Dictionary content{{"imap.home.example", 1},
                           {"Jörg", 2},
                           {"anna@home.example", 3},
                           {"com.zelqo.accounts", 4},
                           {"Enabled Dataclasses", 5}};
  redactor.learn(content);
  EXPECT_EQ(redactor.stored(content), PropertyList(Dictionary{{"host-1", 1},
                                                              {"name-1", 2},
                                                              {"user-1", 3},
                                                              {"com.zelqo.accounts", 4},
                                                              {"Enabled Dataclasses", 5}}));
  EXPECT_EQ(redactor.sentence("The key \"imap.home.example\""), "The key \"host-1\"");
}

TEST_F(RedactorTest, NothingIsSeenBeneathASecretKeyButWhetherThereIsSomething) {
  const Dictionary content{{"AuthToken", Dictionary{{"Expires", PropertyList::date(7)},
                                                    {"Serial", 4711},
                                                    {"Hostname", "deep.example"},
                                                    {"Valid", true}}},
                           {"Password", 1234},
                           {"Cookies", Array{PropertyList::data(Bytes{1, 2, 3}), 0.5, true}},
                           {"PassCode", PropertyList::date(7)},
                           {"Secret", PropertyList::uid(9)},
                           {"HasPassword", true},
                           {"OtherPassword", 1234}};
  redactor.learn(content);
  EXPECT_EQ(redactor.stored(content), PropertyList(Dictionary{{"AuthToken", "secret-1"},
                                                              {"Password", "secret-2"},
                                                              {"Cookies", "secret-3"},
                                                              {"PassCode", "secret-4"},
                                                              {"Secret", "secret-5"},
                                                              {"HasPassword", true},
                                                              {"OtherPassword", "secret-2"}}));
  EXPECT_EQ(redactor.sentence("at deep.example"), "at secret-6");
  // `get` hides the same.
  for (const auto& entry : withSecretsHidden(content)) {
    EXPECT_EQ(entry.value(),
              entry.key() == "HasPassword" ? PropertyList(true) : PropertyList("(hidden)"))
        << entry.key();
  }
}

TEST_F(RedactorTest, ANameThatIsAKeyGoesToo) {
  const Dictionary content{{"Folders", Dictionary{{"Anna", 1}, {"Anna Berg", 2}, {"berg", 3}}},
                           {"McDonald", 4},
                           {"Anna Account", 5}};
  redactor.learn(content);
  EXPECT_EQ(
      redactor.stored(content),
      PropertyList(Dictionary{{"Folders", Dictionary{{"name-1", 1}, {"name-2", 2}, {"name-3", 3}}},
                              {"name-4", 4},
                              {"name-5", 5}}));
  EXPECT_EQ(redactor.sentence("The key \"Anna Berg\""), "The key \"name-2\"");
}

TEST_F(RedactorTest, TheKeysOfProgramsStay) {
  for (const char* key : {"Type",
                          "Class",
                          "Identifier",
                          "Sync Identifier",
                          "DisplayName",
                          "Username",
                          "Type String",
                          "Short Type String",
                          "Enabled Dataclasses",
                          "Provisioned Dataclasses",
                          "ChildAccounts",
                          "CalendarsWereMigrated",
                          "DAAccountEnabledForCalendar",
                          "DAAccountConfigurationAccountID",
                          "CalDAV_PrincipalPath_Key",
                          "Login_Key",
                          "uniqueId",
                          "PortNumber",
                          "SSLEnabled",
                          "primaryAccount",
                          "Hostname",
                          "EmailAddresses",
                          "SmtpFooFlag",
                          "Accounts",
                          "Version",
                          "x-uid"}) {
    EXPECT_EQ(isProgramKey(key), std::string_view(key) != "x-uid") << key;
  }
}

TEST_F(RedactorTest, ThePartsOfAUrlAreLearned) {
  redactor.learn(Dictionary{{"Url", "https://ulla:geheim@dav.home.example:8443/ulla/"}});
  EXPECT_EQ(redactor.sentence("ulla geheim dav.home.example").find("ulla"), std::string::npos);
  EXPECT_EQ(redactor.sentence("geheim").find("geheim"), std::string::npos);
  EXPECT_EQ(redactor.sentence("dav.home.example").find("home"), std::string::npos);
}

TEST_F(RedactorTest, TheHostOfAUrlIsWhatStandsBehindThePerson) {
  redactor.learn(Dictionary{{"Url", "https://ulla:geheim@intranet:8443/ulla/"}});
  EXPECT_TRUE(redactor.sentence("m: to intranet").starts_with("m: to host-"));
}

TEST_F(RedactorTest, OnlyWholeWordsAreReplacedInSentences) {
  redactor.learn(Dictionary{{"Username", "ann"}, {"DisplayName", "My mail"}});
  EXPECT_EQ(redactor.sentence("ann annex hann 'ann' My mail My mailbox"),
            "user-1 annex hann 'user-1' name-1 My mailbox");
}

TEST_F(RedactorTest, TheLongestLearnedValueWins) {
  redactor.learn(Dictionary{{"Username", "anna"}, {"Hostname", "anna.home.example"}});
  EXPECT_EQ(redactor.sentence("anna.home.example anna"), "host-1 user-1");
}

TEST_F(RedactorTest, AnAccountNamedLikeATypeDoesNotEmptySentences) {
  redactor.learn(Dictionary{{"DisplayName", "Mail"}});
  EXPECT_EQ(redactor.sentence("accounts of type 'Mail'"), "accounts of type 'Mail'");
}

TEST_F(RedactorTest, AddressesAndUUIDsAreReplacedWithoutBeingLearned) {
  EXPECT_EQ(redactor.sentence("to <x.y@z.example>, id 00000000-AAAA-4bbb-8CCC-000000000001."),
            "to <user-1>, id identifier-1.");
  EXPECT_EQ(redactor.sentence("a @ b, 00000000-AAAA-4bbb-8CCC-00000000000"),
            "a @ b, 00000000-AAAA-4bbb-8CCC-00000000000");
  // The end of a longer word is no UUID.
  EXPECT_EQ(redactor.sentence("of f00000000-AAAA-4bbb-8CCC-000000000001"),
            "of f00000000-AAAA-4bbb-8CCC-000000000001");
}

TEST_F(RedactorTest, ObjectsAreCutOutOfLogLines) {
  EXPECT_EQ(redactor.logLine("a { b = { c = d; }; } e { f"), "a { (not shown) } e { (not shown) }");
  EXPECT_EQ(redactor.logLine("a { b = \"} c \\\" } d\"; } \"e\""), "a { (not shown) } \"e\"");
}

TEST_F(RedactorTest, CountsTellValuesAndPlaces) {
  static_cast<void>(redactor.stored(Array{"x", "x", "y"}));
  const auto counts = redactor.counts();
  ASSERT_EQ(counts.size(), 1U);
  EXPECT_EQ(counts[0].kind, "text");
  EXPECT_EQ(counts[0].values, 2U);
  EXPECT_EQ(counts[0].places, 3U);
}

TEST_F(RedactorTest, WhatWasOnlyLearnedDoesNotCount) {
  redactor.learn(Dictionary{{"Username", "anna@home.example"}, {"Hostname", "h"}});
  EXPECT_TRUE(redactor.counts().empty());
  EXPECT_EQ(redactor.sentence("h"), "host-1");
  ASSERT_EQ(redactor.counts().size(), 1U);
  EXPECT_EQ(redactor.counts()[0].values, 1U);
}

TEST_F(RedactorTest, AValueThatSharesItselfOverAndOverEnds) {
  PropertyList bomb = "x";
  for (int i = 0; i < 60; ++i) bomb = Array{bomb, bomb};
  redactor.learn(bomb);
  static_cast<void>(redactor.stored(fittedToLimit(bomb).value));
  EXPECT_EQ(redactor.counts().at(0).values, 1U);
}

}  // namespace
}  // namespace accountsettings::testing
