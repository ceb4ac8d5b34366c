// The LaTeX writer: its character table, the paragraph routine with its
// itemize, sectioning and environment blocks, the layout changes that open
// and close the attribute groups (underlined text a box per word, so that it
// breaks), the preformatted lines of a TextEd document, and the
// registration as "LaTeX".
//
// The text and the layout changes of a paragraph keep one state between
// them (what groups are open, whether a line has begun, what the last
// string written could run into), so that whatever bytes a document holds,
// the output compiles: groups always balance, no blank line stands inside
// an argument, and no string swallows or joins with the one after it.
#include "latex_writer.h"

#include <cstring>
#include <string_view>

#include "character_run_walk.h"
#include "latex_plain_bytes.h"
#include "latex_text_loop.h"
#include "output_bytes.h"
#include "output_formats.h"
#include "text_writer_frame.h"
#include "writer_kit.h"

namespace {

// The text bytes that end a paragraph, force a line break, or become blanks.
constexpr int PARAGRAPH_BREAK_BYTE = 6;
constexpr int LINE_BREAK_BYTE = 7;
constexpr int PAGE_BREAK_BYTE = 8;

// The handheld's character set is Windows code page 1252. Every entry
// stands alone: control words are closed by braces, so that no letter after
// them joins the word, and every character comes out as itself (the fonts of
// the preamble have them all).
constexpr const char *latex_entry(int byte) {
    switch (byte) {
    case 6: case 8: return "\n\n";
    case 7: return "\\\\";
    case 9: case 16: return " ";
    case 35: return "\\#";
    case 36: return "\\$";
    case 37: return "\\%";
    case 38: return "\\&";
    case 60: return "$<$";
    case 62: return "$>$";
    case 92: return "$\\backslash$";
    case 94: return "\\textasciicircum{}";
    case 95: return "\\_";
    case 123: return "\\{";
    case 124: return "$|$";
    case 125: return "\\}";
    case 126: return "\\textasciitilde{}";
    case 128: return "\\texteuro{}";
    case 130: return "\\quotesinglbase{}";
    case 131: return "\\textflorin{}";
    case 132: return "\\quotedblbase{}";
    case 133: return "{\\ldots}";
    case 134: return "$\\dagger$";
    case 135: return "$\\ddagger$";
    case 136: return "\\^{}";
    case 137: return "\\textperthousand{}";
    case 138: return "\\v{S}";
    case 139: return "\\guilsinglleft{}";
    case 140: return "{\\OE}";
    case 142: return "\\v{Z}";
    case 145: return "`";
    case 146: return "'";
    case 147: return "``";
    case 148: return "''";
    case 149: return "$\\bullet$";
    case 150: return "--";
    case 151: return "---";
    case 152: return "\\~{}";
    case 153: return "\\texttrademark{}";
    case 154: return "\\v{s}";
    case 155: return "\\guilsinglright{}";
    case 156: return "{\\oe}";
    case 158: return "\\v{z}";
    case 159: return "\\\"Y";
    case 160: return "~";
    case 161: return "!`";
    case 162: return "\\textcent{}";
    case 163: return "{\\pounds}";
    case 164: return "\\textcurrency{}";
    case 165: return "\\textyen{}";
    case 166: return "\\textbrokenbar{}";
    case 167: return "{\\S}";
    case 168: return "\\textasciidieresis{}";
    case 169: return "{\\copyright}";
    case 170: return "\\textordfeminine{}";
    case 171: return "\\guillemotleft{}";  // LaTeX's own spelling
    case 172: return "$\\neg$";
    case 173: return "\\-";
    case 174: return "\\textregistered{}";
    case 175: return "\\textasciimacron{}";
    case 176: return "\\textdegree{}";
    case 177: return "$\\pm$";
    case 178: return "\\texttwosuperior{}";
    case 179: return "\\textthreesuperior{}";
    case 180: return "\\textasciiacute{}";
    case 181: return "\\textmu{}";
    case 182: return "{\\P}";
    case 183: return "\\textperiodcentered{}";
    case 184: return "\\c{}";
    case 185: return "\\textonesuperior{}";
    case 186: return "\\textordmasculine{}";
    case 187: return "\\guillemotright{}";  // LaTeX's own spelling
    case 188: return "\\textonequarter{}";
    case 189: return "\\textonehalf{}";
    case 190: return "\\textthreequarters{}";
    case 191: return "?`";
    case 192: return "\\`A";
    case 193: return "\\'A";
    case 194: return "\\^A";
    case 195: return "\\~A";
    case 196: return "\\\"A";
    case 197: return "{\\AA}";
    case 198: return "{\\AE}";
    case 199: return "\\c{C}";
    case 200: return "\\`E";
    case 201: return "\\'E";
    case 202: return "\\^E";
    case 203: return "\\\"E";
    case 204: return "\\`I";
    case 205: return "\\'I";
    case 206: return "\\^I";
    case 207: return "\\\"I";
    case 208: return "{\\DH}";
    case 209: return "\\~N";
    case 210: return "\\`O";
    case 211: return "\\'O";
    case 212: return "\\^O";
    case 213: return "\\~O";
    case 214: return "\\\"O";
    case 215: return "$\\times$";
    case 216: return "{\\O}";
    case 217: return "\\`U";
    case 218: return "\\'U";
    case 219: return "\\^U";
    case 220: return "\\\"U";
    case 221: return "\\'Y";
    case 222: return "{\\TH}";
    case 223: return "{\\ss}";
    case 224: return "\\`a";
    case 225: return "\\'a";
    case 226: return "\\^a";
    case 227: return "\\~a";
    case 228: return "\\\"a";
    case 229: return "\\r{a}";
    case 230: return "{\\ae}";
    case 231: return "\\c{c}";
    case 232: return "\\`e";
    case 233: return "\\'e";
    case 234: return "\\^e";
    case 235: return "\\\"e";
    case 236: return "\\`{\\i}";
    case 237: return "\\'{\\i}";
    case 238: return "\\^{\\i}";
    case 239: return "\\\"{\\i}";
    case 240: return "{\\dh}";
    case 241: return "\\~n";
    case 242: return "\\`o";
    case 243: return "\\'o";
    case 244: return "\\^o";
    case 245: return "\\~o";
    case 246: return "\\\"o";
    case 247: return "$\\div$";
    case 248: return "{\\o}";
    case 249: return "\\`u";
    case 250: return "\\'u";
    case 251: return "\\^u";
    case 252: return "\\\"u";
    case 253: return "\\'y";
    case 254: return "{\\th}";
    case 255: return "\\\"y";
    default: break;
    }
    if (byte >= 32 && byte <= 126) return unchanged_byte(byte);
    return "";  // 0 to 5, 10 to 15, 17 to 31, 127 and the unassigned 129, 141, 143, 144, 157
}

}  // namespace

