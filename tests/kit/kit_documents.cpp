// Documents shaped as real ones: a letter, a manual and an OPL program.
#include "kit_documents.h"

#include "kit_formatted.h"

namespace kit {

// Each paragraph lists its text runs with character codes, then paragraph codes, then a number
// kept at 0. formatted_word turns the list into a Word plan.
bytes realistic_letter() {
    codes right;
    right.horizontal_justify(2);
    codes centred;
    centred.horizontal_justify(1);
    codes bold_underlined;
    bold_underlined.bold().underline();
    codes struck;
    struck.strikethrough();
    codes small;
    small.font_size(9);
    // In the price run, "\xa3" "4.20" is split into two literals so the hex escape ends before the
    // digit 4. One joined literal would swallow it into the escape. The chutney paragraph takes
    // bullet_on() as its paragraph codes so a bulleted paragraph can mix runs.
    const std::vector<formatted_paragraph> body = {
        {{{"12 Orchard Lane, Bath BA1 2QT", {}}}, right, 0},
        {{{"16 December 2026", {}}}, right, 0},
        plain("Dear Mr Fenwick,"),
        // Italic ends inside the bold phrase, and bold begins inside italic.
        {{{"Thank you for the ", {}},
          {"Caf\xe9 Royal", codes{}.bold().italic()},
          {" menu", codes{}.bold()},
          {" and your note about the ", {}},
          {"Christmas ", codes{}.italic()},
          {"order", codes{}.bold().italic()},
          {". We\x92re glad the \x93Orchard\x94 blend\x99 went down well.", {}}},
         {},
         0},
        {{{"Please note: ", bold_underlined},
          {"the price list of 1 December", bold_underlined},
          {" no longer holds", codes{}.underline()},
          {"; the old prices are ", {}},
          {"\xa3" "4.20", struck},
          {" \x96 now \xa3" "4.50 a jar.", {}}},
         {},
         0},
        plain("For the new year we can offer:"),
        bulleted("quince jelly, in jars of 340\xa0g"),
        {{{"apple chutney (", {}}, {"new", codes{}.bold()}, {")", {}}}, bullet_on(), 0},
        bulleted("early apples by the crate"),
        // A page break inside a bold-italic phrase.
        {{{"Our catalogue follows ", {}},
          {"on the next page\x08with", codes{}.bold().italic()},
          {" the order form.", {}}},
         {},
         0},
        {{{"With kind regards,", {}}}, {}, 0},
        {{{"Margaret Tavistock", codes{}.italic()}}, {}, 0},
        {{{"Tavistock & Sons \x96 Market Gardeners since 1921", small}}, centred, 0},
    };
    // The base font and size are set after formatted_word, so they replace what it put in the
    // plan's normal character style. The header text goes into the page plan.
    word_plan plan = formatted_word(body);
    plan.styles.normal_character.font("Times New Roman", 3).font_size(11);
    plan.page.header = header_with({"Tavistock & Sons"});
    return word_file(plan);
}

bytes realistic_manual() {
    // Both style plans start as built-in styles numbered 1 and 2 with empty codes. They then get
    // bold at 16 and 13 points.
    style_plan heading{"Heading 1", style_built_in, 1, {}, {}};
    heading.character.bold().font_size(16);
    style_plan subheading{"Heading 2", style_built_in, 2, {}, {}};
    subheading.character.bold().font_size(13);
    // The heading paragraphs carry 255 and 254 as their style numbers. How these meet the two
    // style plans is settled by formatted_word, which receives both.
    const uint8_t h1 = 255;
    const uint8_t h2 = 254;
    codes struck;
    struck.strikethrough();
    const std::vector<formatted_paragraph> body = {
        plain("Backing up your agenda", h1),
        {{{"Before you travel, save a copy of the agenda to the memory disk. Choose ", {}},
          {"Menu > File > More > Save as > Memory disk > Documents > Agenda backup", codes{}.underline()},
          {" and confirm the name with Enter; the copy takes a minute or so for a full year "
           "of entries, and the agenda stays open while it is written.",
           {}}},
         {},
         0},
        plain("Restoring it", h2),
        {{{"To bring the copy back, open the memory disk in the System screen and choose ", {}},
          {"Menu > File > More > Restore > Memory disk > Documents > Agenda backup > Replace "
           "all entries",
           codes{}.underline()},
          {". The agenda closes while its entries are replaced.", {}}},
         {},
         0},
        {{{"Older handhelds asked for the ", {}},
          {"Control-Shift-S shortcut, which no longer exists on this model", struck},
          {"; use the menu instead.", {}}},
         {},
         0},
        bulleted("Keep the memory disk in the machine until the copy is done."),
        bulleted("A full disk stops the copy with a message; nothing is lost."),
    };
    // The manual's normal style gets the same base font and size as the letter, but no page
    // header.
    word_plan plan = formatted_word(body, {heading, subheading});
    plan.styles.normal_character.font("Times New Roman", 3).font_size(11);
    return word_file(plan);
}

// Tabs indent most lines, the GET line uses four blanks, and empty strings stand for blank lines.
// One line ends in a REM after spaces, so tests can check that every form of spacing survives.
std::vector<std::string> opl_program_lines() {
    return {
        "REM Caf\xe9 till: totals the day\x92s takings",
        "",
        "PROC main:",
        "\tLOCAL total, count%",
        "\tLOCAL price$(16)",
        "",
        "\tcount% = 0",
        "\tDO",
        "\t\tprice$ = GET$",
        "\t\tIF price$ <> \"\" AND LEN(price$) < 16",
        "\t\t\ttotal = total + VAL(price$)   REM add it",
        "\t\t\tcount% = count% + 1",
        "\t\tENDIF",
        "\tUNTIL price$ = \"\"",
        "",
        "\tPRINT \"Sales:\", count%, \"Total: \xa3\"; FIX$(total, 2, 8)",
        "    GET",
        "ENDP",
    };
}

bytes opl_program() {
    // texted_with builds the plan from the program's lines, and the page header is set before the
    // file is written.
    texted_file_plan plan = texted_with(opl_program_lines());
    plan.page.header = header_with({"till.opl"});
    return texted_file(plan);
}

std::vector<std::pair<std::string, bytes>> realistic_text_files() {
    // The two Word documents take the .wrd name and the TextEd program the .txt name.
    return {{"letter.wrd", realistic_letter()},
            {"manual.wrd", realistic_manual()},
            {"program.txt", opl_program()}};
}

}  // namespace kit
