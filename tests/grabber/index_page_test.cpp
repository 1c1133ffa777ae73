// The page's text: whatever a name holds stays text, and the list stays a day long however many
// pictures are kept.
#include "grabber/index_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grabber/picture_names.h"

namespace talven::grabber {
namespace {

constexpr UtcMicros kTen = 1'709'287'200LL * kMicrosPerSecond;  // 2024-03-01 10:00:00 UTC

// The sizes, times and period are the same for every page, so a test varies only the newest
// picture's name and the kept list.
IndexPageFacts Facts(std::string newest, std::vector<std::string> kept) {
  return {std::move(newest), 640, 350, kTen, kTen + 10 * kMicrosPerMinute, 10, std::move(kept)};
}

// With an empty kept list, the newest name alone brings the markup in. The third case starts with
// a quote and an angle bracket, which unescaped would close the src attribute and begin a script
// element.
TEST(IndexPageTest, NamesAreEscaped) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const std::vector<Case> cases = {
      {"20240301-1000Z.png", "20240301-1000Z.png"},
      {"a<b>.png", "a&lt;b&gt;.png"},
      {"\"><script>x</script>", "&quot;&gt;&lt;script&gt;x&lt;/script&gt;"},
      {"a&b'c", "a&amp;b&#39;c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EscapeHtml(c.text), c.escaped);
    const std::string page = IndexPage(Facts(c.text, {}));
    EXPECT_NE(page.find("src=\"" + c.escaped + "\""), std::string::npos);
    // The raw text may stand nowhere on the page, not just outside src. A name with nothing to
    // escape is the same in both forms, so this check would fail for it.
    if (c.text != c.escaped) {
      EXPECT_EQ(page.find(c.text), std::string::npos);
    }
  }
}

TEST(IndexPageTest, TheListHoldsTheNewestDayAndCountsTheOlderPictures) {
  struct Case {
    const char* name;
    int kept_days;
    int period_minutes;
    size_t listed;
    const char* older;  // the note, or "" for none
  };
  const std::vector<Case> cases = {
      {"a few", 0, 10, 1, ""},
      {"a day of ten-minute pictures", 1, 10, 144, "<p id=\"older\">1 older picture is kept"},
      {"a year of ten-minute pictures", 365, 10, 144, "<p id=\"older\">52417 older pictures are kept"},
      {"a week of one-minute pictures", 7, 1, 1440, "<p id=\"older\">8641 older pictures are kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> kept;
    // The extra picture falls just outside whole days: one day at ten minutes gives 144 + 1 = 145,
    // so 144 are listed and 1 is older. A year gives 52561, leaving 52417 older.
    const int count = c.kept_days * 24 * 60 / c.period_minutes + 1;
    // Names are built newest first, so the front one is the picture of kTen itself.
    for (int i = 0; i < count; ++i)
      kept.push_back(PictureName(kTen - i * c.period_minutes * kMicrosPerMinute));
    const std::string page = IndexPage(Facts(kept.front(), kept));
    size_t links = 0;
    for (size_t at = page.find("<li>"); at != std::string::npos; at = page.find("<li>", at + 1)) ++links;
    EXPECT_EQ(links, c.listed);
    EXPECT_NE(page.find("<li><a href=\"" + kept.front() + "\">"), std::string::npos);
    if (*c.older == '\0') {
      EXPECT_EQ(page.find("id=\"older\""), std::string::npos);
    } else {
      EXPECT_NE(page.find(c.older), std::string::npos);
    }
    // The bound is the same for 1 picture as for 52561. The longest list, 1440 entries, leaves
    // about 104 bytes for each.
    EXPECT_LT(page.size(), 150'000U);
  }
}

}  // namespace
}  // namespace talven::grabber