const character_table latex_character_table = make_character_table(latex_entry);

namespace {

// T1 fonts (Latin Modern), which hold every character of the table, and
// the symbols of the table's text commands. Every byte above 127 is written
// as a command, so the output is plain ASCII and no input encoding matters.
constexpr const char *LATEX_PREAMBLE_START =
    "\\documentclass{article}\n"
    "\\usepackage[T1]{fontenc}\n"
    "\\usepackage{textcomp}\n"
    "\\usepackage{lmodern}\n";
constexpr const char *LATEX_PREAMBLE_END = "\n\\begin{document}\n\n";

// LaTeX's \underline sets its text in one box, which cannot break across
// lines, so a long underlined phrase runs off the page. Underlined text is
// written with commands of its own instead (only in documents that have
// some): each word is underlined in a box of its own, and the blanks and
// line breaks between the words stand outside the boxes, a blank as glue
// drawn with the same rule, so that the text breaks as any other text does.
constexpr const char *LATEX_UNDERLINE_COMMANDS =
    "\\newsavebox{\\tavword}\n"
    "\\DeclareRobustCommand{\\tavunderline}[1]{\\leavevmode\\sbox{\\tavword}{#1}%\n"
    "  \\rlap{\\vrule height -.35ex depth .45ex width \\wd\\tavword}\\usebox{\\tavword}}\n"
    "\\DeclareRobustCommand{\\tavunderlinedblank}{\\leaders\\hrule height -.35ex depth .45ex\n"
    "  \\hskip\\fontdimen2\\font plus\\fontdimen3\\font minus\\fontdimen4\\font\\relax}\n";

const char *const latex_section_commands[] = {nullptr, "section", "subsection", "subsubsection",
                                              "paragraph", "subparagraph"};
constexpr int LATEX_DEEPEST_OUTLINE = 5;

struct latex_environment {
    const char *style_name;
    const char *environment;
};
const latex_environment latex_environments[] = {
    {"quotation", "quotation"},
    {nullptr, nullptr},
};

// Puts count bytes, of a source that holds at least N (count at most N):
// all N at once where the stream's buffer has room for them (those past
// count are written over by the next piece), else through put_bytes.
template <size_t N>
inline void put_bytes_from(FILE *out, const char *bytes, size_t count) {
#if defined(__GLIBC__)
    char *const position = out->_IO_write_ptr;
    char *const end = out->_IO_write_end;
    if (position < end && static_cast<size_t>(end - position) >= N) {
        memcpy(position, bytes, N);
        out->_IO_write_ptr = position + count;
        return;
    }
#endif
    put_bytes(out, bytes, count);
}

// The openings of the groups, each in 16 bytes, so that it is copied in one
// piece of that size.
constexpr size_t PADDED_OPENING = 16;
constexpr char emph_opening[PADDED_OPENING] = "\\emph{";
constexpr char textbf_opening[PADDED_OPENING] = "\\textbf{";
constexpr char tavunderline_opening[PADDED_OPENING] = "\\tavunderline{";

// The attributes that become groups, in the order their changes are written.
struct latex_attribute {
    uint8_t character_layout::*member;
    std::string_view opening;  // of PADDED_OPENING bytes
};
constexpr latex_attribute latex_attributes[] = {
    {&character_layout::italic, emph_opening},
    {&character_layout::bold, textbf_opening},
    {&character_layout::underline, tavunderline_opening},
};
constexpr int LATEX_UNDERLINE = 2;  // its place in the table
static_assert(sizeof latex_attributes / sizeof latex_attributes[0] == LATEX_ATTRIBUTE_COUNT);

// What the next string written must not run into.
enum latex_joint : int {
    JOINT_NONE = 0,        // anything may follow
    JOINT_OPTIONAL = 256,  // a command that reads "[" (and "*" after \\) as its own
    JOINT_LINE_BREAK = 257,
    // 1 to 255: the last character written, which may form a ligature
};


// A line of LaTeX input may hold at most some hundred thousand characters:
// longer runs of text are cut by a comment at the end of a line, which
// joins the two lines without a blank.
constexpr size_t LATEX_LINE_LIMIT = 1000;

// Inlined, so that the length and the line end of a literal are worked out
// when compiled.
[[gnu::always_inline]] inline void put(FILE *out, latex_paragraph_state *s, const char *text,
                                       int joint = JOINT_NONE) {
    const size_t length = strlen(text);
    put_bytes(out, text, length);
    const char *line_end = strrchr(text, '\n');
    s->line_length = line_end ? strlen(line_end + 1) : s->line_length + length;
    s->joint = joint;
}

// A piece without a line end; its length is known.
inline void put_piece(FILE *out, latex_paragraph_state *s, std::string_view piece) {
    put_bytes(out, piece.data(), piece.size());
    s->line_length += piece.size();
    s->joint = JOINT_NONE;
}

// The attributes of a layout that become groups, a bit each by their
// place in latex_attributes.
unsigned attribute_bits(const character_layout *layout) {
    unsigned bits = 0;
    for (int a = 0; a < LATEX_ATTRIBUTE_COUNT; a++)
        if (layout->*latex_attributes[a].member != 0) bits |= 1u << a;
    return bits;
}

int open_position(const latex_paragraph_state *s, int attribute) {
    for (int i = 0; i < s->open_count; i++)
        if (s->open[i] == attribute) return i;
    return -1;
}

void open_group(FILE *out, latex_paragraph_state *s, int attribute) {
    const std::string_view opening = latex_attributes[attribute].opening;
    put_bytes_from<PADDED_OPENING>(out, opening.data(), opening.size());
    s->line_length += opening.size();
    s->joint = JOINT_NONE;
    s->open[s->open_count++] = attribute;
}

// Closes the open groups from the given position on; the attributes they
// held, in their order, go to closed (room for all of them).
int close_groups_from(FILE *out, latex_paragraph_state *s, int position, int *closed) {
    const int count = s->open_count > position ? s->open_count - position : 0;
    if (count == 0) return 0;
    for (int k = 0; k < count; k++) closed[k] = s->open[position + k];
    s->open_count = position;
    put_bytes_from<sizeof "}}}">(out, "}}}", static_cast<size_t>(count));
    s->line_length += static_cast<size_t>(count);
    s->joint = JOINT_NONE;
    return count;
}

// Closes one attribute's group. A group is closed by the brace of the group
// opened last, so the groups opened inside it are closed first and opened
// again when the layout still has their attribute.
// to_bits: the attribute_bits of the layout changed to.
void close_group(FILE *out, latex_paragraph_state *s, int attribute, unsigned to_bits) {
    int position = open_position(s, attribute);
    if (position < 0) return;
    int closed[LATEX_ATTRIBUTE_COUNT];
    int count = close_groups_from(out, s, position, closed);
    for (int i = 1; i < count; i++)
        if ((to_bits >> closed[i]) & 1u) open_group(out, s, closed[i]);
}

bool is_blank(const char *text) {
    return text[strspn(text, " ")] == '\0';
}

// Pairs that TeX reads as one character (ligatures of the fonts).
constexpr bool forms_ligature(int last, char next) {
    switch (last) {
    case '-': case ',': case '`': case '\'': case '<': case '>': return next == last;
    case '!': case '?': return next == '`';
    default: return false;
    }
}

// Whether a string that begins with first would join the last one written
// (joint), or be read as its optional argument.
bool joins(int joint, char first) {
    if (joint == JOINT_OPTIONAL || joint == JOINT_LINE_BREAK)
        return first == '[' || (joint == JOINT_LINE_BREAK && first == '*');
    return joint != JOINT_NONE && forms_ligature(joint, first);
}

// What must stand between the last string written and text: "{}" where the
// two would join, or an optional argument would be read from the text.
void separate_from_last(FILE *out, latex_paragraph_state *s, const char *text) {
    if (joins(s->joint, text[0])) put(out, s, "{}");
}

void write_line_break(FILE *out, latex_paragraph_state *s) {
    if (!s->horizontal) put(out, s, "\\leavevmode");
    put(out, s, "\\\\", JOINT_LINE_BREAK);
    s->horizontal = true;
}

// A paragraph break inside the text. A sectioning argument cannot hold one:
// there it is a line break. Attribute groups are closed around it and opened
// again behind it.
void write_paragraph_break(FILE *out, latex_paragraph_state *s, const char *text) {
    if (s->heading) {
        write_line_break(out, s);
        return;
    }
    int closed[LATEX_ATTRIBUTE_COUNT];
    int count = close_groups_from(out, s, 0, closed);
    put(out, s, text);
    for (int i = 0; i < count; i++) open_group(out, s, closed[i]);
    s->horizontal = false;
}

// A line break inside the underline group, whose box cannot break: the
// groups from the underline's on close before it and open again after it.
void write_line_break_outside_underline(FILE *out, latex_paragraph_state *s, int underline) {
    int closed[LATEX_ATTRIBUTE_COUNT];
    const int closed_count = close_groups_from(out, s, underline, closed);
    write_line_break(out, s);
    for (int k = 0; k < closed_count; k++) open_group(out, s, closed[k]);
}

// What the text loop does with a byte that is not plain (latex_plain_bytes.h),
// worked out once from its entry: the last character of a string that may
// join the next is kept as the joint, any other as no joint at all.
enum latex_byte_kind : uint8_t {
    BYTE_DROPPED,          // an empty entry
    BYTE_TEXT,             // a string, checked against the last one and the line's length
    BYTE_BLANK,            // blanks (the blank, the tab, 16)
    BYTE_PARAGRAPH_BREAK,  // 6 and 8
    BYTE_LINE_BREAK,       // 7
};

struct latex_byte_row {
    latex_byte_kind kind;
    char first;
    int16_t joint;  // what the string leaves for the next to run into
};

// Whether a string ending in last may join what follows it.
constexpr bool may_join_next(char last) {
    switch (last) {
    case '-': case ',': case '`': case '\'': case '<': case '>': case '!': case '?': return true;
    default: return false;
    }
}

constexpr latex_byte_row latex_byte(int byte) {
    const char *text = latex_entry(byte);
    if (text[0] == '\0') return {BYTE_DROPPED, '\0', JOINT_NONE};
    if (byte == PARAGRAPH_BREAK_BYTE || byte == PAGE_BREAK_BYTE)
        return {BYTE_PARAGRAPH_BREAK, text[0], JOINT_NONE};
    if (byte == LINE_BREAK_BYTE) return {BYTE_LINE_BREAK, text[0], JOINT_LINE_BREAK};
    size_t n = 0;
    bool blanks = true;
    for (; text[n] != '\0'; n++) blanks = blanks && text[n] == ' ';
    if (blanks) return {BYTE_BLANK, ' ', JOINT_NONE};
    const char last = text[n - 1];
    const int16_t joint = may_join_next(last) ? static_cast<int16_t>(last) : int16_t{JOINT_NONE};
    return {BYTE_TEXT, text[0], joint};
}

// Every entry in 32 bytes, so that it is copied in one piece of that size.
constexpr size_t PADDED_ENTRY = 32;
struct padded_entries {
    char text[256][PADDED_ENTRY];
    constexpr padded_entries() : text{} {
        for (int byte = 0; byte < 256; byte++) {
            const char *entry = latex_entry(byte);
            for (size_t k = 0; entry[k] != '\0'; k++) {
                if (k >= PADDED_ENTRY) throw "LaTeX entry too long";
                text[byte][k] = entry[k];
            }
        }
    }
};
constexpr padded_entries padded;

struct latex_byte_rows {
    latex_byte_row row[256];
    constexpr latex_byte_rows() : row{} {
        for (int byte = 0; byte < 256; byte++) row[byte] = latex_byte(byte);
    }
};
constexpr latex_byte_rows latex_bytes;

// The plain bytes from i to end one by one, as the loop of write_latex_text
// would write each: for a run that reaches past the line's limit, where the
// line is cut before the first character that is not a blank past it.
void write_plain_bytes_cut(FILE *out, latex_paragraph_state *s, const char *bytes, size_t i,
                           size_t end) {
    size_t start = i;  // of the bytes not yet put out
    size_t line = s->line_length;
    int joint = s->joint;
    bool written = false;
    for (; i < end; i++) {
        if (bytes[i] != ' ') {
            if (line > LATEX_LINE_LIMIT) {
                put_bytes(out, bytes + start, i - start);
                start = i;
                put(out, s, "%\n");
                line = s->line_length;
            }
            joint = JOINT_NONE;
            written = true;
        } else if (joint < JOINT_OPTIONAL) {
            // blanks keep what lies before them: "\\ [" reads the "[" too
            joint = JOINT_NONE;
        }
        line++;
    }
    put_bytes(out, bytes + start, i - start);
    s->line_length = line;
    s->joint = joint;
    if (written) s->horizontal = true;
}

// A run of plain bytes from i to end (with blanks only outside an
// underline). They join nothing, so only the line's length may ask for
// more than a copy: a line is cut before the first character, not a blank,
// that it reaches past its limit.
// readable: how many bytes from i on the source holds.
[[gnu::always_inline]] inline void write_plain_bytes(FILE *out, latex_paragraph_state *s,
                                                     const char *bytes, size_t i, size_t end,
                                                     size_t readable) {
    const size_t count = end - i;
    if (s->line_length + count > LATEX_LINE_LIMIT + 1) {
        write_plain_bytes_cut(out, s, bytes, i, end);
        return;
    }
    if (count <= 16 && readable >= 16)
        put_bytes_from<16>(out, bytes + i, count);
    else if (count <= 32 && readable >= 32)
        put_bytes_from<32>(out, bytes + i, count);
    else
        put_bytes(out, bytes + i, count);
    s->line_length += count;
    if (s->horizontal && s->joint == JOINT_NONE) return;
    bool characters = false;
    for (size_t k = i; k < end && !characters; k++) characters = bytes[k] != ' ';
    if (characters) {
        s->horizontal = true;
        s->joint = JOINT_NONE;
    } else if (s->joint < JOINT_OPTIONAL) {
        s->joint = JOINT_NONE;
    }
}

// What a blank inside the underline group becomes, whose box cannot break:
// the groups from the underline's on close before it and open again after
// it, and the blank between them is underlined glue. Made once for a text
// in the underline, whose open groups blanks do not change.
struct underlined_blank {
    static constexpr std::string_view glue = "\\tavunderlinedblank{}";
    // the closing braces, the glue and the openings, and room past them for
    // the fast loop's pieces
    char text[128];
    size_t glue_end;  // where the glue ends and the openings begin
    size_t length;
};

// Made for every text in the underline, so each piece is copied in a size
// fixed when compiled (the text has room past it).
void make_underlined_blank(underlined_blank *blank, const latex_paragraph_state *s, int underline) {
    const size_t groups = static_cast<size_t>(s->open_count - underline);
    memcpy(blank->text, "}}}", LATEX_ATTRIBUTE_COUNT);
    size_t n = groups;
    memcpy(blank->text + n, underlined_blank::glue.data(), underlined_blank::glue.size());
    n += underlined_blank::glue.size();
    blank->glue_end = n;
    for (int k = underline; k < s->open_count; k++) {
        const std::string_view opening = latex_attributes[s->open[k]].opening;
        memcpy(blank->text + n, opening.data(), PADDED_OPENING);
        n += opening.size();
    }
    blank->length = n;
}
static_assert(sizeof underlined_blank::text >= LATEX_ATTRIBUTE_COUNT + underlined_blank::glue.size() +
                                                   LATEX_ATTRIBUTE_COUNT * PADDED_OPENING);

// The blanks from bytes[i] on inside the underline group, each as underlined
// glue. Returns the place of the first byte after them.
size_t write_underlined_blanks(FILE *out, latex_paragraph_state *s, const underlined_blank &blank,
                               const char *bytes, size_t i, size_t count) {
    size_t blanks = 1;
    while (i + blanks < count &&
           latex_bytes.row[static_cast<uint8_t>(bytes[i + blanks])].kind == BYTE_BLANK)
        blanks++;
    if (blanks == 1) {
        put_bytes_from<sizeof blank.text>(out, blank.text, blank.length);
        s->line_length += blank.length;
        s->joint = JOINT_NONE;
    } else {
        put_piece(out, s, std::string_view(blank.text, blank.glue_end));
        for (size_t k = 1; k < blanks; k++) put_piece(out, s, underlined_blank::glue);
        put_piece(out, s,
                  std::string_view(blank.text + blank.glue_end, blank.length - blank.glue_end));
    }
    s->horizontal = true;
    return i + blanks;
}

// A string of the table that is neither blank nor a break.
[[gnu::always_inline]] inline void write_text_entry(FILE *out, latex_paragraph_state *s,
                                                    const character_table &table,
                                                    uint8_t byte, const latex_byte_row &row) {
    if (s->joint != JOINT_NONE && joins(s->joint, row.first)) put(out, s, "{}");
    if (s->line_length > LATEX_LINE_LIMIT) put(out, s, "%\n");
    put_bytes_from<PADDED_ENTRY>(out, padded.text[byte], table.lengths[byte]);
    s->line_length += table.lengths[byte];
    s->joint = row.joint;
    s->horizontal = true;
}

// The fast loop's rows (latex_text_loop.h), worked out once from the table.
namespace ltl = latex_text_loop;

// The characters a string may leave for the next one to join, each by a
// number of its own (0: none).
constexpr char joint_characters[] = {'\0', '-', ',', '`', '\'', '<', '>', '!', '?'};
constexpr int JOINT_CLASSES = sizeof joint_characters;
static_assert(JOINT_CLASSES <= 16 && JOINT_CLASSES + ltl::JOINS_SHIFT <= 32);

constexpr uint32_t joint_class(int joint) {
    for (int c = 1; c < JOINT_CLASSES; c++)
        if (joint_characters[c] == joint) return static_cast<uint32_t>(c);
    return 0;
}

constexpr uint32_t fast_row(int byte, bool in_underline) {
    const unsigned char b = static_cast<unsigned char>(byte);
    if (is_latex_plain_byte(b) || (!in_underline && b == ' '))
        return 1u | (b == ' ' ? 0u : uint32_t{ltl::VISIBLE});
    const latex_byte_row row = latex_byte(byte);
    const char *text = latex_entry(byte);
    uint32_t length = 0;
    while (text[length] != '\0') length++;
    switch (row.kind) {
    case BYTE_DROPPED:
        return ltl::KEEPS_JOINT | ltl::OWN_BRANCH;
    case BYTE_TEXT: {
        uint32_t joins = 0;
        for (int c = 1; c < JOINT_CLASSES; c++)
            if (forms_ligature(joint_characters[c], row.first)) joins |= 1u << c;
        const uint32_t joint = joint_class(row.joint);
        const uint32_t own = joins != 0 || joint != 0 ? uint32_t{ltl::OWN_BRANCH} : 0u;
        return length | ltl::VISIBLE | own | joint << ltl::JOINT_SHIFT | joins << ltl::JOINS_SHIFT;
    }
    case BYTE_BLANK:
        return in_underline ? uint32_t{ltl::GLUE} : length;
    default:
        return ltl::CAREFUL | ltl::OWN_BRANCH;
    }
}

constexpr ltl::tables make_fast_tables() {
    ltl::tables t{};
    for (int byte = 0; byte < 256; byte++) {
        t.row[0][byte] = fast_row(byte, false);
        t.row[1][byte] = fast_row(byte, true);
        for (size_t k = 0; k < ltl::PADDED_ENTRY; k++) t.padded[byte][k] = padded.text[byte][k];
    }
    return t;
}
constexpr ltl::tables fast_tables = make_fast_tables();
static_assert(PADDED_ENTRY == ltl::PADDED_ENTRY && LATEX_LINE_LIMIT == ltl::LINE_LIMIT &&
              PARAGRAPH_BREAK_BYTE == ltl::STOP_BYTE);
static_assert(sizeof underlined_blank::text >= LATEX_ATTRIBUTE_COUNT + ltl::GLUE_PIECE);

struct joint_classes {
    uint8_t of[256];  // the class of each joint below JOINT_OPTIONAL
    constexpr joint_classes() : of{} {
        for (int joint = 0; joint < 256; joint++) of[joint] = static_cast<uint8_t>(joint_class(joint));
    }
};
constexpr joint_classes joint_class_of;

ltl::glue_pieces make_glue_pieces(const underlined_blank &blank) {
    const size_t closes = blank.glue_end - underlined_blank::glue.size();
    const char *const text = blank.text;
    return ltl::glue_pieces{{text, text + closes}, {blank.length, blank.length - closes},
                            blank.length - blank.glue_end};
}

// The widest loop this processor has, chosen when the program starts.
ltl::writer choose_fast_writer() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();  // before the library's own start may have run
    if (__builtin_cpu_supports("avx2")) {
        const ltl::writer wide = ltl::avx2_writer();
        if (wide != nullptr) return wide;
    }
#endif
    return write_latex_fast_text;
}
const ltl::writer fast_writer = choose_fast_writer();

