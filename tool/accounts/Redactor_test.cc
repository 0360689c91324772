// Tests of the stand-ins for personal values.
#include "tool/accounts/Redactor.h"

#include <gtest/gtest.h>

#include "testing/PlatformTest.h"

namespace accountsettings::testing {
namespace {

class RedactorTest : public PlatformTest {
 protected:
  Redactor redactor;
};

TEST_F(RedactorTest, EqualValuesHaveOneStandInWhereverTheyOccur) {
  const Dictionary content = {{"Username", "anna"}, {"Owner", Array{"anna", "berta"}}};
  redactor.learn(content);
  EXPECT_EQ(redactor.stored(content),
            PropertyList(Dictionary{{"Username", "user-1"}, {"Owner", Array{"user-1", "text-1"}}}));
  EXPECT_EQ(redactor.sentence("anna, berta."), "user-1, text-1.");
}

TEST_F(RedactorTest, TheKeyTellsTheKind) {
  const Dictionary content = {
      {"uniqueId", "a"}, {"Login_Key", "b"}, {"CalDAV_Server_Key", "c"}, {"DisplayName", "d"},
      {"passWord", "e"}, {"Auth-Token", 5},  {"Anything", "f"},          {"HasPassword", true}};
  EXPECT_EQ(redactor.stored(content), PropertyList(Dictionary{{"uniqueId", "identifier-1"},
                                                              {"Login_Key", "user-1"},
                                                              {"CalDAV_Server_Key", "host-1"},
                                                              {"DisplayName", "name-1"},
                                                              {"passWord", "secret-1"},
                                                              {"Auth-Token", "secret-2"},
                                                              {"Anything", "text-1"},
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

TEST_F(RedactorTest, ThePartsOfAUrlAreLearned) {
  redactor.learn(Dictionary{{"Url", "https://ulla:geheim@dav.home.example:8443/ulla/"}});
  EXPECT_EQ(redactor.sentence("ulla geheim dav.home.example").find("ulla"), std::string::npos);
  EXPECT_EQ(redactor.sentence("geheim").find("geheim"), std::string::npos);
  EXPECT_EQ(redactor.sentence("dav.home.example").find("home"), std::string::npos);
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
  EXPECT_EQ(redactor.sentence("h"), "host-2");
  ASSERT_EQ(redactor.counts().size(), 1U);
  EXPECT_EQ(redactor.counts()[0].values, 1U);
}

TEST_F(RedactorTest, AValueThatSharesItselfOverAndOverEnds) {
  PropertyList bomb = "x";
  for (int i = 0; i < 60; ++i) bomb = Array{bomb, bomb};
  redactor.learn(bomb);
  static_cast<void>(redactor.stored(bomb));
  EXPECT_EQ(redactor.counts().at(0).values, 1U);
}

}  // namespace
}  // namespace accountsettings::testing
