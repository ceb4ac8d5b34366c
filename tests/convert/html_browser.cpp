// Pages in headless Chromium, with a report of the test's own, or in frames
// of an outer page: for its character set, or for one screenshot of many.
#include "html_browser.h"

#include <gtest/gtest.h>

#include "run_program.h"
#include "temp_files.h"

namespace {

// The script that runs the report at the end of a page and puts its lines
// in a PRE element of the id "report".
std::string report_script(const char *report) {
    return std::string("<script>\nvar lines = [];\n") + report +
           "var pre = document.createElement(\"pre\");\npre.id = \"report\";\n"
           "pre.textContent = lines.join(\"\\n\");\n"
           "document.body.appendChild(pre);\n</script>\n";
}

// Chromium on the file at path, in a profile of the directory's own, with
// the options before the file's URL; what it printed. Pages of files may
// reach those of their frames (the outer pages here look into them).
std::string run_chromium(const temporary_directory &directory, const std::vector<std::string> &options,
                         const std::string &path) {
    std::vector<std::string> arguments = {
        "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--allow-file-access-from-files", "--user-data-dir=" + directory.file("profile")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("file://" + path);
    program_result r = run_program({.path = chromium,
                                    .arguments = arguments,
                                    .env = {"HOME=" + directory.path()},
                                    .timeout_ms = 90000});
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

}  // namespace

// The page with the report appended, as the browser leaves it: the report's
// lines stand in a PRE element of the id "report" at the end of the body.
std::string browser_dom(const std::string &page, const char *report) {
    temporary_directory directory;
    const std::string path = directory.file("page.html");
    EXPECT_TRUE(write_file(path, page + report_script(report)));
    return run_chromium(directory, {"--dump-dom"}, path);
}

// The outer page declares UTF-8; once every frame has loaded, it copies the
// report that ran in each page into a PRE element of its own, the reports
// apart by a line of a form feed alone.
std::vector<std::string> reports_in_utf8_frames(const std::vector<std::string> &pages,
                                                const char *report) {
    temporary_directory directory;
    std::string frames;
    for (size_t k = 0; k < pages.size(); k++) {
        const std::string name = "page" + std::to_string(k) + ".html";
        EXPECT_TRUE(write_file(directory.file(name), pages[k] + report_script(report)));
        frames += "<iframe src=\"" + name + "\"></iframe>\n";
    }
    const std::string outer = directory.file("site.html");
    EXPECT_TRUE(write_file(outer, R"(<!doctype html>
<html><head><meta charset="utf-8">
<style>iframe { width: 800px; height: 600px; border: 0 }</style></head><body>
)" + frames + R"(<script>
window.onload = function () {
  var reports = [];
  document.querySelectorAll("iframe").forEach(function (frame) {
    var report = frame.contentDocument && frame.contentDocument.getElementById("report");
    reports.push(report ? report.textContent : "no report");
  });
  var pre = document.createElement("pre");
  pre.id = "report";
  pre.textContent = reports.join("\n\f\n");
  document.body.appendChild(pre);
};
</script>
</body></html>
)"));
    const std::string all = report_of(run_chromium(directory, {"--dump-dom"}, outer));
    std::vector<std::string> reports;
    for (size_t from = 0;;) {
        const size_t apart = all.find("\n\f\n", from);
        const size_t length = apart == std::string::npos ? std::string::npos : apart - from;
        reports.push_back(all.substr(from, length));
        if (apart == std::string::npos) break;
        from = apart + 3;
    }
    EXPECT_EQ(reports.size(), pages.size()) << all;
    reports.resize(pages.size());
    return reports;
}

// The report's lines in the dumped page.
std::string report_of(const std::string &dom) {
    const std::string start = "<pre id=\"report\">";
    size_t from = dom.find(start);
    size_t to = dom.find("</pre>", from);
    if (from == std::string::npos || to == std::string::npos) return "";
    return dom.substr(from + start.size(), to - from - start.size());
}

void screenshot_side_by_side(const std::vector<std::string> &pages, int width, int height,
                             const std::string &png_path) {
    temporary_directory directory;
    // Pages that declare no character set are read in windows-1252 in it,
    // as Chromium reads such a page of a file on its own.
    std::string outer = "<!doctype html>\n<html><head><meta charset=\"windows-1252\">\n"
                        "<style>body { margin: 0 } iframe { position: absolute; top: 0; border: 0; "
                        "width: " + std::to_string(width) + "px; height: " +
                        std::to_string(height) + "px }</style></head><body>\n";
    for (size_t k = 0; k < pages.size(); k++) {
        const std::string name = "page" + std::to_string(k) + ".html";
        EXPECT_TRUE(write_file(directory.file(name), pages[k]));
        outer += "<iframe src=\"" + name + "\" style=\"left: " + std::to_string(k * width) +
                 "px\"></iframe>\n";
    }
    outer += "</body></html>\n";
    const std::string path = directory.file("pages.html");
    EXPECT_TRUE(write_file(path, outer));
    run_chromium(directory,
                 {"--hide-scrollbars", "--force-device-scale-factor=1",
                  "--window-size=" + std::to_string(width * pages.size()) + "," + std::to_string(height),
                  "--screenshot=" + png_path},
                 path);
}