// The room in the stream's buffer that the loop wants: a block's worth and
// the slack of the last ones.
constexpr size_t FAST_ROOM = 2 * ltl::BLOCK_ROOM + ltl::WINDOW_SLACK;

// Whether the stream's buffer, fully used and large, can be given that
// room again by writing out what it holds.
bool make_fast_room(FILE *out) {
#if defined(__GLIBC__)
    if (out->_IO_write_ptr == nullptr || out->_IO_write_end != out->_IO_buf_end ||
        out->_IO_buf_end - out->_IO_buf_base < static_cast<ptrdiff_t>(4 * FAST_ROOM))
        return false;
    return fflush(out) == 0;
#else
    (void)out;
    return false;
#endif
}

// The text from i on through the fast loop, straight into the stream's
// buffer; returns the place of the first byte it leaves to the careful
// writer (a break, or any byte where the stream's buffer has no room to
// give), or count. The state after it is what the careful writer would have
// left.
[[gnu::always_inline]] inline size_t write_fast_text(FILE *out, latex_paragraph_state *s,
                                                     const char *text, size_t i, size_t count,
                                                     const ltl::glue_pieces &glue,
                                                     bool in_underline) {
    const ltl::writer write = fast_writer;
    ltl::line_state line{s->line_length, joint_class_of.of[s->joint]};
    for (;;) {
        size_t room = 0;
        char *o = output_room(out, &room);
        if (room < FAST_ROOM) {
            if (!make_fast_room(out)) return i;
            o = output_room(out, &room);
            if (room < FAST_ROOM) return i;
        }
        const ltl::result r =
            write(o, o + (room - ltl::WINDOW_SLACK), fast_tables,
                  reinterpret_cast<const unsigned char *>(text), i, count, glue, &line, in_underline);
        take_output_room(out, r.o);
        s->line_length = line.line_length;
        s->joint = joint_characters[line.joint];
        i = r.at;
        if (r.why != ltl::WINDOW_FULL) return i;
    }
}

