// Hostile Word and TextEd files: many paragraphs that take a style of very
// many tabs, a text of nothing but paragraph ends, and the degenerate
// documents whose file bytes are nearly all layout: paragraphs without
// text, each with codes of its own, or with tabs of its own.
#include "kit_word.h"

namespace kit {

namespace {

codes many_tabs(uint32_t tabs) {
    codes c;
    for (uint32_t i = 0; i < tabs; i++) c.extra_tab(0.01 * (i % 2000), 1 + i % 3);
    return c;
}

}  // namespace

bytes word_with_shared_tabs(uint32_t tabs, uint32_t paragraphs, bool tab_each) {
    word_plan plan;
    plan.styles.normal_paragraph = many_tabs(tabs);
    plan.texts.assign(paragraphs, "x");
    plan.layout = layout_plan{};
    for (uint32_t i = 0; i < paragraphs; i++) {
        paragraph_element_plan element{2, 0, {}, 0, {}, std::nullopt};
        if (tab_each) element.paragraph.extra_tab(1.0, 1);
        plan.layout->paragraphs.push_back(element);
    }
    return word_file(plan);
}

bytes texted_with_shared_tabs(uint32_t tabs, uint32_t paragraphs) {
    texted_file_plan plan;
    plan.body.texts.assign(paragraphs, "x");
    plan.body.layout = layout_plan{};
    plan.body.layout->section_type = 0;
    plan.body.layout->style_bytes = false;
    plan.body.layout->types.push_back({1, many_tabs(tabs), 0, {}});
    for (uint32_t i = 0; i < paragraphs; i++) {
        plan.body.layout->paragraphs.push_back({2, 1, {}, 0, {}, std::nullopt});
    }
    return texted_file(plan);
}

bytes word_of_empty_paragraphs(uint32_t paragraphs) {
    word_plan plan;
    plan.texts.assign(paragraphs, "");
    plan.layout.reset();
    return word_file(plan);
}

// Paragraphs without text, each with paragraph codes and a run of its own
// that no other paragraph has.
bytes word_of_layout_only_paragraphs(uint32_t paragraphs) {
    word_plan plan;
    plan.texts.assign(paragraphs, "");
    plan.layout = layout_plan{};
    for (uint32_t i = 0; i < paragraphs; i++) {
        paragraph_element_plan element{1, 0, {}, 0, {}, std::nullopt};
        element.paragraph.indent_left(0.001 * (i % 4096)).top_space(0.05 * (i / 4096 % 256));
        codes format;
        format.font_size(1.0 + 0.05 * (i % 1024)).text_color(static_cast<uint8_t>(i),
                                                            static_cast<uint8_t>(i >> 8), 0);
        element.runs = {{1, format, 0}};
        plan.layout->paragraphs.push_back(std::move(element));
    }
    return word_file(plan);
}

// Paragraphs of one tab character, each with three extra tabs of its own.
bytes word_of_tab_paragraphs(uint32_t paragraphs) {
    word_plan plan;
    plan.texts.assign(paragraphs, "\t");
    plan.layout = layout_plan{};
    for (uint32_t i = 0; i < paragraphs; i++) {
        paragraph_element_plan element{2, 0, {}, 0, {}, std::nullopt};
        for (uint32_t k = 0; k < 3; k++)
            element.paragraph.extra_tab(0.001 * ((i * 3 + k) % 8000), 1 + k);
        plan.layout->paragraphs.push_back(std::move(element));
    }
    return word_file(plan);
}

}  // namespace kit
