// Pages in headless Chromium, with a report of the test's own.
#include "html_browser.h"

#include <gtest/gtest.h>

#include "run_program.h"
#include "temp_files.h"

// The page with the report appended, as the browser leaves it: the report's
// lines stand in a PRE element of the id "report" at the end of the body.
std::string browser_dom(const std::string &page, const char *report) {
    temporary_directory directory;
    const std::string path = directory.file("page.html");
    const std::string script = std::string("<script>\nvar lines = [];\n") + report +
                               "var pre = document.createElement(\"pre\");\npre.id = \"report\";\n"
                               "pre.textContent = lines.join(\"\\n\");\n"
                               "document.body.appendChild(pre);\n</script>\n";
    EXPECT_TRUE(write_file(path, page + script));
    program_result r = run_program(
        {.path = chromium,
         .arguments = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                       "--disable-background-networking", "--disable-component-update",
                       "--disable-sync", "--user-data-dir=" + directory.file("profile"),
                       "--dump-dom", "file://" + path},
         .env = {"HOME=" + directory.path()},
         .timeout_ms = 90000});
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

// The report's lines in the dumped page.
std::string report_of(const std::string &dom) {
    const std::string start = "<pre id=\"report\">";
    size_t from = dom.find(start);
    size_t to = dom.find("</pre>", from);
    if (from == std::string::npos || to == std::string::npos) return "";
    return dom.substr(from + start.size(), to - from - start.size());
}