// One byte through the careful writer, which asks of each what stands
// before it: a plain byte at i, or the byte that stops a run of them there,
// with what it takes (the blanks in a row that follow a blank in the
// underline). Returns the place of the first byte after it.
template <bool in_underline>
[[gnu::noinline]] size_t write_careful_byte(FILE *out, const character_table &table, const char *bytes, size_t i,
                          size_t count, latex_paragraph_state *s, underlined_blank *underlined,
                          int underline) {
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    const latex_byte_row &row = latex_bytes.row[byte];
    if (is_latex_plain_byte(byte) || (!in_underline && byte == ' ')) {
        write_plain_bytes(out, s, bytes, i, i + 1, count - i);
        return i + 1;
    }
    switch (row.kind) {
    case BYTE_DROPPED:
        break;
    case BYTE_TEXT:
        write_text_entry(out, s, table, byte, row);
        break;
    case BYTE_BLANK:
        if constexpr (in_underline) {
            return write_underlined_blanks(out, s, *underlined, bytes, i, count);
        } else {
            // blanks keep what lies before them: "\\ [" reads the "[" too
            const int joint = s->joint >= JOINT_OPTIONAL ? s->joint : JOINT_NONE;
            put(out, s, table[byte], joint);
        }
        break;
    case BYTE_PARAGRAPH_BREAK:
        write_paragraph_break(out, s, table[byte]);
        break;
    case BYTE_LINE_BREAK:
        if constexpr (in_underline)
            write_line_break_outside_underline(out, s, underline);
        else
            write_line_break(out, s);
        break;
    }
    return i + 1;
}

