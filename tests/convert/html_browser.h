// HTML pages in a real browser engine (Debian's headless Chromium): a page
// with a report of the test's own appended, as the browser leaves it after
// running the report.
//     if (access(chromium, X_OK) != 0) GTEST_SKIP() << "no " << chromium;
//     std::string dom = browser_dom(page, "lines.push(document.characterSet);");
//     report_of(dom)  // the lines the report pushed, one a line
#pragma once

#include <string>

inline constexpr char chromium[] = "/usr/bin/chromium";

// The page with the report appended, as the browser leaves it: the report
// (JavaScript that pushes text onto lines) runs at the end of the body, and
// its lines stand in a PRE element of the id "report" after it.
std::string browser_dom(const std::string &page, const char *report);

// The report's lines in the dumped page.
std::string report_of(const std::string &dom);
