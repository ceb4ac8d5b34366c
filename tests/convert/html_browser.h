// HTML pages in a real browser engine (Debian's headless Chromium): a page
// with a report of the test's own appended, as the browser leaves it after
// running the report; the same with the page opened by a site whose pages
// are UTF-8 (in frames of such a page, whose character set a page that
// declares none takes); and one screenshot of pages side by side.
//     if (access(chromium, X_OK) != 0) GTEST_SKIP() << "no " << chromium;
//     std::string dom = browser_dom(page, "lines.push(document.characterSet);");
//     report_of(dom)  // the lines the report pushed, one a line
#pragma once

#include <string>
#include <vector>

inline constexpr char chromium[] = "/usr/bin/chromium";

// The page with the report appended, as the browser leaves it: the report
// (JavaScript that pushes text onto lines) runs at the end of the body, and
// its lines stand in a PRE element of the id "report" after it.
std::string browser_dom(const std::string &page, const char *report);

// The reports of pages, each run in the page as browser_dom runs it, with
// every page opened in a frame of a UTF-8 page (as a site that serves UTF-8
// would show it), all in one run of the browser: a page that declares no
// character set is read in UTF-8 there. Report k is page k's lines, one a
// line.
std::vector<std::string> reports_in_utf8_frames(const std::vector<std::string> &pages,
                                                const char *report);

// The report's lines in the dumped page.
std::string report_of(const std::string &dom);

// One screenshot (a PNG file written to png_path) of the pages side by
// side, each in a frame of width x height pixels without a border: page k
// stands at the left edge k * width.
void screenshot_side_by_side(const std::vector<std::string> &pages, int width, int height,
                             const std::string &png_path);
