// HTML 3.2 pages that nest look in a browser as the pages did before they
// nested: the kit's letter as tavdoc writes it and as the writer wrote it
// when its elements closed in the order of opening (<I><B>a</I>b</B>), a
// bulleted paragraph stood inside a P (<P><UL><LI>...</UL></P>) and a page
// break was a bare <P> inside the open elements, shown side by side in one
// screenshot of headless Chromium and compared pixel for pixel with
// ImageMagick's compare. A third page, the letter with its last line
// aligned otherwise, shows that the comparison sees a change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "html_browser.h"
#include "html_test_support.h"
#include "kit_documents.h"
#include "run_program.h"
#include "temp_files.h"

namespace {

constexpr char compare_path[] = "/usr/bin/compare";

// The letter as the writer wrote it before its elements nested (a head
// without the character set too).
std::string letter_before_nesting() {
    const std::string font = "<FONT SIZE=3 COLOR=#000000 FACE=\"Times New Roman, Serif\">";
    return "<!doctype html public \"-//W3C//DTD HTML 3.2 Final//EN\">\n<HTML>\n<HEAD>\n"
           "  <META NAME=\"GENERATOR\" CONTENT=\"tavdoc-0.8.2 OS/2 port\">\n<BODY>\n"
           "<P ALIGN=right>" + font + "12 Orchard Lane, Bath BA1 2QT</FONT></P>\n"
           "<P ALIGN=right>" + font + "16 December 2026</FONT></P>\n"
           "<P ALIGN=left>" + font + "Dear Mr Fenwick,</FONT></P>\n"
           "<P ALIGN=left>" + font + "Thank you for the <I><B>Caf\xe9 Royal</I> menu</B> and your "
           "note about the <I>Christmas <B>order</I></B>. We\x92re glad the \x93Orchard\x94 blend\x99"
           " went down well.</FONT></P>\n"
           "<P ALIGN=left>" + font + "<B><U>Please note: the price list of 1 December</B> no longer"
           " holds</U>; the old prices are <STRIKE>\xa3" "4.20</STRIKE> \x96 now \xa3" "4.50 a jar."
           "</FONT></P>\n"
           "<P ALIGN=left>" + font + "For the new year we can offer:</FONT></P>\n"
           "<P ALIGN=left><UL><LI>" + font + "quince jelly, in jars of 340\xa0g</FONT></UL></P>\n"
           "<P ALIGN=left><UL><LI>" + font + "apple chutney (<B>new</B>)</FONT></UL></P>\n"
           "<P ALIGN=left><UL><LI>" + font + "early apples by the crate</FONT></UL></P>\n"
           "<P ALIGN=left>" + font + "Our catalogue follows <I><B>on the next page<P>with</I></B>"
           " the order form.</FONT></P>\n"
           "<P ALIGN=left>" + font + "With kind regards,</FONT></P>\n"
           "<P ALIGN=left>" + font + "<I>Margaret Tavistock</I></FONT></P>\n"
           "<P ALIGN=center><FONT SIZE=2 COLOR=#000000 FACE=\"Times New Roman, Serif\">Tavistock "
           "&amp; Sons \x96 Market Gardeners since 1921</FONT></P>\n"
           "</BODY>\n</HTML>\n";
}

// The pixels that differ between frames a and b of the screenshot (-1 when
// compare could not say).
long differing_pixels(const std::string &png, int width, int height, int a, int b) {
    const auto frame = [&](int k) {
        return png + "[" + std::to_string(width) + "x" + std::to_string(height) + "+" +
               std::to_string(k * width) + "+0]";
    };
    program_result r = run_program(
        {.path = compare_path, .arguments = {"-metric", "AE", frame(a), frame(b), "null:"}});
    // 0: alike, 1: different; the count stands on standard error.
    if (!r.finished || r.exit_code > 1 || r.err.empty()) {
        ADD_FAILURE() << "compare: " << r.err;
        return -1;
    }
    return std::stol(r.err);
}

}  // namespace

TEST(Html3Rendering, TheLetterLooksAsItDidBeforeItsElementsNested) {
    if (access(chromium, X_OK) != 0) GTEST_SKIP() << "no " << chromium;
    if (access(compare_path, X_OK) != 0) GTEST_SKIP() << "no " << compare_path;
    // (The kit's pages are read by the HTML parser elsewhere.)
    program_result r = run_tavdoc({}, as_text(kit::realistic_letter()));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string &today = r.out;
    std::string moved = today;
    const std::string centred = "<P ALIGN=center>";
    const size_t at = moved.rfind(centred);
    ASSERT_NE(at, std::string::npos) << today;
    moved.replace(at, centred.size(), "<P ALIGN=right>");

    temporary_directory directory;
    const std::string png = directory.file("pages.png");
    const int width = 640, height = 560;
    screenshot_side_by_side({letter_before_nesting(), today, moved}, width, height, png);
    ASSERT_TRUE(file_exists(png));
    EXPECT_EQ(differing_pixels(png, width, height, 0, 1), 0) << "the letter looks otherwise";
    EXPECT_GT(differing_pixels(png, width, height, 1, 2), 0) << "a moved line was not seen";
}