// The text of one run; in_underline: the underline's group is open, at
// the place underline of the open groups. Breaks and blanks in the underline
// close and open again the groups they stand outside, so the underline keeps
// its place in the whole text. A line that has begun, with nothing before
// that a "[" or "*" could be read for, goes through the fast loop;
// the rest byte by byte.
template <bool in_underline>
void write_text_of_run(FILE *out, const character_table &table, const char *bytes, size_t count,
                       latex_paragraph_state *s, int underline) {
    underlined_blank underlined;
    ltl::glue_pieces glue;
    if constexpr (in_underline) {
        make_underlined_blank(&underlined, s, underline);
        glue = make_glue_pieces(underlined);
    }
    size_t i = 0;
    while (i < count) {
        if (s->horizontal && s->joint < JOINT_OPTIONAL) {
            i = write_fast_text(out, s, bytes, i, count, glue, in_underline);
            if (i >= count) break;
        }
        i = write_careful_byte<in_underline>(out, table, bytes, i, count, s, &underlined,
                                             underline);
    }
}

// A short text outside the underline of plain bytes alone, blanks among
// them, where a line has begun, nothing before could read a "[" or a "*",
// and the line stays within its limit: copied as it stands, without the
// fast loop's start. Most runs of a document formatted by hand are no more
// than that. Returns whether the text was one.
[[gnu::always_inline]] inline bool write_short_plain_text(FILE *out, latex_paragraph_state *s,
                                                          const char *bytes, size_t count) {
    constexpr size_t LONGEST = 512;
    if (count == 0 || count > LONGEST || !s->horizontal || s->joint >= JOINT_OPTIONAL ||
        s->line_length + count > LATEX_LINE_LIMIT + 1)
        return false;
    const unsigned char *b = reinterpret_cast<const unsigned char *>(bytes);
    unsigned stops;
    if (count >= 16) {
        // windows of sixteen that cover the text, the last one overlapping
        stops = latex_stop_lanes<true>(b + count - 16);
        for (size_t k = 0; k + 16 < count && stops == 0; k += 16) stops = latex_stop_lanes<true>(b + k);
    } else {
        unsigned char copy[16] = {};
        memcpy(copy, b, count);
        stops = latex_stop_lanes<true>(copy) & ((1u << count) - 1);
    }
    if (stops != 0) return false;
    size_t room = 0;
    char *o = output_room(out, &room);
    if (room < LONGEST) return false;
    if (count >= 32) {
        for (size_t k = 0; k + 32 < count; k += 32) memcpy(o + k, b + k, 32);
        memcpy(o + count - 32, b + count - 32, 32);
    } else if (count >= 16) {
        memcpy(o, b, 16);
        memcpy(o + count - 16, b + count - 16, 16);
    } else {
        memcpy(o, b, count);
    }
    take_output_room(out, o + count);
    s->line_length += count;
    s->joint = JOINT_NONE;  // plain bytes, blanks too, leave nothing to join
    return true;
}

