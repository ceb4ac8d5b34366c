// Hostile Word and TextEd files: many paragraphs that take a style of very
// many tabs, and a text of nothing but paragraph ends.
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

}  // namespace kit
