// The time of a "STAT" command: six comma-ended decimal fields in local time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>

#include "signage/control/StatTime.h"

namespace {

class StatTime : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    hadTz_ = tz != nullptr;
    if (tz) oldTz_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool hadTz_ = false;
  std::string oldTz_;
};

TEST_F(StatTime, WellFormedTimesAreLocalTime) {
  const struct {
    const char* text;
    time_t when;
  } cases[] = {
      {"2009,12,31,23,59,58,", 1262303998},
      {"2010,1,1,0,0,0,", 1262304000},
      {"2010,01,01,00,00,00,", 1262304000},  // leading zeros
      {"2012,2,29,12,0,0,", 1330516800},     // a leap day
      {"2009,12,31,23,59,58,\r\n", 1262303998},  // what follows the sixth comma is not read
      {"0002009,12,31,23,59,58,", 1262303998},   // seven characters is the longest field
  };
  for (const auto& c : cases) {
    const auto when = control::parseStatTime(c.text);
    ASSERT_TRUE(when.has_value()) << c.text;
    EXPECT_EQ(*when, c.when) << c.text;
  }
}

TEST_F(StatTime, MalformedTimesGiveNothing) {
  const char* cases[] = {
      "",
      "2009,12,31,23,59,58",      // no comma after the seconds
      "2009,12,31,23,59,",        // five fields
      "2009,12,31,,59,58,",       // an empty field
      "00002009,12,31,23,59,58,", // a field of eight characters
      "2009,12,31,23,5x,58,",     // not a number
      "2009,-1,31,23,59,58,",
      " 2009,12,31,23,59,58,",
      "2009,13,1,0,0,0,",         // out of range
      "2009,0,1,0,0,0,",
      "2009,12,32,0,0,0,",
      "2009,12,31,24,0,0,",
      "2009,12,31,23,60,0,",
      "2009,12,31,23,59,60,",     // no leap seconds: the clock counts none
      "1969,12,31,23,59,59,",
      "2011,2,29,0,0,0,",         // a day the month lacks
      "2009,6,31,0,0,0,",
  };
  for (const char* text : cases) EXPECT_FALSE(control::parseStatTime(text).has_value()) << text;
}

}  // namespace