void write_latex_text(FILE *out, const character_table &table, const char *bytes, size_t count,
                      void *state) {
    latex_paragraph_state *s = static_cast<latex_paragraph_state *>(state);
    const int underline = s->open_count > 0 ? open_position(s, LATEX_UNDERLINE) : -1;
    if (underline < 0 && write_short_plain_text(out, s, bytes, count)) return;
    if (underline >= 0)
        write_text_of_run<true>(out, table, bytes, count, s, underline);
    else
        write_text_of_run<false>(out, table, bytes, count, s, underline);
}

// A change between layouts of the same attributes writes nothing, and the
// text keeps its state from one piece to the next: runs of one layout are
// written as one.
constexpr run_writer latex_runs = {&latex_character_table, write_latex_layout_change,
                                   write_latex_text, true};

bool has_underline(const list *paragraphs) {
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++) {
        const paragraph *p = list_at<paragraph>(paragraphs, i);
        if (p->base_character->underline) return true;
        for (uint32_t r = 0; r < get_list_length(p->in_lines); r++)
            if (list_at<in_line_layout>(p->in_lines, r)->layout->underline) return true;
    }
    return false;
}

// The text of a preformatted line: the characters that LaTeX would read
// as math or as another character in a fixed-width font, as the
// characters themselves, and the dashes as single characters (the font
// joins "--" but not "---"); the trade mark sign, which the fixed-width font
// lacks, from the roman one; every other byte as the table has it.
const char *preformatted_text(uint8_t byte) {
    switch (byte) {
    case 150: return "\\textendash{}";
    case 151: return "\\textemdash{}";
    case 153: return "{\\rmfamily\\texttrademark}";
    case '\'': return "\\textquotesingle{}";
    case '`': return "\\textasciigrave{}";
    case '<': return "\\textless{}";
    case '>': return "\\textgreater{}";
    case '|': return "\\textbar{}";
    case '\\': return "\\textbackslash{}";
    default: return latex_character_table[byte];
    }
}

