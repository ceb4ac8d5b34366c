// The test kit's Word and TextEd sections and files.
#include "kit_word.h"

#include <algorithm>

namespace kit {

// Three bytes, in the same red, green, blue order that text_color and background_color write.
bytes color_bytes(uint8_t red, uint8_t green, uint8_t blue) {
    return {red, green, blue};
}

// The leading count is the name's length plus one, which equals the number of bytes after it: the
// name, then the screen_font byte. For "Arial" that is 6, the five letters, and then the screen
// font.
bytes font_bytes(const std::string &name, uint8_t screen_font) {
    writer w;
    w.u8(static_cast<uint32_t>(name.size() + 1));
    w.raw(bytes(name.begin(), name.end())).u8(screen_font);
    return w.data;
}

// Writes kind, the thickness in size units, the color bytes unchanged, and the last byte. The
// color is passed through as given, so any number of bytes can be written.
bytes border_bytes(uint8_t kind, double thickness, bytes color, uint8_t last) {
    writer w;
    w.u8(kind).size(thickness).raw(color).u8(last);
    return w.data;
}

// The body is built first so that its length can come before it. A stated value of zero or more is
// written instead of the real length, so the count can disagree with the body that follows.
bytes bullet_bytes(double size, uint8_t character, bool indent, bytes color, bytes font,
                   int stated) {
    writer rest;
    rest.size(size).u8(character).u8(indent ? 1 : 0).raw(color).raw(font);
    writer w;
    w.u8(stated < 0 ? static_cast<uint32_t>(rest.data.size()) : static_cast<uint32_t>(stated));
    return w.raw(rest.data).data;
}

// Writes the tab position in length units, followed by the kind byte.
bytes tab_bytes(double location, uint8_t kind) {
    writer w;
    w.length(location).u8(kind);
    return w.data;
}

// Each setter appends its id and its data to elements and returns *this, so calls chain as in
// codes{}.bold().italic().
codes &codes::element(uint8_t id, const bytes &data) {
    elements.u8(id).raw(data);
    return *this;
}

namespace {

// Point values use the writer's size encoding, while the centimetre values below use its length
// encoding.
bytes size_bytes(double points) {
    return writer{}.size(points).data;
}

bytes length_bytes(double cm) {
    return writer{}.length(cm).data;
}

}  // namespace

// The setters from here to code_24 write ids 0x19 to 0x24; those from paragraph_background on
// write ids 0x01 to 0x17.
codes &codes::text_color(uint8_t r, uint8_t g, uint8_t b) { return element(0x19, {r, g, b}); }
codes &codes::background_color(uint8_t r, uint8_t g, uint8_t b) { return element(0x1A, {r, g, b}); }
codes &codes::font_size(double points) { return element(0x1C, size_bytes(points)); }
codes &codes::italic(uint8_t on) { return element(0x1D, {on}); }
codes &codes::bold(uint8_t on) { return element(0x1E, {on}); }
codes &codes::super_sub(uint8_t value) { return element(0x1F, {value}); }
codes &codes::underline(uint8_t on) { return element(0x20, {on}); }
codes &codes::strikethrough(uint8_t on) { return element(0x21, {on}); }
codes &codes::font(const std::string &name, uint8_t screen_font) {
    return element(0x22, font_bytes(name, screen_font));
}
// Writes any id with a single value byte, including ids that a named setter also writes.
codes &codes::unknown_setting(uint8_t id, uint8_t value) { return element(id, {value}); }
codes &codes::code_24(uint8_t value) { return element(0x24, {value}); }

codes &codes::paragraph_background(uint8_t r, uint8_t g, uint8_t b) {
    return element(0x01, {r, g, b});
}
codes &codes::indent_left(double cm) { return element(0x02, length_bytes(cm)); }
codes &codes::indent_right(double cm) { return element(0x03, length_bytes(cm)); }
codes &codes::indent_first_line(double cm) { return element(0x04, length_bytes(cm)); }
codes &codes::horizontal_justify(uint8_t value) { return element(0x05, {value}); }
codes &codes::vertical_justify(uint8_t value) { return element(0x06, {value}); }
codes &codes::linespacing(double points) { return element(0x07, size_bytes(points)); }
codes &codes::linespacing_exact(uint8_t on) { return element(0x08, {on}); }
codes &codes::top_space(double points) { return element(0x09, size_bytes(points)); }
codes &codes::bottom_space(double points) { return element(0x0A, size_bytes(points)); }
codes &codes::on_one_page(uint8_t on) { return element(0x0B, {on}); }
codes &codes::together_with(uint8_t on) { return element(0x0C, {on}); }
codes &codes::on_next_page(uint8_t on) { return element(0x0D, {on}); }
codes &codes::no_widow_protection(uint8_t on) { return element(0x0E, {on}); }
codes &codes::wrap_to_fit(uint8_t on) { return element(0x0F, {on}); }
codes &codes::border_distance(double cm) { return element(0x10, length_bytes(cm)); }
codes &codes::top_border(const bytes &border) { return element(0x11, border); }
codes &codes::bottom_border(const bytes &border) { return element(0x12, border); }
codes &codes::left_border(const bytes &border) { return element(0x13, border); }
codes &codes::right_border(const bytes &border) { return element(0x14, border); }
codes &codes::bullet(const bytes &bullet) { return element(0x15, bullet); }
codes &codes::standard_tabs(double cm) { return element(0x16, length_bytes(cm)); }
codes &codes::extra_tab(double cm, uint8_t kind) { return element(0x17, tab_bytes(cm, kind)); }

// The stored count replaces the byte count only in list(). The overload list(int32_t) always
// writes the count it is given.
codes &codes::state_count(int32_t count) {
    stated = count;
    return *this;
}

// The default count is the byte size of the elements, not the number of elements. A codes holding
// only bold() has 2 bytes, so 2 is written.
bytes codes::list() const {
    return list(stated.value_or(static_cast<int32_t>(elements.data.size())));
}

// An i32 count followed by the element bytes exactly as they were appended.
bytes codes::list(int32_t stated_count) const {
    writer w;
    w.i32(stated_count).raw(elements.data);
    return w.data;
}

// Each text is followed by a 0x06 byte, so {"Hi", "A"} gives 5 bytes. Those bytes are preceded by
// x_indicator with their total. An empty list writes a total of 0 and no text.
bytes text_section(const std::vector<std::string> &texts) {
    bytes text;
    for (const std::string &t : texts) {
        text.insert(text.end(), t.begin(), t.end());
        text.push_back(0x06);
    }
    writer w;
    w.x_indicator(static_cast<uint32_t>(text.size())).raw(text);
    return w.data;
}

// The order written is: section type, then type count, then each type (id, paragraph list, style
// byte only when style_bytes is set, character list). Next comes the paragraph count, then each
// paragraph's length and type. Then the run total over all paragraphs, and finally every run in
// paragraph order. Both counts can be overridden to disagree with the entries actually written.
bytes layout_section(const layout_spec &spec) {
    writer w;
    w.u16(spec.section_type).u8(static_cast<uint32_t>(spec.types.size()));
    for (const paragraph_type_spec &type : spec.types) {
        w.u32(type.id).raw(type.paragraph.list());
        if (spec.style_bytes) w.u8(type.style);
        w.raw(type.character.list());
    }
    w.i32(spec.paragraph_count.value_or(static_cast<int32_t>(spec.paragraphs.size())));
    size_t runs = 0;
    for (const paragraph_element_spec &p : spec.paragraphs) {
        w.u32(p.length).u8(p.type);
        // Only type-0 paragraphs write a paragraph list, a style byte and a run count. The runs of
        // other paragraph types are still added to the total and still written below.
        if (p.type == 0) {
            w.raw(p.paragraph.list());
            if (spec.style_bytes) w.u8(p.style);
            w.i32(p.announced_runs.value_or(static_cast<int32_t>(p.runs.size())));
        }
        runs += p.runs.size();
    }
    w.i32(spec.element_count.value_or(static_cast<int32_t>(runs)));
    for (const paragraph_element_spec &p : spec.paragraphs) {
        for (const run_spec &run : p.runs) {
            w.u8(run.type).u32(run.length).raw(run.character.list());
            // A run of type 1 is followed by 16 zero bytes.
            if (run.type == 1) w.raw(bytes(16, 0));
        }
    }
    return w.data;
}

// Each text becomes one type-0 paragraph holding one run, both of length size + 1. The extra one
// counts the 0x06 byte that text_section writes after the text, so these lengths line up with that
// section. Passing styled sets section type 1 and turns on the style bytes.
layout_spec plain_layout(const std::vector<std::string> &texts, bool styled) {
    layout_spec spec;
    spec.section_type = styled ? 1 : 0;
    spec.style_bytes = styled;
    for (const std::string &t : texts) {
        uint32_t length = static_cast<uint32_t>(t.size()) + 1;
        spec.paragraphs.push_back({length, 0, {}, 0, {{length, {}, 0}}, std::nullopt});
    }
    return spec;
}

// A style writes its character list before its paragraph list, the reverse of the normal lists at
// the start. Unless trailing is set, the end holds one 0xFF byte for each entry of whichever is
// larger, the hotkeys or the styles.
bytes word_styles_section(const styles_spec &spec) {
    writer w;
    w.raw(spec.normal_paragraph.list()).raw(spec.normal_character.list()).u32(spec.normal_hotkey);
    w.u8(static_cast<uint32_t>(spec.hotkeys.size()));
    for (uint32_t hotkey : spec.hotkeys) w.u32(hotkey);
    w.u8(static_cast<uint32_t>(spec.styles.size()));
    for (const style_spec &style : spec.styles) {
        w.string(style.name).u32(style.id).i32(style.outline_level);
        w.raw(style.character.list()).raw(style.paragraph.list());
    }
    size_t entries = std::max(spec.hotkeys.size(), spec.styles.size());
    w.raw(spec.trailing.value_or(bytes(entries, 0xFF)));
    return w.data;
}

// Gives each style a hotkey 'A', 'B' and so on, so the two counts are equal and the default
// trailing bytes match both.
styles_spec styles_with(std::vector<style_spec> styles) {
    styles_spec spec;
    for (size_t i = 0; i < styles.size(); i++) spec.hotkeys.push_back('A' + static_cast<uint32_t>(i));
    spec.styles = std::move(styles);
    return spec;
}

// Six single bytes, then the cursor and the display size as u32 values.
bytes word_status_section(const status_spec &spec) {
    writer w;
    w.u8(spec.initial).u8(spec.first_flags).u8(spec.second_flags).u8(spec.top_toolbar);
    w.u8(spec.side_toolbar).u8(spec.operational_flags).u32(spec.cursor).u32(spec.display_size);
    return w.data;
}

// Labels are numbered by position, so each label is unique within one deferred_sections. The label
// is returned so that offset_of can refer to the section before its bytes are written.
std::string deferred_sections::add(bytes section) {
    std::string label = "deferred layout " + std::to_string(sections.size());
    sections.emplace_back(label, std::move(section));
    return label;
}

// Writes each label and then its bytes, in the order they were added. word_file and texted_file
// call this after every section, so each deferred layout lands behind the section that points to
// it.
void deferred_sections::write(writer &w) const {
    for (const auto &[label, section] : sections) w.label(label).raw(section);
}

// The layout is built now but stored through the deferred sections. Only the texted_layout tag and
// an offset go in place, while the text section is written inline after texted_end.
void write_texted_section(writer &w, const texted_spec &spec, deferred_sections &deferred) {
    w.u32(spec.body_id);
    for (const auto &[id, offset] : spec.entries) w.u32(id).u32(offset);
    if (spec.layout) w.u32(texted_layout).offset_of(deferred.add(layout_section(*spec.layout)));
    w.u32(texted_end).raw(text_section(spec.texts));
}

// The header's text gets an unstyled plain layout built from the same texts, so the paragraph
// lengths match its text section.
page_header_spec header_with(const std::vector<std::string> &texts, uint8_t on_first_page) {
    page_header_spec spec;
    spec.has_content = 1;
    spec.on_first_page = on_first_page;
    spec.text.texts = texts;
    spec.text.layout = plain_layout(texts, false);
    return spec;
}

namespace {

// Without content, a single zero byte follows zero_bytes, and the lists and text are not written.
void write_page_header(writer &w, const page_header_spec &spec, deferred_sections &deferred) {
    w.u8(spec.has_content).u8(spec.on_first_page).raw(spec.zero_bytes);
    if (spec.has_content) {
        w.raw(spec.paragraph.list()).raw(spec.character.list());
        write_texted_section(w, spec.text, deferred);
    } else {
        w.u8(0);
    }
}

}  // namespace

// The header and the footer are written between the margins and the page dimensions. Their text
// layouts go into the shared deferred sections.
void write_page_layout_section(writer &w, const page_layout_spec &spec,
                               deferred_sections &deferred) {
    w.i32(spec.first_page).length(spec.header_distance).length(spec.footer_distance);
    w.length(spec.left_margin).length(spec.right_margin);
    w.length(spec.top_margin).length(spec.bottom_margin);
    write_page_header(w, spec.header, deferred);
    write_page_header(w, spec.footer, deferred);
    w.u32(spec.dimensions_id).length(spec.width).length(spec.height).u8(spec.landscape);
}

// Sections are written in a fixed order, and any section whose id is in omit is skipped. The
// layout section also needs spec.layout to be set. After the entries come any layouts deferred by
// the page header and footer.
bytes word_file(const word_spec &spec) {
    document d(uid_word);
    deferred_sections deferred;
    auto wanted = [&](uint32_t id) { return spec.omit.count(id) == 0; };
    if (wanted(section_word_status))
        d.section(section_word_status).raw(word_status_section(spec.status));
    if (wanted(section_application_id))
        d.section(section_application_id)
            .raw(application_id(spec.application, spec.application_name));
    if (wanted(section_page_layout))
        write_page_layout_section(d.section(section_page_layout), spec.page, deferred);
    if (wanted(section_word_styles))
        d.section(section_word_styles).raw(word_styles_section(spec.styles));
    if (wanted(section_text)) d.section(section_text).raw(text_section(spec.texts));
    if (spec.layout && wanted(section_layout))
        d.section(section_layout).raw(layout_section(*spec.layout));
    for (const auto &[id, offset] : spec.entries) d.list(id, offset);
    deferred.write(d.w);
    return d.finish();
}

// Same pattern as word_file, with three sections. The texted section's own layout is deferred here
// as well.
bytes texted_file(const texted_file_spec &spec) {
    document d(uid_texted);
    deferred_sections deferred;
    auto wanted = [&](uint32_t id) { return spec.omit.count(id) == 0; };
    if (wanted(section_application_id))
        d.section(section_application_id)
            .raw(application_id(spec.application, spec.application_name));
    if (wanted(section_page_layout))
        write_page_layout_section(d.section(section_page_layout), spec.page, deferred);
    if (wanted(section_texted))
        write_texted_section(d.section(section_texted), spec.body, deferred);
    for (const auto &[id, offset] : spec.entries) d.list(id, offset);
    deferred.write(d.w);
    return d.finish();
}

// Word files get the styled plain layout (style bytes included). TextEd bodies below get the
// unstyled one.
word_spec word_with(const std::vector<std::string> &texts) {
    word_spec spec;
    spec.texts = texts;
    spec.layout = plain_layout(texts, true);
    return spec;
}

texted_file_spec texted_with(const std::vector<std::string> &texts) {
    texted_file_spec spec;
    spec.body.texts = texts;
    spec.body.layout = plain_layout(texts, false);
    return spec;
}

}  // namespace kit
