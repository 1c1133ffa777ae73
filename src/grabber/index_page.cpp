/*
 * Builds the whole page as one string, from the head through the newest picture and the list of
 * kept ones to the script. The taken and due times go in twice, as text for the reader and as
 * attributes on the body for the script. Texts that come in as strings pass through EscapeHtml
 * before they reach an attribute or an element, while numbers and formatted times go in as they
 * are.
 */
#include "grabber/index_page.h"

#include <filesystem>

#include "grabber/picture_names.h"

namespace talven::grabber {

namespace {

// Minutes are enough for a due time and a picture's link; the picture's own time has its seconds.
std::string MinuteTime(UtcMicros time) { return FormatTime(time, "%04d-%02d-%02d %02d:%02d UTC"); }

constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Talven: newest picture</title>
<style>
body { font-family: sans-serif; margin: 1em; background: #fff; color: #000; }
img { display: block; border: 1px solid #888; }
#stopped { background: #b00; color: #fff; padding: 0.5em; font-weight: bold; }
</style>
</head>
)";

// The page's own clock decides: the note needs no new page to appear, and a page that keeps
// reloading an old picture shows it too. The page comes back when the next picture should be there,
// or a period on when that time has passed already.
constexpr std::string_view kScript = R"(<script>
(function () {
  var body = document.body;
  var taken = Date.parse(body.getAttribute("data-taken"));
  var next = Date.parse(body.getAttribute("data-next"));
  var period = Number(body.getAttribute("data-period-minutes")) * 60000;
  function check() { document.getElementById("stopped").hidden = Date.now() - taken <= 2 * period; }
  check();
  setInterval(check, 5000);
  var wait = next + 10000 - Date.now();
  setTimeout(function () { location.reload(); }, wait > 0 ? wait : period);
})();
</script>
)";

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // Each character is looked at once and only the output grows, so the ampersand of a reference
  // just written is not escaped again: "<&" becomes "&lt;&amp;".
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string IndexPage(const IndexPageFacts& facts) {
  std::string page(kHead);
  // The script reads these three attributes by name, so a name changed here must change there too.
  page += "<body data-taken=\"" + IsoTime(facts.taken) + "\" data-next=\"" + IsoTime(facts.next_due) +
          "\" data-period-minutes=\"" + std::to_string(facts.period_minutes) + "\">\n";
  page += "<h1>Newest picture</h1>\n";
  // Starts hidden, so a browser that runs no script never claims a stop. With a period of 10
  // minutes and a picture taken at 10:00:00, the script shows it once 10:20:00 has passed.
  page +=
      "<p id=\"stopped\" hidden>The grabber has stopped: the newest picture is older than two "
      "periods of " +
      std::to_string(facts.period_minutes) + (facts.period_minutes == 1 ? " minute" : " minutes") + ".</p>\n";
  page += "<p><img id=\"newest\" src=\"" + EscapeHtml(facts.newest) + "\" width=\"" +
          std::to_string(facts.width) + "\" height=\"" + std::to_string(facts.height) +
          "\" alt=\"The screen at " + ReadableTime(facts.taken) + " UTC\"></p>\n";
  page += "<p>Taken at <time id=\"taken\" datetime=\"" + IsoTime(facts.taken) + "\">" +
          ReadableTime(facts.taken) +
          " UTC</time>; the next picture is due at <time id=\"next\" datetime=\"" + IsoTime(facts.next_due) +
          "\">" + MinuteTime(facts.next_due) + "</time>. The newest picture is also " + "<a href=\"" +
          EscapeHtml(facts.latest) + "\">" + EscapeHtml(facts.latest) + "</a>.</p>\n";
  page += "<h2>Kept pictures</h2>\n<ul id=\"kept\">\n";
  const UtcMicros listed_from = facts.taken - kPageListMicros;
  size_t older = 0;
  for (const std::string& name : facts.kept) {
    // The name is checked first because PictureTime reads digits at fixed places. Taking the
    // extension from the name itself lets ".png" and ".jpg" pictures pass alike; a name of another
    // form is only counted.
    if (!IsPictureName(name, std::filesystem::path(name).extension().string()) ||
        PictureTime(name) <= listed_from) {
      ++older;
      continue;
    }
    page += "<li><a href=\"" + EscapeHtml(name) + "\">" + MinuteTime(PictureTime(name)) + "</a></li>\n";
  }
  page += "</ul>\n";
  if (older > 0) {
    page += "<p id=\"older\">" + std::to_string(older) +
            (older == 1 ? " older picture is" : " older pictures are") +
            " kept beside these, named by their UTC time.</p>\n";
  }
  // Comes after the elements, because the script looks up the "stopped" note as soon as it runs.
  page += kScript;
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace talven::grabber