constexpr size_t PREFORMATTED_TAB_COLUMNS = 8;

// One byte of a preformatted line at the column given, which it advances.
void write_preformatted_byte(FILE *out, latex_paragraph_state *s, uint8_t byte, size_t *column) {
    if (byte == PARAGRAPH_BREAK_BYTE || byte == LINE_BREAK_BYTE || byte == PAGE_BREAK_BYTE) {
        put(out, s, "\\\\\n\\mbox{}");
        *column = 0;
        return;
    }
    size_t blanks = 0;
    if (byte == '\t') blanks = PREFORMATTED_TAB_COLUMNS - *column % PREFORMATTED_TAB_COLUMNS;
    const char *text = preformatted_text(byte);
    if (blanks == 0 && text[0] == '\0') return;
    if (blanks == 0 && is_blank(text)) blanks = 1;
    if (blanks > 0) {
        for (size_t k = 0; k < blanks; k++) put(out, s, "\\ ");
        *column += blanks;
        return;
    }
    separate_from_last(out, s, text);
    if (s->line_length > LATEX_LINE_LIMIT) put(out, s, "%\n");
    put(out, s, text, static_cast<uint8_t>(text[strlen(text) - 1]));
    *column += 1;
}

void write_paragraph_list(FILE *out, const list *paragraphs, const character_layout *base,
                          const word_file *file, latex_state *state) {
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++)
        write_latex_paragraph(out, list_at<paragraph>(paragraphs, i), base, file, state);
}

void close_itemize(FILE *out, latex_state *state) {
    if (!state->in_itemize) return;
    fputs("\\end{itemize}\n\n", out);
    state->in_itemize = false;
}

}  // namespace

const char *find_latex_environment(const char *style_name) {
    for (const latex_environment *e = latex_environments; e->environment; e++)
        if (strcmp(e->style_name, style_name) == 0) return e->environment;
    return nullptr;
}

character_layout *make_latex_base_layout(const font *f, const color *text_color,
                                         const color *background_color) {
    return make_writer_base_layout(f, text_color, background_color);
}

void write_latex_layout_change(FILE *out, const character_layout *from,
                               const character_layout *to, int *flags, void *state) {
    latex_paragraph_state *s = static_cast<latex_paragraph_state *>(state);
    bool closing = (*flags & RUN_FLAG_CLOSING) != 0;
    if (closing && (*flags & RUN_FLAG_WRITER)) {
        int closed[LATEX_ATTRIBUTE_COUNT];
        close_groups_from(out, s, 0, closed);
        put(out, s, "}");
        s->heading = false;
        return;
    }
    // Most changes are of what the writer leaves out (size, colour, font).
    const unsigned from_bits = attribute_bits(from);
    const unsigned to_bits = attribute_bits(to);
    if (from_bits == to_bits && !closing) return;
    // Groups that end are closed before others open, so that each brace
    // closes the group it belongs to.
    for (unsigned ending = from_bits & ~to_bits; ending != 0; ending &= ending - 1)
        close_group(out, s, __builtin_ctz(ending), to_bits);
    for (unsigned starting = to_bits & ~from_bits; starting != 0; starting &= starting - 1) {
        const int a = __builtin_ctz(starting);
        if (open_position(s, a) < 0) open_group(out, s, a);
    }
    if (closing) {
        int closed[LATEX_ATTRIBUTE_COUNT];
        close_groups_from(out, s, 0, closed);
    }
}

