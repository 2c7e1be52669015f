/*
 * Builds a panel sentence by copying the chosen language's pattern and putting the next word at
 * each "{}"; once the words run out, "{}" stays as written.
 */
#include "app/markui-station/PanelText.h"

std::string PanelText(const std::string& lang, const SPanelText& text,
                      std::initializer_list<std::string> words) {
    const std::string pattern = lang == "zh" ? text.zh : text.en;
    std::string out;
    auto word = words.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "{}") == 0 && word != words.end()) {
            out += *word++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