void write_latex_paragraph(FILE *out, const paragraph *p, const character_layout *base,
                           const word_file *file, latex_state *state) {
    latex_paragraph_state *s = &state->paragraph;
    *s = latex_paragraph_state{};
    const character_layout *start = base;
    const char *environment = nullptr;
    const char *section = nullptr;
    const bullet *b = p->base_paragraph->bullet;
    bool item = b && b->on;
    if (item) {
        if (!state->in_itemize) {
            put(out, s, "\\begin{itemize}\n\n");
            state->in_itemize = true;
        }
        put(out, s, "\\item ", JOINT_OPTIONAL);
    } else {
        close_itemize(out, state);
    }
    if (file) {
        const word_style *style = find_word_style(file->styles, p->base_style);
        if (style && style->name) environment = find_latex_environment(style->name);
        if (environment) {
            put(out, s, "\\begin{");
            put(out, s, environment);
            put(out, s, "}\n");
        } else if (style && style->outline_level >= 1 &&
                   style->outline_level <= LATEX_DEEPEST_OUTLINE) {
            section = latex_section_commands[style->outline_level];
            start = p->base_character;
        }
    }
    // A heading in an item leaves LaTeX waiting for a paragraph after it,
    // which the next item or the end of the list does not give (and a run-in
    // heading takes the item's label away): the item's line is begun before
    // the heading and a paragraph after it.
    bool heading_in_item = item && section;
    character_run_walk walk = start_character_runs(out, latex_runs, start, s);
    if (section) {
        if (heading_in_item) put(out, s, "\\leavevmode");
        put(out, s, "\\");
        put(out, s, section);
        put(out, s, "{");
        walk.flags |= RUN_FLAG_WRITER;
        s->heading = true;
        s->horizontal = true;
    }
    write_character_runs(&walk, p);
    close_character_runs(&walk, base);
    if (heading_in_item) put(out, s, "\\leavevmode");
    if (environment) {
        put(out, s, "\n\\end{");
        put(out, s, environment);
        put(out, s, "}");
    }
    put(out, s, "\n\n");
}

void write_latex_word(FILE *out, const word_file *file) {
    latex_state state;
    const font *normal_font = file->styles->normal->character->font;
    const color white = {255, 255, 255};
    const color black = {0, 0, 0};
    character_layout *base = make_latex_base_layout(normal_font, &white, &black);
    if (!base) return;
    fputs(LATEX_PREAMBLE_START, out);
    if (has_underline(file->paragraphs)) fputs(LATEX_UNDERLINE_COMMANDS, out);
    fputs(LATEX_PREAMBLE_END, out);
    write_paragraph_list(out, file->paragraphs, base, file, &state);
    close_itemize(out, &state);
    fputs("\\end{document}\n", out);
    // After the end of the document, where LaTeX reads no further.
    const texted_section *header_text = file->page_layout->header->text;
    if (header_text) write_paragraph_list(out, header_text->paragraphs, base, file, &state);
    free_character_layout(base);
}

// A TextEd document is plain text, most often a program: its lines stand as
// they are, in a fixed-width font, each blank and each column of a tab (to
// the next multiple of eight) as a blank of its own, blank lines kept, and
// no attributes. Unlike verbatim text, a line longer than the page breaks
// at a blank and goes on at the left margin.
void write_latex_texted(FILE *out, const texted_file *file) {
    latex_paragraph_state s{};
    fputs(LATEX_PREAMBLE_START, out);
    fputs(LATEX_PREAMBLE_END, out);
    put(out, &s, "\\begin{flushleft}\\ttfamily\n");
    const list *paragraphs = file->texted->paragraphs;
    size_t column = 0;
    for (uint32_t i = 0; i < get_list_length(paragraphs); i++) {
        if (i > 0) put(out, &s, "\\\\\n");
        put(out, &s, "\\mbox{}");
        column = 0;
        const paragraph *p = list_at<paragraph>(paragraphs, i);
        const char *text = paragraph_text(p);
        for (uint32_t k = 0; k < p->length; k++)
            write_preformatted_byte(out, &s, static_cast<uint8_t>(text[k]), &column);
    }
    put(out, &s, "\n\\end{flushleft}\n\n");
    fputs("\\end{document}", out);
}

namespace {

constexpr text_document_routines latex_documents = {write_latex_word, write_latex_texted};

}  // namespace

int write_latex(const char *output_name, const psion_file *file, const char * /*type_name*/) {
    return write_text_document(output_name, file, latex_documents);
}

status_code register_latex_format(list *formats) {
    // The writer reads the paragraphs' texts from the input (paragraph_text),
    // of a paragraph's layout its bullet, and of the runs' layouts italic,
    // bold and underline.
    output_format latex = {"LaTeX", "LaTeX conversion to article class", write_latex};
    latex.needs.whole_paragraph_layouts = false;
    latex.needs.paragraph_alignment = false;
    latex.needs.character_fields = CHARACTER_FIELD_ITALIC | CHARACTER_FIELD_BOLD | CHARACTER_FIELD_UNDERLINE;
    latex.needs.texts_in_model = false;
    latex.needs.page_breaks = false;
    return add_list_element(formats, &latex);
}
